#include "file_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace avwrite {
namespace {

constexpr int kBufferSize = 1 << 16;      // FFmpeg's own buffer, for header fields
constexpr size_t kGatherLimit = 1 << 16;  // smaller writes are gathered, larger go straight out
constexpr size_t kGatherSize = 1 << 20;

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace

FileSink::FileSink(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw media::MediaError("The output file name is empty");
  try {
    working_ = std::make_unique<quarix::files::WorkingFile>(path_);
  } catch (const quarix::files::WorkingFileError& e) {
    throw media::MediaError("Could not create the file '" + path_ + "': " + e.what());
  }
  try {
    out_ = std::make_unique<BackgroundWriter>(working_->descriptor());
  } catch (const std::exception& e) {
    discard();
    throw media::MediaError("Could not start writing '" + path_ + "': " + e.what());
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, writePacket, seek)
             : nullptr;
  if (!io) {
    av_free(buffer);
    discard();
    throw media::MediaError("Out of memory for the output of '" + path_ + "'");
  }
  // FFmpeg hands every write over at once; the sink gathers the small ones itself.
  io->direct = 1;
  gathered_.reserve(kGatherSize);
  io_.reset(io);
}

FileSink::~FileSink() { discard(); }

int FileSink::writeOut(const uint8_t* data, size_t size) { return fail(out_->write(data, size)); }

int FileSink::fail(int error) {
  if (error == 0) return 0;
  failure_ = errnoText(error);
  return AVERROR(error);
}

int FileSink::flushGathered() {
  int result = writeOut(gathered_.data(), gathered_.size());
  gathered_.clear();
  return result;
}

int FileSink::writePacket(void* opaque, uint8_t* data, int size) {
  auto* sink = static_cast<FileSink*>(opaque);
  auto length = static_cast<size_t>(size);
  if (sink->gathered_.size() + length > kGatherSize || length >= kGatherLimit) {
    if (int result = sink->flushGathered(); result < 0) return result;
  }
  if (length >= kGatherLimit) {
    if (int result = sink->writeOut(data, length); result < 0) return result;
  } else {
    sink->gathered_.insert(sink->gathered_.end(), data, data + length);
  }
  return size;
}

int64_t FileSink::seek(void* opaque, int64_t offset, int whence) {
  auto* sink = static_cast<FileSink*>(opaque);
  if (int result = sink->flushGathered(); result < 0) return result;
  if (int result = sink->fail(sink->out_->finish()); result < 0) return result;
  const int fd = sink->working_->descriptor();
  if (whence == AVSEEK_SIZE) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
  }
  off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  if (position < 0) {
    sink->failure_ = errnoText(errno);
    return AVERROR(errno);
  }
  return position;
}

void FileSink::commit() {
  avio_flush(io_.get());
  flushGathered();
  fail(out_->finish());
  if (io_->error < 0 || !failure_.empty()) {
    std::string why = failure_.empty() ? media::ffmpegErrorText("output", io_->error) : failure_;
    discard();
    throw media::MediaError("Could not write '" + path_ + "': " + why +
                            "; the unfinished file was removed");
  }
  out_.reset();  // done with the descriptor before it closes
  try {
    working_->commit();
  } catch (const quarix::files::WorkingFileError& e) {
    discard();
    throw media::MediaError("Could not write '" + path_ + "': " + e.what() +
                            "; the unfinished file was removed");
  }
  working_.reset();
}

void FileSink::discard() {
  out_.reset();  // done with the descriptor first
  working_.reset();
}

}  // namespace avwrite
