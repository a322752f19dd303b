// The audio stream of a writer. Each step's frame (rows are samples, columns channels, in the
// input's data type) is converted to the encoder's sample format, queued, and cut into the
// encoder's own frame size; the last, shorter frame goes out at finish(). Sample n is stamped n in
// the time base 1 / sample rate, so nothing is lost or shifted however the steps fall. Converting
// and queueing are done on the caller's thread; encoding and muxing each whole frame are jobs for
// the writer's EncodeWorker, whose errors come back from its later calls.
//
//   AudioFormat format = AudioFormat::fromRecord(audio, scaledDoubleCode);
//   AudioTrack track(muxer, worker, format, encoder);
//   track.write(buffer);   // one step: format.frameLength x format.channels elements
//   track.finish();
//   worker.drain();
#pragma once

#include <memory>
#include <vector>

#include "encode_worker.h"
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

  // Checks the record and throws media::MediaError when it describes no sound this writer can take.
  // A sample rate that is no whole number is rounded; `warning` then says so.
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
  // Throws MediaError when the encoder cannot take the rate, channels or sample type. The muxer
  // and worker must outlive the track, and the worker must run nothing of the track's once it is
  // gone (destroy or drain the worker first).
  AudioTrack(Muxer& muxer, EncodeWorker& worker, const AudioFormat& format, const AVCodec* encoder);

  // The buffer is borrowed for the call.
  void write(const void* buffer);
  // Queues the last, shorter frame and the draining of the encoder.
  void finish();

 private:
  void sendQueued(bool all);

  EncodeWorker& worker_;
  AudioFormat format_;
  std::unique_ptr<EncoderStream> stream_;
  media::AudioFifoPtr queue_;
  media::FramePtr step_;  // one step's samples in the encoder's format
  int frameSize_;
  int64_t samples_ = 0;
};

}  // namespace avwrite
