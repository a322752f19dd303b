// One RAII owner per FFmpeg object the media run-time libraries use, each freed by FFmpeg's own
// call, the one place where FFmpeg error codes become texts, and the policy for FFmpeg's log.
// Everything here throws media::MediaError, whose text is what the library hands back through its
// error buffer.
//
//   CodecContextPtr codec(avcodec_alloc_context3(encoder));
//   checkFfmpeg(avcodec_open2(codec.get(), encoder, nullptr), "Could not open the encoder 'flac'");
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

#include "media/media_error.h"

namespace media {

namespace detail {
struct CloseInput {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct FreeFormatContext {
  void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct FreeCodecContext {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeSwsContext {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct FreeResampler {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FreeAudioFifo {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// An I/O context made with avio_alloc_context owns neither its buffer (which FFmpeg may have
// replaced) nor its opaque pointer; both buffer and context are freed here.
struct FreeIoContext {
  void operator()(AVIOContext* c) const {
    av_freep(&c->buffer);
    avio_context_free(&c);
  }
};
struct FreeBufferPool {
  void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};
struct FreeDictionary {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
}  // namespace detail

// An opened input: avformat_close_input frees it with its streams and I/O.
using InputContextPtr = std::unique_ptr<AVFormatContext, detail::CloseInput>;
// The format context of an output; streams belong to it. Null before allocation.
using FormatContextPtr = std::unique_ptr<AVFormatContext, detail::FreeFormatContext>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, detail::FreeCodecContext>;
using FramePtr = std::unique_ptr<AVFrame, detail::FreeFrame>;
using PacketPtr = std::unique_ptr<AVPacket, detail::FreePacket>;
using SwsContextPtr = std::unique_ptr<SwsContext, detail::FreeSwsContext>;
using ResamplerPtr = std::unique_ptr<SwrContext, detail::FreeResampler>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, detail::FreeAudioFifo>;
using IoContextPtr = std::unique_ptr<AVIOContext, detail::FreeIoContext>;
// Buffers still out (in queued packets) outlive the pool and are freed when they come back.
using BufferPoolPtr = std::unique_ptr<AVBufferPool, detail::FreeBufferPool>;
using DictionaryPtr = std::unique_ptr<AVDictionary, detail::FreeDictionary>;

// FFmpeg's own text for an error code (av_strerror): "No such file or directory".
std::string ffmpegCodeText(int code);

// "what: FFmpeg's text for code", with the last error FFmpeg logged on this thread when it adds
// something.
std::string ffmpegErrorText(const std::string& what, int code);

// Throws MediaError(ffmpegErrorText(what, code)) for a negative code; returns the code otherwise.
int checkFfmpeg(int code, const std::string& what);

// A frame or packet, or throws when FFmpeg has no memory for one.
FramePtr allocateFrame();
PacketPtr allocatePacket();

// While one exists, FFmpeg's log lines are kept (the last error on this thread) instead of being
// printed: the library speaks only through its error buffer. Captures may overlap on several
// threads; destroying the last one puts FFmpeg's own printing back, so nothing points into this
// library once it is unloaded.
class FfmpegLogCapture {
 public:
  FfmpegLogCapture();
  ~FfmpegLogCapture();
  FfmpegLogCapture(const FfmpegLogCapture&) = delete;
  FfmpegLogCapture& operator=(const FfmpegLogCapture&) = delete;
};

}  // namespace media
