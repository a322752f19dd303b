// Where the host finds files by name: an ordered list of folders (quarix::SearchPath), and one walk
// over such a list (quarix::SearchWalk). The host finds modules with it and the qp* search-path
// calls (quarix/search_path.h) are built on it, so both search the same folders by the same rules.
//
//   quarix::SearchPath path;  // the current folder, QUARIX_PATH, then the suite's modules
//   std::optional<std::filesystem::path> file = path.find("mymodel.voka64");
//
//   quarix::SearchWalk walk(quarix::SearchPath::fromList("/a:/b").folders(),
//                           {"model.txt", "model.voka64"}, /*readableOnly=*/true);
//   while (auto match = walk.next()) { ... /a/model.txt, /a/model.voka64, /b/... in turn ... }
//
// Names are plain file names: a name with a folder separator, "." or ".." finds nothing, so a
// search never reaches outside its folders.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarix {

// Not empty, not "." or "..", and without a folder separator.
bool isPlainFileName(std::string_view name);

// An ordered list of folders to search.
class SearchPath {
 public:
  // The host's: the current folder (looked up at each search), then the entries of QUARIX_PATH,
  // then the folder of the suite's modules (QUARIX_MODULE_DIR, else lib/quarix/modules beside the
  // host's libraries, in the build as installed).
  SearchPath();
  // Exactly the folders of a ':'-separated list, in order; empty entries are skipped.
  static SearchPath fromList(std::string_view list);

  // Folders in search order.
  std::vector<std::filesystem::path> folders() const;
  // The folders in search order, separated by ':'.
  std::string toList() const;
  void append(std::filesystem::path folder);
  // The first regular file of that name along the folders.
  std::optional<std::filesystem::path> find(std::string_view fileName) const;

 private:
  struct Explicit {};
  explicit SearchPath(Explicit) : withCurrentFolder_(false) {}

  bool withCurrentFolder_ = true;
  std::vector<std::filesystem::path> folders_;  // after the current folder, when it counts
};

// One search along folders for several file names: each folder in order, and in it each name in
// order. Yields every regular file found (only those the process may read, when asked) once.
class SearchWalk {
 public:
  // Names that are not plain file names are dropped. Empty folders are skipped.
  SearchWalk(std::vector<std::filesystem::path> folders, std::vector<std::string> fileNames,
             bool readableOnly);

  // The next match; only in the folder within (compared as a path) when given. Nothing when no
  // more files match.
  std::optional<std::filesystem::path> next(const std::filesystem::path* within = nullptr);

 private:
  std::vector<std::filesystem::path> folders_;
  std::vector<std::string> fileNames_;
  bool readableOnly_;
  std::size_t folder_ = 0;  // position of the next candidate
  std::size_t fileName_ = 0;
};

}  // namespace quarix
