// The file a writer fills: a hidden working file beside the requested name (made so that nothing
// planted under its name is followed, and short enough for any legal name), written through an
// FFmpeg I/O context and a BackgroundWriter, and given its name only by commit(). A run that
// fails, or ends without commit, removes the working file, so a file under the requested name is
// always a finished one (and an older file of that name stays until the new one replaces it
// whole). A name that is a device or a FIFO is refused, never replaced.
//
//   FileSink sink("/data/clip.avi");  // throws MediaError when the folder is missing or closed
//   muxer.open(sink);                 // FFmpeg writes through sink.io()
//   ...                               // a failed write: sink.failure() says why
//   sink.commit();                    // flush, close, rename
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "background_writer.h"
#include "media/ffmpeg_owners.h"
#include "quarix/internal/working_file.h"

namespace avwrite {

class FileSink {
 public:
  explicit FileSink(std::string path);
  ~FileSink();  // removes the working file unless committed
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Owned by the sink; valid until it is destroyed.
  AVIOContext* io() const { return io_.get(); }
  const std::string& path() const { return path_; }

  // Why the last write or seek failed ("No space left on device"), or empty.
  const std::string& failure() const { return failure_; }

  // Flushes the I/O context, closes the file and renames it to the requested name; throws
  // MediaError (and removes the working file) when any of it fails.
  void commit();

 private:
  static int writePacket(void* opaque, uint8_t* data, int size);
  static int64_t seek(void* opaque, int64_t offset, int whence);
  int writeOut(const uint8_t* data, size_t size);
  int fail(int error);  // 0 stays 0; an errno becomes the failure and FFmpeg's error code
  int flushGathered();
  void discard();

  std::string path_;
  std::unique_ptr<quarix::files::WorkingFile> working_;  // null once committed or discarded
  std::string failure_;
  std::vector<uint8_t> gathered_;  // small writes not yet handed to out_
  std::unique_ptr<BackgroundWriter> out_;
  media::IoContextPtr io_;
};

}  // namespace avwrite
