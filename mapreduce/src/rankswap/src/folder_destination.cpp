#include "folder_destination.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "errors.h"
#include "open_file_limit.h"
#include "progress_beacon.h"

namespace mapreduce::rankswap {
namespace {

fl::ustring decodeName(const char* bytes, int count) {
  fl::ustring name(static_cast<std::size_t>(count / 2), u'\0');
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    name[i] = static_cast<char16_t>(low | (high << 8));
  }
  return name;
}

// A name that stays inside the folder and names a file of its own.
bool isPlainFileName(const fl::ustring& name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(fl::ustring(u"/\0", 2)) == fl::ustring::npos;
}

fl::ustring wide(const std::string& ascii) { return fl::ustring(ascii.begin(), ascii.end()); }

}  // namespace

// One file on its way in. It is written into an unnamed file of the folder and linked under its
// name once complete, so that it appears whole in one step and an incomplete one leaves nothing
// behind. A file of that name from before is replaced in one step by a rename from a temporary
// name. A folder whose file system has no unnamed files gets the file under the temporary name
// from the start.
class FolderDestination::IncomingFile {
 public:
  // folder is borrowed for the file's life.
  IncomingFile(const fl::filesystem::basic_path& folder, std::uint32_t sender,
               const fl::ustring& name)
      : folder_(folder), sender_(sender), final_(join(folder, name)) {
    if (canLinkUnnamedFiles()) {
      descriptor_ =
          ::open(nativeText(folder.string()).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
      openError_ = errno;
      if (descriptor_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return;
    }
    temporary_ = temporaryName();
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    openError_ = errno;
  }
  ~IncomingFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!complete_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  }
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;

  // A file that could not be created fails here.
  void append(const char* bytes, int count) {
    if (descriptor_ < 0) throwCannotCreate();
    auto left = static_cast<std::size_t>(count);
    while (left > 0) {
      const ssize_t written = ::write(descriptor_, bytes, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throwMessage<parallel::mapreduce::RankswapCannotWrite>();
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
  }

  // A reader of an older file of the name (an input in the output folder) keeps reading it whole.
  void complete() {
    if (descriptor_ < 0) throwCannotCreate();
    if (temporary_.empty()) {
      if (linkAs(final_)) {
        if (!closeDescriptor()) {
          ::unlink(final_.c_str());  // named, but perhaps not whole
          throwMessage<parallel::mapreduce::RankswapCannotWrite>();
        }
        complete_ = true;
        return;
      }
      if (errno != EEXIST) throwMessage<parallel::mapreduce::RankswapCannotWrite>();
      temporary_ = temporaryName();
      ::unlink(temporary_.c_str());  // left by a process of the same id that ended mid-file
      if (!linkAs(temporary_)) {
        temporary_.clear();
        throwMessage<parallel::mapreduce::RankswapCannotWrite>();
      }
    }
    if (!closeDescriptor() || std::rename(temporary_.c_str(), final_.c_str()) != 0) {
      throwMessage<parallel::mapreduce::RankswapCannotWrite>();
    }
    complete_ = true;
  }

 private:
  // Unnamed files are linked through their entry in /proc, which a system may lack.
  static bool canLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
  }
  static std::string nativeText(const fl::ustring& text) {
    return fl::filesystem::detail::make_native_access_form(text);
  }
  static std::string join(const fl::filesystem::basic_path& folder, const fl::ustring& name) {
    return nativeText(
        fl::filesystem::detail::concatenate_pathname(folder.string(), name, folder.is_native()));
  }

  std::string temporaryName() const {
    return join(folder_, wide(".rankswap-" + std::to_string(getpid()) + "-" +
                              std::to_string(sender_) + ".partial"));
  }
  // Gives the unnamed file the name path: directly where the system lets this process (with a
  // privilege before Linux 6.10, for a file it opened itself since), else through the file's entry
  // in /proc. False with errno set when neither can.
  bool linkAs(const std::string& path) const {
    if (::linkat(descriptor_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EPERM && errno != ENOENT) return false;
    const std::string entry = "/proc/self/fd/" + std::to_string(descriptor_);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  [[noreturn]] void throwCannotCreate() const {
    OpenFileLimit::throwIfExhausted(openError_);
    throwMessage<parallel::mapreduce::RankswapCannotWrite>();
  }

  // False when the file system reports a failed write only now.
  bool closeDescriptor() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::close(descriptor) == 0;
  }

  const fl::filesystem::basic_path& folder_;
  std::uint32_t sender_;
  std::string final_;
  std::string temporary_;  // empty while the file has no name
  int descriptor_ = -1;
  int openError_ = 0;  // errno of the failed open
  bool complete_ = false;
};

FolderDestination::FolderDestination(fl::filesystem::basic_path folder)
    : folder_(std::move(folder)) {}

FolderDestination::~FolderDestination() = default;

void FolderDestination::write(const TransferBuffer& buffer) {
  if (files_.size() < buffer.numWorkers()) files_.resize(buffer.numWorkers());
  for (std::uint32_t k = 0; k < buffer.numWorkers(); ++k) {
    const int count = buffer.count(k);
    if (count == 0) continue;
    if (!files_[k]) {
      openFile(k, buffer.slot(k), count);
    } else {
      files_[k]->append(buffer.slot(k), count);
    }
    ProgressBeacon::tick();
  }
}

void FolderDestination::finishSource(std::uint32_t rank) {
  if (rank >= files_.size() || !files_[rank]) return;
  const auto file = std::move(files_[rank]);
  file->complete();
}

void FolderDestination::openFile(std::uint32_t sender, const char* nameBytes, int count) {
  const fl::ustring name = decodeName(nameBytes, count);
  // Names are told apart as the file system sees them: two texts with different unpaired
  // surrogates open the same file.
  if (!isPlainFileName(name) ||
      !receivedNames_.insert(fl::filesystem::detail::make_native_access_form(name)).second) {
    throwMessage<parallel::mapreduce::RankswapCannotWrite>();
  }
  files_[sender] = std::make_unique<IncomingFile>(folder_, sender, name);
}

}  // namespace mapreduce::rankswap
