// The audio stream of a writer. Each step's frame (rows are samples, columns channels, in the
// input's data type) is converted to the encoder's sample format, queued, and cut into the
// encoder's own frame size; the last, shorter frame goes out at finish(). Sample n is stamped n in
// the time base 1 / sample rate, so nothing is lost or shifted however the steps fall.
//
//   AudioFormat format = AudioFormat::fromRecord(audio, scaledDoubleCode);
//   AudioTrack track(muxer, format, encoder);
//   track.write(buffer);   // one step: format.frameLength x format.channels elements
//   track.finish();
#pragma once

#include <memory>
#include <vector>

#include "encoder_stream.h"
#include "media/ffmpeg_owners.h"
#include "media/sample_type.h"
#include "mmrecords.h"

namespace avwrite {

struct AudioFormat {
  int sampleRate;
  int channels;
  int frameLength;    // samples per step
  int bitsPerSample;  // of the file's sample type
  bool isFloat;
  media::SampleType sampleType;  // of the input buffer

  // Checks the record and throws MediaError when it describes no sound this writer can take. A
  // sample rate that is no whole number is rounded; `warning` then says so.
  static AudioFormat fromRecord(const AudioInfo& audio, uint8_t scaledDoubleCode,
                                std::string& warning);
  // The sample format the file's sample type stands for (S32 for 24 bits).
  AVSampleFormat describedSampleFormat() const;
};

// Converts one step of input samples into `planes` of the given sample format (one plane when
// packed). Values are taken at full scale: integer types map their range onto [-1, 1), which
// keeps every integer sample exact between integer types; `rawBits` 24 places 24-bit samples in
// the top bits of S32.
void convertSamples(const void* input, const AudioFormat& format, AVSampleFormat target,
                    int rawBits, uint8_t* const* planes);

class AudioTrack {
 public:
  // Throws MediaError when the encoder cannot take the rate, channels or sample type.
  AudioTrack(Muxer& muxer, const AudioFormat& format, const AVCodec* encoder);

  // The buffer is borrowed for the call.
  void write(const void* buffer);
  void finish();

 private:
  void sendQueued(bool all);

  AudioFormat format_;
  std::unique_ptr<EncoderStream> stream_;
  media::AudioFifoPtr queue_;
  media::FramePtr step_;   // one step's samples in the encoder's format
  media::FramePtr frame_;  // one encoder frame
  int frameSize_;
  int64_t samples_ = 0;
};

}  // namespace avwrite
