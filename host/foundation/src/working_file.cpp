#include "quarix/internal/working_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace quarix::files {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Where the target exists, it must be a regular file (also behind a link): a device or a FIFO
// under the name is the user's, not ours to replace.
void checkReplaceable(const std::filesystem::path& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return;  // absent (or unreadable: the rename says)
  if (!S_ISREG(status.st_mode)) {
    throw WorkingFileError("it exists and is not a regular file, so it is left as it is");
  }
}

std::size_t nameLimit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// At most length bytes of text, not cutting a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, std::size_t length) {
  if (text.size() <= length) return text;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return text.substr(0, length);
}

// .NAME.PID.N.part[.EXT], with as much of NAME as the limit leaves room for.
std::string workingName(const std::filesystem::path& target, WorkingName naming, unsigned random,
                        std::size_t limit) {
  const std::string name = target.filename().string();
  std::string tail = "." + std::to_string(::getpid()) + "." + std::to_string(random) + ".part";
  if (naming == WorkingName::kExtensionKept) tail += target.extension().string();
  const std::size_t room = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
  return "." + utf8Prefix(name, room) + tail;
}

}  // namespace

WorkingFile::WorkingFile(const std::filesystem::path& target, WorkingName naming)
    : target_(target) {
  if (!target.has_filename()) throw WorkingFileError("the name names a folder");
  checkReplaceable(target);
  const std::filesystem::path folder = target.parent_path();
  const std::size_t limit = nameLimit(folder);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0;; ++attempt) {
    path_ = folder / workingName(target, naming, static_cast<unsigned>(random()), limit);
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) return;
    // Something is already there (another run's file, or a link planted under the name).
    if (errno != EEXIST || attempt == 100) throw WorkingFileError(errnoText(errno));
  }
}

WorkingFile::~WorkingFile() { discard(); }

void WorkingFile::commit() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) {
    const int error = errno;
    discard();
    throw WorkingFileError(errnoText(error));
  }
  try {
    checkReplaceable(target_);
  } catch (...) {
    discard();
    throw;
  }
  if (std::rename(path_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    throw WorkingFileError(errnoText(error));
  }
  path_.clear();
}

void WorkingFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace quarix::files
