#include "audio_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace avwrite {
namespace {

// Full-scale value of one input element: integers (and scaled doubles) centred on their range,
// floating point as it is.
template <typename T>
double unitValue(T value, double middle, double half) {
  return (static_cast<double>(value) - middle) / half;
}

template <typename Out>
Out clampRound(double value, double low, double high) {
  if (std::isnan(value)) return 0;
  if (value <= low) return static_cast<Out>(low);
  if (value >= high) return static_cast<Out>(high);
  return static_cast<Out>(std::llrint(value));
}

// Stores a full-scale value as a sample of one packed format.
template <AVSampleFormat format>
void storeSample(double x, int rawBits, uint8_t* target, size_t index) {
  if constexpr (format == AV_SAMPLE_FMT_U8) {
    reinterpret_cast<uint8_t*>(target)[index] =
        static_cast<uint8_t>(clampRound<int>(x * 128.0, -128, 127) + 128);
  } else if constexpr (format == AV_SAMPLE_FMT_S16) {
    reinterpret_cast<int16_t*>(target)[index] = clampRound<int16_t>(x * 32768.0, -32768, 32767);
  } else if constexpr (format == AV_SAMPLE_FMT_S32) {
    if (rawBits == 24) {
      int32_t v = clampRound<int32_t>(x * 8388608.0, -8388608, 8388607);
      reinterpret_cast<int32_t*>(target)[index] =
          static_cast<int32_t>(static_cast<uint32_t>(v) << 8);
    } else {
      reinterpret_cast<int32_t*>(target)[index] =
          clampRound<int32_t>(x * 2147483648.0, -2147483648.0, 2147483647.0);
    }
  } else if constexpr (format == AV_SAMPLE_FMT_S64) {
    // Below 1, x times 2^63 is at most 2^63 - 2^10: it fits.
    reinterpret_cast<int64_t*>(target)[index] = x >= 1.0    ? std::numeric_limits<int64_t>::max()
                                                : x <= -1.0 ? std::numeric_limits<int64_t>::min()
                                                : std::isnan(x)
                                                    ? 0
                                                    : std::llrint(x * 9223372036854775808.0);
  } else if constexpr (format == AV_SAMPLE_FMT_FLT) {
    reinterpret_cast<float*>(target)[index] = static_cast<float>(x);
  } else {
    reinterpret_cast<double*>(target)[index] = x;
  }
}

// Calls f with the packed sample format as a compile-time constant; false for one it cannot store.
template <typename F>
bool withPackedFormat(AVSampleFormat format, F&& f) {
  switch (format) {
    case AV_SAMPLE_FMT_U8:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_U8>{});
      return true;
    case AV_SAMPLE_FMT_S16:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_S16>{});
      return true;
    case AV_SAMPLE_FMT_S32:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_S32>{});
      return true;
    case AV_SAMPLE_FMT_S64:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_S64>{});
      return true;
    case AV_SAMPLE_FMT_FLT:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_FLT>{});
      return true;
    case AV_SAMPLE_FMT_DBL:
      f(std::integral_constant<AVSampleFormat, AV_SAMPLE_FMT_DBL>{});
      return true;
    default:
      return false;
  }
}

// Whether elements of type T are already samples of the packed format, value for value (the
// conversion through full scale would give each back unchanged).
template <typename T>
bool isSampleOf(AVSampleFormat packed, int rawBits, const media::SampleType& type) {
  const bool fullRange = type.low == static_cast<double>(std::numeric_limits<T>::lowest()) &&
                         type.high == static_cast<double>(std::numeric_limits<T>::max());
  if constexpr (std::is_same_v<T, uint8_t>) return packed == AV_SAMPLE_FMT_U8 && fullRange;
  if constexpr (std::is_same_v<T, int16_t>) return packed == AV_SAMPLE_FMT_S16 && fullRange;
  if constexpr (std::is_same_v<T, int32_t>) {
    return packed == AV_SAMPLE_FMT_S32 && rawBits != 24 && fullRange;
  }
  if constexpr (std::is_same_v<T, float>) return packed == AV_SAMPLE_FMT_FLT && !type.integerValued;
  if constexpr (std::is_same_v<T, double>) {
    return packed == AV_SAMPLE_FMT_DBL && !type.integerValued;
  }
  return false;
}

bool takesSampleRate(const AVCodec* encoder, int rate) {
  if (!encoder->supported_samplerates) return true;
  for (const int* r = encoder->supported_samplerates; *r; ++r) {
    if (*r == rate) return true;
  }
  return false;
}

std::string sampleRates(const AVCodec* encoder) {
  std::string list;
  for (const int* r = encoder->supported_samplerates; *r; ++r) {
    list += (list.empty() ? "" : ", ") + std::to_string(*r);
  }
  return list;
}

bool takesChannels(const AVCodec* encoder, int channels) {
  if (!encoder->ch_layouts) return true;
  for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels; ++l) {
    if (l->nb_channels == channels) return true;
  }
  return false;
}

AVSampleFormat chooseSampleFormat(const AVCodec* encoder, AVSampleFormat described) {
  const AVSampleFormat* formats = encoder->sample_fmts;
  if (!formats) return described;
  AVSampleFormat planar = av_get_planar_sample_fmt(described);
  for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == described || *f == planar) return *f;
  }
  return formats[0];
}

bool canStore(AVSampleFormat format) {
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return true;
    default:
      return false;
  }
}

}  // namespace

AudioFormat AudioFormat::fromRecord(const AudioInfo& audio, uint8_t scaledDoubleCode,
                                    std::string& warning) {
  AudioFormat format{};
  if (!(audio.sampleRate >= 1.0) || audio.sampleRate > 1e7) {
    throw media::MediaError("The audio sample rate must lie between 1 Hz and 10 MHz");
  }
  format.sampleRate = static_cast<int>(std::lround(audio.sampleRate));
  if (std::fabs(format.sampleRate - audio.sampleRate) > 1e-3) {
    warning = "The audio sample rate " + std::to_string(audio.sampleRate) + " Hz is written as " +
              std::to_string(format.sampleRate) + " Hz";
  }
  if (std::string fault = media::soundShapeFault(audio.numChannels, audio.frameLength);
      !fault.empty()) {
    throw media::MediaError(fault);
  }
  format.channels = audio.numChannels;
  format.frameLength = audio.frameLength;
  format.isFloat = audio.isFloat != 0;
  format.bitsPerSample = audio.bitsPerSample;
  bool known = format.isFloat ? (format.bitsPerSample == 32 || format.bitsPerSample == 64)
                              : (format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                                 format.bitsPerSample == 24 || format.bitsPerSample == 32);
  if (!known) {
    throw media::MediaError("Audio samples of " + std::to_string(format.bitsPerSample) + " bits" +
                            (format.isFloat ? " in floating point" : "") + " cannot be written");
  }
  format.sampleType =
      media::SampleType::forPort(audio.dataType, scaledDoubleCode, media::SampleType::kSound);
  return format;
}

AVSampleFormat AudioFormat::describedSampleFormat() const {
  if (isFloat) return bitsPerSample == 64 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_FLT;
  switch (bitsPerSample) {
    case 8:
      return AV_SAMPLE_FMT_U8;
    case 16:
      return AV_SAMPLE_FMT_S16;
    default:
      return AV_SAMPLE_FMT_S32;
  }
}

void convertSamples(const void* input, const AudioFormat& format, AVSampleFormat target,
                    int rawBits, uint8_t* const* planes) {
  const bool planar = av_sample_fmt_is_planar(target);
  const AVSampleFormat packed = av_get_packed_sample_fmt(target);
  const media::SampleType& type = format.sampleType;
  const double half = type.integerValued ? (type.high - type.low + 1) / 2 : 1.0;
  const double middle = type.integerValued ? type.low + half : 0.0;
  const size_t length = static_cast<size_t>(format.frameLength);
  const size_t channels = static_cast<size_t>(format.channels);
  media::withStorage(type.storage, [&](auto zero) {
    using T = decltype(zero);
    const T* samples = static_cast<const T*>(input);
    if (isSampleOf<T>(packed, rawBits, type)) {
      for (size_t c = 0; c < channels; ++c) {
        const T* channel = samples + c * length;  // column-major: one channel per column
        T* out = reinterpret_cast<T*>(planes[planar ? c : 0]);
        if (planar) {
          std::copy(channel, channel + length, out);
        } else {
          for (size_t i = 0; i < length; ++i) out[i * channels + c] = channel[i];
        }
      }
      return;
    }
    withPackedFormat(packed, [&](auto constant) {
      constexpr AVSampleFormat kFormat = decltype(constant)::value;
      for (size_t c = 0; c < channels; ++c) {
        const T* channel = samples + c * length;
        for (size_t i = 0; i < length; ++i) {
          const double x = unitValue(channel[i], middle, half);
          if (planar) {
            storeSample<kFormat>(x, rawBits, planes[c], i);
          } else {
            storeSample<kFormat>(x, rawBits, planes[0], i * channels + c);
          }
        }
      }
    });
  });
}

AudioTrack::AudioTrack(Muxer& muxer, EncodeWorker& worker, const AudioFormat& format,
                       const AVCodec* encoder)
    : worker_(worker), format_(format), step_(media::allocateFrame()) {
  std::string name = encoder->name;
  if (!takesSampleRate(encoder, format.sampleRate)) {
    throw media::MediaError("The audio compressor '" + name + "' cannot take " +
                            std::to_string(format.sampleRate) + " Hz; it takes " +
                            sampleRates(encoder) + " Hz");
  }
  if (!takesChannels(encoder, format.channels)) {
    throw media::MediaError("The audio compressor '" + name + "' cannot take " +
                            std::to_string(format.channels) + " channels");
  }
  media::CodecContextPtr codec(avcodec_alloc_context3(encoder));
  if (!codec) throw media::MediaError("Out of memory for an audio encoder");
  codec->sample_fmt = chooseSampleFormat(encoder, format.describedSampleFormat());
  if (!canStore(codec->sample_fmt)) {
    throw media::MediaError("The audio compressor '" + name + "' takes samples as " +
                            av_get_sample_fmt_name(codec->sample_fmt) +
                            ", which this writer cannot give");
  }
  if (codec->sample_fmt == format.describedSampleFormat() ||
      codec->sample_fmt == av_get_planar_sample_fmt(format.describedSampleFormat())) {
    if (format.bitsPerSample == 24) codec->bits_per_raw_sample = 24;
  }
  codec->sample_rate = format.sampleRate;
  av_channel_layout_default(&codec->ch_layout, format.channels);
  codec->time_base = {1, format.sampleRate};
  if (muxer.wantsGlobalHeader()) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL) {
    codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  }
  if (encoder->id == AV_CODEC_ID_AAC || encoder->id == AV_CODEC_ID_WMAV2) {
    codec->bit_rate = 64000LL * std::min(format.channels, 2);
  }
  codec = openEncoder(std::move(codec), encoder, nullptr);
  bool variable =
      codec->frame_size == 0 || (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  frameSize_ = variable ? format.frameLength : codec->frame_size;
  queue_.reset(av_audio_fifo_alloc(codec->sample_fmt, format.channels,
                                   std::max(frameSize_, format.frameLength) * 2));
  if (!queue_) throw media::MediaError("Out of memory for queued audio");
  step_->format = codec->sample_fmt;
  step_->sample_rate = codec->sample_rate;
  media::checkFfmpeg(av_channel_layout_copy(&step_->ch_layout, &codec->ch_layout), "Out of memory");
  step_->nb_samples = format.frameLength;
  media::checkFfmpeg(av_frame_get_buffer(step_.get(), 0), "Out of memory for audio");
  stream_ = std::make_unique<EncoderStream>(muxer, std::move(codec));
}

void AudioTrack::write(const void* buffer) {
  if (!buffer) throw media::MediaError("The audio input is missing");
  const AVCodecContext& codec = stream_->codec();
  convertSamples(buffer, format_, codec.sample_fmt, codec.bits_per_raw_sample,
                 step_->extended_data);
  media::checkFfmpeg(
      av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(step_->extended_data),
                          format_.frameLength),
      "Out of memory for queued audio");
  sendQueued(false);
}

// Whole encoder frames go to the worker, not steps: a step of sound is often a few hundred
// samples, too little to be worth the hand-over.
void AudioTrack::sendQueued(bool all) {
  const AVCodecContext& codec = stream_->codec();
  for (;;) {
    int queued = av_audio_fifo_size(queue_.get());
    if (queued == 0 || (queued < frameSize_ && !all)) return;
    int count = std::min(queued, frameSize_);
    std::shared_ptr<AVFrame> frame = media::allocateFrame();
    frame->format = codec.sample_fmt;
    frame->sample_rate = codec.sample_rate;
    media::checkFfmpeg(av_channel_layout_copy(&frame->ch_layout, &codec.ch_layout),
                       "Out of memory");
    frame->nb_samples = count;
    media::checkFfmpeg(av_frame_get_buffer(frame.get(), 0), "Out of memory for audio");
    av_audio_fifo_read(queue_.get(), reinterpret_cast<void**>(frame->extended_data), count);
    frame->pts = samples_;
    samples_ += count;
    worker_.post([this, frame] { stream_->send(frame.get()); });
  }
}

void AudioTrack::finish() {
  sendQueued(true);
  worker_.post([this] { stream_->send(nullptr); });
}

}  // namespace avwrite
