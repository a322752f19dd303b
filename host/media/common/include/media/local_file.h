// The rule every media input follows: a name is read only when it names a local regular file that
// may be read. FIFOs, devices and folders are refused without being opened, so that nothing waits
// for a writer and no device is touched.
//
//   if (const std::string fault = media::localFileFault(name); !fault.empty()) refuse(fault);
//
// Header-only, without FFmpeg, for the probes and mediainfo; media/local_input.h opens such files
// for FFmpeg's demuxers.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace media {

// The reason localFileFault gives for a name that exists but is no regular file.
inline constexpr const char* kNotRegularFile = "not a regular file";

// "" when path names a regular file (after symbolic links) that may be read; else the reason:
// kNotRegularFile, or the system's text ("No such file or directory", "Permission denied").
inline std::string localFileFault(const char* path) {
  // The kind first, so that no device is opened (opening some has effects of its own).
  struct stat status {};
  if (::stat(path, &status) != 0) return std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::strerror(errno);
  ::close(descriptor);
  return "";
}

}  // namespace media
