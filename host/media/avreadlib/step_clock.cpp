#include "step_clock.h"

#include <climits>
#include <cmath>

namespace avread {
namespace {

bool isPositive(AVRational rate) { return rate.num > 0 && rate.den > 0; }

// Relative difference between a described rate and the stream's, within which they are one:
// five times the rounding of a 100 ns frame time at 1000 frames a second.
constexpr double kSameRate = 1e-4;

}  // namespace

AVRational StepClock::videoPeriod(double describedRate, const AVStream& stream) {
  // The real base rate first: it represents every time stamp, where the average of a file that
  // stamps in milliseconds is off by the rounding (989/33 for 30000/1001).
  for (AVRational rate : {stream.r_frame_rate, stream.avg_frame_rate}) {
    if (isPositive(rate) && std::fabs(av_q2d(rate) - describedRate) <= kSameRate * describedRate) {
      return av_inv_q(rate);
    }
  }
  return av_d2q(1.0 / describedRate, INT_MAX);
}

AVRational StepClock::audioPeriod(int frameLength, double sampleRate) {
  AVRational period{};
  if (sampleRate == std::floor(sampleRate) && sampleRate <= INT_MAX &&
      av_reduce(&period.num, &period.den, frameLength, static_cast<int64_t>(sampleRate), INT_MAX)) {
    return period;
  }
  return av_d2q(frameLength / sampleRate, INT_MAX);
}

bool StepClock::isDue(int64_t stamp, AVRational timeBase, int64_t step) const {
  const AVRational halfStep = av_mul_q(period_, AVRational{1, 2});
  if (av_cmp_q(timeBase, halfStep) <= 0) {
    return av_compare_ts(stamp - 1, timeBase, step, period_) <= 0;
  }
  return av_compare_ts(stamp, timeBase, 2 * step + 1, halfStep) <= 0;
}

}  // namespace avread
