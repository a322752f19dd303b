// FFmpeg's option dictionaries as the filter-graph library hands them to FFmpeg's open calls, and
// its log policy; the owners of FFmpeg's objects and the error texts are the media layer's
// (media/ffmpeg_owners.h).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace filtergraph::detail {

// Options handed to an FFmpeg open call, which takes the ones it uses out of the dictionary.
class Options {
 public:
  Options() = default;
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  ~Options() { av_dict_free(&dictionary_); }
  void set(const char* key, const char* value) { av_dict_set(&dictionary_, key, value, 0); }
  AVDictionary** get() { return &dictionary_; }

 private:
  AVDictionary* dictionary_ = nullptr;
};

// FFmpeg logs to standard error unless told otherwise; the host's libraries print nothing.
void keepFfmpegQuiet();

}  // namespace filtergraph::detail
