#include "video_track.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bitmap_packer.h"
#include "encoder_stream.h"
#include "picture_pool.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace avwrite {
namespace {

constexpr int kFineQuantiser = 3;

// Bitmaps of BGR24 lines, bottom line first, or YUY2 lines top first.
class RawVideoTrack : public IVideoTrack {
 public:
  RawVideoTrack(Muxer& muxer, EncodeWorker& worker, const VideoFormat& format)
      : muxer_(muxer), worker_(worker), packer_(format), converter_(format) {
    // Frames come from a pool: a fresh allocation of this size would be new pages every frame.
    pool_.reset(av_buffer_pool_init(packer_.frameSize() + AV_INPUT_BUFFER_PADDING_SIZE, nullptr));
    if (!pool_) throw media::MediaError("Out of memory for video frames");
    AVCodecParameters parameters{};
    parameters.codec_type = AVMEDIA_TYPE_VIDEO;
    parameters.codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters.width = format.width;
    parameters.height = format.height;
    parameters.sample_aspect_ratio = {1, 1};
    parameters.format = packer_.pixelFormat();
    if (parameters.format == AV_PIX_FMT_YUYV422) {
      parameters.codec_tag = MKTAG('Y', 'U', 'Y', '2');
      parameters.bits_per_coded_sample = 16;
    } else {
      parameters.bits_per_coded_sample = 24;
    }
    timeBase_ = av_inv_q(format.frameRate);
    stream_ = muxer.addStream(parameters, timeBase_);
  }

  void write(const std::array<const void*, 3>& buffers) override {
    std::shared_ptr<AVPacket> packet = media::allocatePacket();
    packet->buf = av_buffer_pool_get(pool_.get());
    if (!packet->buf) throw media::MediaError("Out of memory for a video frame");
    packet->data = packet->buf->data;
    packet->size = packer_.frameSize();
    if (!packer_.packDirectly(buffers, packet->data)) {
      packer_.pack(*converter_.convert(buffers), packet->data);
    }
    packet->pts = packet->dts = frames_++;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY;
    worker_.post([this, packet] { muxer_.write(packet.get(), stream_, timeBase_); });
  }

  void finish() override {}

 private:
  Muxer& muxer_;
  EncodeWorker& worker_;
  BitmapPacker packer_;
  VideoConverter converter_;
  media::BufferPoolPtr pool_;
  AVRational timeBase_;
  AVStream* stream_;
  int64_t frames_ = 0;
};

AVPixelFormat encoderPixelFormat(const AVCodec* encoder, const VideoFormat& format,
                                 bool preferCompatibleYuv) {
  const AVPixelFormat* formats = encoder->pix_fmts;
  if (!formats) return format.pixelFormat();
  bool even = format.width % 2 == 0 && format.height % 2 == 0;
  for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == format.pixelFormat()) return *f;
    if (preferCompatibleYuv && even && *f == AV_PIX_FMT_YUV420P) return *f;
  }
  return avcodec_find_best_pix_fmt_of_list(formats, format.pixelFormat(), 0, nullptr);
}

// Slice threads for the conversion, which runs within the caller's step: one for each half
// million samples (a 640 x 480 picture converts in about half a millisecond, less than handing
// its slices to threads and waiting for the last of them costs on a busy machine), and at most
// one a processor.
int scalerThreads(const VideoFormat& format) {
  constexpr long kSamplesPerThread = 512 * 1024;
  const long samples = static_cast<long>(format.width) * format.height;
  const long processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp(samples / kSamplesPerThread, 1L, processors));
}

// The conversion into the encoder's pixel format.
media::SwsContextPtr makeScaler(const VideoFormat& format, AVPixelFormat target) {
  media::SwsContextPtr scaler(sws_alloc_context());
  if (!scaler) return scaler;
  SwsContext* s = scaler.get();
  bool set = av_opt_set_int(s, "srcw", format.width, 0) >= 0 &&
             av_opt_set_int(s, "srch", format.height, 0) >= 0 &&
             av_opt_set_pixel_fmt(s, "src_format", format.pixelFormat(), 0) >= 0 &&
             av_opt_set_int(s, "dstw", format.width, 0) >= 0 &&
             av_opt_set_int(s, "dsth", format.height, 0) >= 0 &&
             av_opt_set_pixel_fmt(s, "dst_format", target, 0) >= 0 &&
             av_opt_set_int(s, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND, 0) >= 0 &&
             av_opt_set_int(s, "threads", scalerThreads(format), 0) >= 0;
  if (!set || sws_init_context(s, nullptr, nullptr) < 0) scaler.reset();
  return scaler;
}

// Pictures converted to the encoder's pixel format where it differs, then encoded.
class EncodedVideoTrack : public IVideoTrack {
 public:
  EncodedVideoTrack(Muxer& muxer, EncodeWorker& worker, const VideoFormat& format,
                    const AVCodec* encoder, const VideoQuality& quality)
      : worker_(worker), converter_(format) {
    media::CodecContextPtr codec(avcodec_alloc_context3(encoder));
    if (!codec) throw media::MediaError("Out of memory for a video encoder");
    codec->width = format.width;
    codec->height = format.height;
    codec->pix_fmt = encoderPixelFormat(encoder, format, quality.preferCompatibleYuv);
    codec->framerate = format.frameRate;
    // The mpeg4 encoder (MPEG-4 Visual) counts time in at most 16 bits.
    if (encoder->id == AV_CODEC_ID_MPEG4 && codec->framerate.num > 65535) {
      codec->framerate = av_d2q(av_q2d(format.frameRate), 65535);
    }
    codec->time_base = av_inv_q(codec->framerate);
    codec->sample_aspect_ratio = {1, 1};
    codec->thread_count = 0;
    if (muxer.wantsGlobalHeader()) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    std::string name = encoder->name;
    if (name == "libx264" || name == "libx265") {
      int q = std::clamp(quality.quality, 0, 100);
      av_dict_set(&options, "crf", std::to_string(51.0 - 0.4 * q).c_str(), 0);
    } else if (name == "jpeg2000") {
      if (quality.compressionFactor <= 1) {
        av_dict_set(&options, "pred", "dwt53", 0);
      } else {
        av_dict_set(&options, "layer_rates", std::to_string(quality.compressionFactor).c_str(), 0);
      }
      av_dict_set(&options, "format", "j2k", 0);
    } else {
      // FFmpeg's own encoders otherwise aim at a low bit rate; a fixed fine quantiser keeps
      // pictures close to what went in.
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = kFineQuantiser * FF_QP2LAMBDA;
    }
    codec = openEncoder(std::move(codec), encoder, media::DictionaryPtr(options));
    if (codec->pix_fmt != format.pixelFormat()) {
      scaler_ = makeScaler(format, codec->pix_fmt);
      if (!scaler_) {
        throw media::MediaError(std::string("Cannot convert pictures to ") +
                                av_get_pix_fmt_name(codec->pix_fmt) + " for the encoder '" + name +
                                "'");
      }
      converted_.emplace(codec->pix_fmt, format.width, format.height);
    }
    stream_ = std::make_unique<EncoderStream>(muxer, std::move(codec));
  }

  void write(const std::array<const void*, 3>& buffers) override {
    // The scaler reads the step's buffers in place where it can, within the step; the encoder
    // runs later and keeps frames, so it gets a picture of its own.
    const AVFrame* picture = scaler_ ? converter_.view(buffers) : nullptr;
    if (!picture) picture = converter_.convert(buffers);
    std::shared_ptr<AVFrame> frame = media::allocateFrame();
    if (scaler_) {
      converted_->fill(*frame);
      media::checkFfmpeg(sws_scale_frame(scaler_.get(), frame.get(), picture),
                         "Cannot convert a picture for the encoder");
    } else {
      media::checkFfmpeg(av_frame_ref(frame.get(), picture), "Out of memory for a picture");
    }
    frame->pts = frames_++;
    worker_.post([this, frame] { stream_->send(frame.get()); });
  }

  void finish() override {
    worker_.post([this] { stream_->send(nullptr); });
  }

 private:
  EncodeWorker& worker_;
  VideoConverter converter_;
  std::optional<PicturePool> converted_;  // in the encoder's pixel format, with scaler_
  media::SwsContextPtr scaler_;
  std::unique_ptr<EncoderStream> stream_;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<IVideoTrack> makeVideoTrack(Muxer& muxer, EncodeWorker& worker,
                                            const VideoFormat& format, const AVCodec* encoder,
                                            const VideoQuality& quality) {
  if (!encoder) return std::make_unique<RawVideoTrack>(muxer, worker, format);
  return std::make_unique<EncodedVideoTrack>(muxer, worker, format, encoder, quality);
}

}  // namespace avwrite
