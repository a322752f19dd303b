// Turns decoded audio into the reader's audio output: resampled (libswresample) to the described
// rate and channel count when the file's differ, queued, and cut into steps of frameLength
// samples, column-major (one channel a column) in the output data type: double and single in
// [-1, 1], integers over their full range, scaled doubles as their integer type.
//
//   SoundFormat format = SoundFormat::fromRecord(audio, scaledDoubleCode);
//   SoundOutput output(format);
//   output.take(*decodedFrame);             // as frames arrive
//   output.write(buffer);                   // one step: zeros for what is not there
//   output.finish();                        // the end of the stream: the resampler's tail
//
// Frames are borrowed for the call. Throws MediaError when FFmpeg cannot convert them.
#pragma once

#include <cstdint>
#include <string>

#include "media/ffmpeg_owners.h"
#include "media/sample_type.h"
#include "mmrecords.h"

namespace avread {

struct SoundFormat {
  int sampleRate;
  int channels;
  int frameLength;  // samples per step
  media::SampleType sampleType;

  // Throws MediaError when the record describes no output this reader gives.
  static SoundFormat fromRecord(const AudioInfo& audio, uint8_t scaledDoubleCode);
};

class SoundOutput {
 public:
  explicit SoundOutput(const SoundFormat& format);
  ~SoundOutput() { av_channel_layout_uninit(&inputLayout_); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  void take(const AVFrame& frame);
  void finish();
  // Silence ahead of what is queued: the sound starts that many samples after the play.
  void delay(int64_t samples) { silence_ += samples; }
  // Samples queued for the coming steps, the delay's silence with them.
  int64_t queued() const;
  // One step: the next frameLength samples, zeros past what is queued.
  void write(void* buffer);
  // Drops what is queued and the delay, and forgets the resampler's state, for a play from the
  // beginning.
  void restart();
  // What had to be converted ("" when the file's audio came as described).
  const std::string& conversion() const { return conversion_; }

 private:
  void convert(const uint8_t* const* data, int samples);

  SoundFormat format_;
  media::ResamplerPtr resampler_;
  AVChannelLayout inputLayout_{};
  int inputRate_ = 0;
  AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
  media::AudioFifoPtr queue_;
  int64_t silence_ = 0;   // samples of the delay still to come
  media::FramePtr step_;  // planar doubles of one step
  std::string conversion_;
};

}  // namespace avread
