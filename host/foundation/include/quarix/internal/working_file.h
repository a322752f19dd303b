// The hidden working file of a file being replaced: made beside the target so that the final
// rename stays on one file system, and put in place only once it is complete, so that a reader
// sees the old file or the new one, never a part. qx's savers and the media writer share it.
//
//   quarix::files::WorkingFile working(target);  // throws WorkingFileError
//   write(working.descriptor());                 // or open working.path() again by name
//   working.commit();                            // close, rename over target; throws
//
// The working name is made with O_EXCL and O_NOFOLLOW under a random part, so nothing planted at
// it (a link to another file) is followed or overwritten, and it is cut to fit the file system's
// name limit, so every legal target name can be written. A target that exists as anything but a
// regular file (a device, a FIFO, a folder; also behind a link) is never replaced. Not for
// folders. Not thread-safe; distinct objects may be used on distinct threads.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarix::files {

// Why a working file could not be made or put in place; what() says it for a user ("No space
// left on device", "it exists and is not a regular file").
class WorkingFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class WorkingName {
  kPartSuffix,     // .NAME.PID.N.part
  kExtensionKept,  // .NAME.PID.N.part.EXT, for writers that judge a file by its extension
};

class WorkingFile {
 public:
  explicit WorkingFile(const std::filesystem::path& target,
                       WorkingName naming = WorkingName::kPartSuffix);
  ~WorkingFile();  // closes the descriptor and removes the file unless committed
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // Open for writing, owned by the object; -1 after commit or close.
  int descriptor() const { return descriptor_; }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }

  // Closes the descriptor (a write failure the file system reports only now throws) and renames
  // the file over the target, checked again to be absent or a regular file. On a throw the
  // working file is gone and the target is as it was.
  void commit();

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path path_;
  int descriptor_ = -1;
};

}  // namespace quarix::files
