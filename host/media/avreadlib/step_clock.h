// The time each step of the reader stands for, and which pictures are due by then. Step k stands
// for k periods, counted exactly as a fraction (no sum of rounded periods), so that pictures
// follow their time stamps over any length. A picture is due from its time stamp on, less the
// stamp's own rounding: containers that stamp in milliseconds (Matroska, ASF, FLV) put a 30 fps
// picture up to half a millisecond after its true time.
//
//   StepClock clock(StepClock::videoPeriod(record.frameRate, *stream));
//   if (clock.isDue(stamp - firstStamp, stream->time_base, step)) show(picture);
//
// Holds no FFmpeg object; the stream is only read.
#pragma once

#include <cstdint>

#include "media/ffmpeg_owners.h"

namespace avread {

class StepClock {
 public:
  // Seconds a step: a positive fraction.
  explicit StepClock(AVRational period) : period_(period) {}

  // One video frame of the stream, when the described rate is the stream's own (a probe gives it
  // rounded, to 100 ns a frame for one); else one frame of the described rate.
  static AVRational videoPeriod(double describedRate, const AVStream& stream);
  // frameLength samples at the sample rate.
  static AVRational audioPeriod(int frameLength, double sampleRate);

  AVRational period() const { return period_; }

  // Whether something stamped `stamp` in `timeBase` (counted from the first picture) is due at
  // step `step`: the stamp less the smaller of one unit of its time base and half a step is not
  // after the step's time.
  bool isDue(int64_t stamp, AVRational timeBase, int64_t step) const;

 private:
  AVRational period_;
};

}  // namespace avread
