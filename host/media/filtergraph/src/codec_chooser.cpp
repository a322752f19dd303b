#include "filtergraph/codec_chooser.h"

#include <mutex>
#include <string_view>

#include "ffmpeg_objects.h"
#include "media/ffmpeg_owners.h"

namespace filtergraph::detail {
namespace {

std::mutex chooserLock;
DSPMMCodecChooser* sharedChooser = nullptr;

// Encoders that are not tried: hardware encoders need a device that the writer does not set up
// (and some leak when they fail to find one), and SVT-AV1 cannot be closed again without having
// encoded a picture (it waits for ever for an end of stream).
bool cannotBeTried(const AVCodec& encoder) {
  return (encoder.capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) != 0 ||
         std::string_view(encoder.name) == "libsvtav1";
}

void configureVideo(const AVCodec& encoder, AVCodecContext& context) {
  // 176 x 144 (QCIF) is a size that even the oldest standards' encoders take.
  context.width = 176;
  context.height = 144;
  context.time_base = {1, 25};
  context.framerate = {25, 1};
  context.pix_fmt = encoder.pix_fmts != nullptr ? encoder.pix_fmts[0] : AV_PIX_FMT_YUV420P;
}

void configureAudio(const AVCodec& encoder, AVCodecContext& context) {
  context.sample_fmt = encoder.sample_fmts != nullptr ? encoder.sample_fmts[0] : AV_SAMPLE_FMT_S16;
  context.sample_rate =
      encoder.supported_samplerates != nullptr ? encoder.supported_samplerates[0] : 44100;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&context.ch_layout,
                         encoder.ch_layouts != nullptr ? &encoder.ch_layouts[0] : &stereo);
  context.time_base = {1, context.sample_rate};
}

bool opens(const AVCodec& encoder) {
  media::CodecContextPtr context(avcodec_alloc_context3(&encoder));
  if (!context) return false;
  if (encoder.type == AVMEDIA_TYPE_VIDEO) {
    configureVideo(encoder, *context);
  } else {
    configureAudio(encoder, *context);
  }
  // x265 logs through its own channel; options an encoder does not know stay unused.
  Options options;
  options.set("x265-params", "log-level=none");
  return avcodec_open2(context.get(), &encoder, options.get()) == 0;
}

}  // namespace
}  // namespace filtergraph::detail

using namespace filtergraph::detail;

DSPMMCodecChooser::DSPMMCodecChooser() {
  keepFfmpegQuiet();
  void* position = nullptr;
  while (const AVCodec* encoder = av_codec_iterate(&position)) {
    if (!av_codec_is_encoder(encoder) || cannotBeTried(*encoder)) continue;
    std::vector<std::string>* list = encoder->type == AVMEDIA_TYPE_AUDIO   ? &audio_
                                     : encoder->type == AVMEDIA_TYPE_VIDEO ? &video_
                                                                           : nullptr;
    if (list != nullptr && opens(*encoder)) list->emplace_back(encoder->name);
  }
}

DSPMMCodecChooser* DSPMMCodecChooser::GetInstance() {
  const std::lock_guard guard(chooserLock);
  if (sharedChooser == nullptr) sharedChooser = new DSPMMCodecChooser();
  ++sharedChooser->references_;
  return sharedChooser;
}

void DSPMMCodecChooser::Release() {
  const std::lock_guard guard(chooserLock);
  if (--references_ > 0) return;
  sharedChooser = nullptr;
  delete this;
}

int DSPMMCodecChooser::GetNumAudioCompressors() const { return static_cast<int>(audio_.size()); }

int DSPMMCodecChooser::GetNumVideoCompressors() const { return static_cast<int>(video_.size()); }

const char* DSPMMCodecChooser::GetAudioCompressorName(int index) const {
  return index >= 0 && index < GetNumAudioCompressors() ? audio_[index].c_str() : nullptr;
}

const char* DSPMMCodecChooser::GetVideoCompressorName(int index) const {
  return index >= 0 && index < GetNumVideoCompressors() ? video_[index].c_str() : nullptr;
}
