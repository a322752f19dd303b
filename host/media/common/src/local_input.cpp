#include "media/local_input.h"

#include <atomic>
#include <cstring>
#include <string>

#include "media/ffmpeg_owners.h"

// The host's interrupt flag, when the library runs inside a Quarix host; weak, so that a
// generated program, which has no host, loads the media libraries all the same.
bool utIsInterruptPending() __attribute__((weak, visibility("default")));

namespace media {
namespace {

constexpr const char kFileProtocol[] = "file:";

int interruptRequested(void*) { return utIsInterruptPending != nullptr && utIsInterruptPending(); }

using OpenCall = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

// FFmpeg's own open, which the check below wraps.
std::atomic<OpenCall> defaultOpen{nullptr};

// Every file the demuxer opens, the named one and any it refers to, is a local regular file.
int openRegularFileOnly(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                        AVDictionary** options) {
  const char* path = url;
  if (std::strncmp(path, kFileProtocol, sizeof kFileProtocol - 1) == 0) {
    path += sizeof kFileProtocol - 1;
  }
  if (!localFileFault(path).empty()) return AVERROR(EPERM);
  return defaultOpen.load()(context, io, url, flags, options);
}

// Every demuxer but the concatenation list's, which opens the files it lists in contexts of its
// own, past the check above: a listed FIFO would hold the open for ever.
const std::string& demuxersHeldToTheCheck() {
  static const std::string names = [] {
    std::string list;
    void* state = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
      if (std::strcmp(format->name, "concat") == 0) continue;
      if (!list.empty()) list += ',';
      list += format->name;
    }
    return list;
  }();
  return names;
}

}  // namespace

AVFormatContext* openLocalInput(const char* path, const AVInputFormat* format, std::string& why) {
  why = localFileFault(path);
  if (!why.empty()) return nullptr;
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr) {
    why = "out of memory";
    return nullptr;
  }
  defaultOpen.store(context->io_open);
  context->io_open = openRegularFileOnly;
  context->interrupt_callback = {interruptRequested, nullptr};
  // "file:" keeps FFmpeg from reading a protocol prefix in the name; the protocol white list holds
  // the demuxer's nested opens to local files.
  const std::string location = std::string(kFileProtocol) + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", demuxersHeldToTheCheck().c_str(), 0);
  const int failed = avformat_open_input(&context, location.c_str(), format, &options);
  av_dict_free(&options);
  if (failed >= 0) return context;
  // avformat_open_input has freed the context.
  if (failed == AVERROR_EXIT) {
    why = "interrupted";
  } else {
    why = ffmpegCodeText(failed);
  }
  return nullptr;
}

}  // namespace media
