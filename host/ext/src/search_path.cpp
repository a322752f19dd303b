#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "quarix/installation.h"
#include "quarix/search_folders.h"

namespace quarix {
namespace {

constexpr char kSeparator = ':';

std::vector<std::filesystem::path> splitPathList(std::string_view rest) {
  std::vector<std::filesystem::path> folders;
  while (!rest.empty()) {
    const size_t end = rest.find(kSeparator);
    const std::string_view entry = rest.substr(0, end);
    if (!entry.empty()) folders.emplace_back(entry);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return folders;
}

bool isMatch(const std::filesystem::path& candidate, bool readableOnly) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) return false;
  return !readableOnly || access(candidate.c_str(), R_OK) == 0;
}

}  // namespace

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

SearchPath::SearchPath() {
  const char* list = std::getenv("QUARIX_PATH");
  if (list != nullptr) folders_ = splitPathList(list);
  const char* modules = std::getenv("QUARIX_MODULE_DIR");
  folders_.emplace_back(modules != nullptr && *modules != '\0' ? std::filesystem::path(modules)
                                                               : installation::moduleFolder());
}

SearchPath SearchPath::fromList(std::string_view list) {
  SearchPath path{Explicit{}};
  path.folders_ = splitPathList(list);
  return path;
}

std::vector<std::filesystem::path> SearchPath::folders() const {
  std::vector<std::filesystem::path> folders;
  if (withCurrentFolder_) {
    std::error_code error;
    folders.push_back(std::filesystem::current_path(error));
  }
  folders.insert(folders.end(), folders_.begin(), folders_.end());
  return folders;
}

std::string SearchPath::toList() const {
  std::string list;
  for (const auto& folder : folders()) {
    if (folder.empty()) continue;
    if (!list.empty()) list += kSeparator;
    list += folder.string();
  }
  return list;
}

void SearchPath::append(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }

std::optional<std::filesystem::path> SearchPath::find(std::string_view fileName) const {
  return SearchWalk(folders(), {std::string(fileName)}, false).next();
}

SearchWalk::SearchWalk(std::vector<std::filesystem::path> folders,
                       std::vector<std::string> fileNames, bool readableOnly)
    : folders_(std::move(folders)), readableOnly_(readableOnly) {
  for (auto& name : fileNames) {
    if (isPlainFileName(name)) fileNames_.push_back(std::move(name));
  }
}

std::optional<std::filesystem::path> SearchWalk::next(const std::filesystem::path* within) {
  for (; folder_ < folders_.size(); ++folder_, fileName_ = 0) {
    const std::filesystem::path& folder = folders_[folder_];
    if (folder.empty() || (within != nullptr && folder != *within)) continue;
    while (fileName_ < fileNames_.size()) {
      std::filesystem::path candidate = folder / fileNames_[fileName_++];
      if (isMatch(candidate, readableOnly_)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace quarix
