#include "media/ffmpeg_owners.h"

#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace media {
namespace {

thread_local char lastLoggedError[512];

// Captures live on several threads at once (an entry call and the writer's encoding thread): the
// first one in installs the callback, the last one out restores FFmpeg's own.
std::mutex captureMutex;
int liveCaptures = 0;

void keepErrors(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[sizeof lastLoggedError];
  int printPrefix = 0;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == ' ')) line[--length] = 0;
  if (length > 0) std::memcpy(lastLoggedError, line, length + 1);
}

}  // namespace

std::string ffmpegCodeText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(code, text, sizeof text);
  return text;
}

std::string ffmpegErrorText(const std::string& what, int code) {
  std::string result = what + ": " + ffmpegCodeText(code);
  if (lastLoggedError[0]) {
    result += " (" + std::string(lastLoggedError) + ")";
    lastLoggedError[0] = 0;
  }
  return result;
}

int checkFfmpeg(int code, const std::string& what) {
  if (code < 0) throw MediaError(ffmpegErrorText(what, code));
  return code;
}

FramePtr allocateFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw MediaError("Out of memory for a frame");
  return frame;
}

PacketPtr allocatePacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw MediaError("Out of memory for a packet");
  return packet;
}

FfmpegLogCapture::FfmpegLogCapture() {
  lastLoggedError[0] = 0;
  std::lock_guard<std::mutex> lock(captureMutex);
  if (liveCaptures++ == 0) av_log_set_callback(keepErrors);
}

FfmpegLogCapture::~FfmpegLogCapture() {
  std::lock_guard<std::mutex> lock(captureMutex);
  if (--liveCaptures == 0) av_log_set_callback(av_log_default_callback);
}

}  // namespace media
