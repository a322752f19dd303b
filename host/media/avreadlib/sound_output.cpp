#include "sound_output.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "media_source.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace avread {

namespace {

using media::SampleType;

// The output element of a sample in [-1, 1]: the inverse of the writer's mapping, so that
// integer samples come back exactly between integer types. Integers are rounded half away from
// zero, inline (std::round is a library call a sample); NaN is silence, as the writer takes it.
template <typename T>
class ElementOf {
 public:
  explicit ElementOf(const media::SampleType& type)
      : half_((type.high - type.low + 1) / 2),
        offset_(type.low + half_),
        low_(type.low),
        high_(type.high),
        integerValued_(type.integerValued) {}

  T operator()(double x) const {
    if constexpr (std::is_same_v<T, bool>) {
      return x > 0.0;
    } else {
      if (!integerValued_) return static_cast<T>(x);
      if (std::isnan(x)) x = 0.0;
      // The bounds are whole numbers: clamping before rounding gives what rounding first would.
      const double value = std::clamp(x * half_ + offset_, low_, high_);
      const auto whole = static_cast<int64_t>(value);  // towards zero; exact remainder below
      const double rest = value - static_cast<double>(whole);
      return static_cast<T>(whole + (rest >= 0.5) - (rest <= -0.5));
    }
  }

 private:
  double half_, offset_, low_, high_;
  bool integerValued_;
};

std::string describe(int rate, int channels) {
  return std::to_string(rate) + " Hz with " + std::to_string(channels) + " channel" +
         (channels == 1 ? "" : "s");
}

}  // namespace

SoundFormat SoundFormat::fromRecord(const AudioInfo& audio, uint8_t scaledDoubleCode) {
  SoundFormat format{};
  if (!(audio.sampleRate >= 1.0) || audio.sampleRate > 1e7) {
    throw media::MediaError("The audio sample rate must lie between 1 Hz and 10 MHz");
  }
  format.sampleRate = static_cast<int>(std::lround(audio.sampleRate));
  if (std::string fault = media::soundShapeFault(audio.numChannels, audio.frameLength);
      !fault.empty()) {
    throw media::MediaError(fault);
  }
  format.channels = audio.numChannels;
  format.frameLength = audio.frameLength;
  format.sampleType =
      media::SampleType::forPort(audio.dataType, scaledDoubleCode, media::SampleType::kSound);
  return format;
}

SoundOutput::SoundOutput(const SoundFormat& format)
    : format_(format),
      // Room for two steps to start with (it grows as needed), counted so that it cannot overflow.
      queue_(
          av_audio_fifo_alloc(AV_SAMPLE_FMT_DBLP, format.channels,
                              format.frameLength > INT_MAX / 2 ? INT_MAX : 2 * format.frameLength)),
      step_(media::allocateFrame()) {
  if (!queue_) throw media::MediaError("Out of memory for queued audio");
  step_->format = AV_SAMPLE_FMT_DBLP;
  av_channel_layout_default(&step_->ch_layout, format.channels);
  step_->nb_samples = format.frameLength;
  media::checkFfmpeg(av_frame_get_buffer(step_.get(), 0), "Out of memory for audio");
}

void SoundOutput::take(const AVFrame& frame) {
  AVChannelLayout layout{};
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  } else {
    media::checkFfmpeg(av_channel_layout_copy(&layout, &frame.ch_layout), "Out of memory");
  }
  bool same = resampler_ && inputRate_ == frame.sample_rate && inputFormat_ == frame.format &&
              av_channel_layout_compare(&inputLayout_, &layout) == 0;
  if (!same) {
    AVChannelLayout output{};
    av_channel_layout_default(&output, format_.channels);
    SwrContext* created = nullptr;
    int code = swr_alloc_set_opts2(&created, &output, AV_SAMPLE_FMT_DBLP, format_.sampleRate,
                                   &layout, static_cast<AVSampleFormat>(frame.format),
                                   frame.sample_rate, 0, nullptr);
    resampler_.reset(created);
    if (code >= 0) code = swr_init(resampler_.get());
    if (code < 0) {
      av_channel_layout_uninit(&layout);
      throw media::MediaError(media::ffmpegErrorText("The audio cannot be converted", code));
    }
    av_channel_layout_uninit(&inputLayout_);
    inputLayout_ = layout;
    inputRate_ = frame.sample_rate;
    inputFormat_ = static_cast<AVSampleFormat>(frame.format);
    if (frame.sample_rate != format_.sampleRate || layout.nb_channels != format_.channels) {
      conversion_ = "The audio is converted from " +
                    describe(frame.sample_rate, layout.nb_channels) + " to " +
                    describe(format_.sampleRate, format_.channels);
    }
  } else {
    av_channel_layout_uninit(&layout);
  }
  convert(frame.extended_data, frame.nb_samples);
}

void SoundOutput::finish() {
  if (resampler_) convert(nullptr, 0);
}

void SoundOutput::convert(const uint8_t* const* data, int samples) {
  int room = swr_get_out_samples(resampler_.get(), samples);
  if (room <= 0) return;
  media::FramePtr converted = media::allocateFrame();
  converted->format = AV_SAMPLE_FMT_DBLP;
  av_channel_layout_default(&converted->ch_layout, format_.channels);
  converted->nb_samples = room;
  media::checkFfmpeg(av_frame_get_buffer(converted.get(), 0), "Out of memory for audio");
  int made = media::checkFfmpeg(swr_convert(resampler_.get(), converted->extended_data, room,
                                            const_cast<const uint8_t**>(data), samples),
                                "The audio cannot be converted");
  media::checkFfmpeg(
      av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(converted->extended_data), made),
      "Out of memory for queued audio");
}

int64_t SoundOutput::queued() const { return silence_ + av_audio_fifo_size(queue_.get()); }

void SoundOutput::write(void* buffer) {
  if (!buffer) throw media::MediaError("The audio output is missing");
  const int length = format_.frameLength;
  const int silent = static_cast<int>(std::min<int64_t>(silence_, length));
  silence_ -= silent;
  const int available = std::min(av_audio_fifo_size(queue_.get()), length - silent);
  std::vector<void*> after(format_.channels);
  for (int c = 0; c < format_.channels; ++c) {
    after[c] = reinterpret_cast<double*>(step_->extended_data[c]) + silent;
  }
  av_audio_fifo_read(queue_.get(), after.data(), available);
  media::withStorage(format_.sampleType.storage, [&](auto zero) {
    using T = decltype(zero);
    T* out = static_cast<T*>(buffer);
    const ElementOf<T> elementOf(format_.sampleType);
    const T silence = elementOf(0.0);
    for (int c = 0; c < format_.channels; ++c) {
      const auto* samples = reinterpret_cast<const double*>(step_->extended_data[c]);
      T* column = out + static_cast<size_t>(c) * length;
      std::fill(column, column + silent, silence);
      for (int i = silent; i < silent + available; ++i) column[i] = elementOf(samples[i]);
      std::fill(column + silent + available, column + length, silence);
    }
  });
}

void SoundOutput::restart() {
  av_audio_fifo_reset(queue_.get());
  silence_ = 0;
  resampler_.reset();
}

}  // namespace avread
