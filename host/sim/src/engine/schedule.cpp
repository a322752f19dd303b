// Sample times inherited along the lines, the base step, each block's steps and the run's length.
#include "engine/schedule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "quarix/sim_errors.h"

namespace quarix::sim::detail {
namespace {

namespace errors = host_errors::sim;
using sysobj::SysObjAdaptorBlock;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool sameRate(const SysObjAdaptorBlock& a, const SysObjAdaptorBlock& b) {
  const auto near = [](double x, double y) {
    return x == y || std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
  };
  return near(a.sampleTime, b.sampleTime) && near(a.offsetTime, b.offsetTime);
}

// A zero offset is left out; with one, the text reads like "the sample time 0.2 s (offset 0.1 s)
// from block 'A'".
std::string rateText(const SysObjAdaptorBlock& s) {
  std::string text = "the sample time " + number(s.sampleTime) + " s";
  if (s.offsetTime != 0) text += " (offset " + number(s.offsetTime) + " s)";
  return text + " from block '" + s.name + "'";
}

}  // namespace

bool SampleTimeSchedule::resolve() {
  std::vector<DiagramBlock>& blocks = diagram_.blocks;
  if (!diagram_.callEach(
          [](BlockCode& code, SysObjAdaptorBlock* s) { code.initializeSampleTimes(s); })) {
    return false;
  }
  // Noted before the rates spread, because afterwards an inherited time looks the same as a
  // declared one and inputRatesAgree needs to tell them apart.
  std::vector<bool> inherits(blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    inherits[i] = blocks[i].s->sampleTime == sysobj::INHERITED_SAMPLE_TIME;
  }
  // Repeats until a pass changes nothing, as the lines may be listed in any order. It ends because
  // a target that took a rate is not changed again, even when the lines form a loop.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Connection& c : diagram_.connections) {
      SysObjAdaptorBlock& target = *blocks[c.to].s;
      const SysObjAdaptorBlock& source = *blocks[c.from].s;
      if (target.sampleTime == sysobj::INHERITED_SAMPLE_TIME &&
          source.sampleTime != sysobj::INHERITED_SAMPLE_TIME) {
        // The offset travels with the sample time, since both together make the rate.
        target.sampleTime = source.sampleTime;
        target.offsetTime = source.offsetTime;
        changed = true;
      }
    }
  }
  // Must come before schedule, which replaces the times that are still inherited with the base
  // step.
  if (!inputRatesAgree(inherits)) return false;
  double base = HUGE_VAL;
  for (const DiagramBlock& block : blocks) {
    const double t = block.s->sampleTime;
    // Zero, negative and infinite times do not count towards the shortest one: they give no usable
    // step length.
    if (t > 0 && std::isfinite(t)) base = std::min(base, t);
  }
  // The model's own step wins over the shortest time. With neither, base is still infinite and
  // becomes 1 second.
  if (diagram_.model.fixedStep) base = *diagram_.model.fixedStep;
  if (!std::isfinite(base)) base = 1.0;
  // Only a fixedStep of zero or less gets here, as the times collected above are positive. It is
  // refused before anything is divided by it.
  if (!(base > 0)) {
    return diagram_.modelError(errors::badModelFixedStep());
  }
  for (DiagramBlock& block : blocks) {
    if (!schedule(block, base)) return false;
  }
  return countSteps(base);
}

// A block that inherits its sample time takes the first rate that reaches it; an input at
// another rate would be read at the wrong steps (frames dropped or repeated), so it is refused.
bool SampleTimeSchedule::inputRatesAgree(const std::vector<bool>& inherits) {
  const std::vector<DiagramBlock>& blocks = diagram_.blocks;
  std::vector<const Connection*> firstTimed(blocks.size(), nullptr);
  for (const Connection& c : diagram_.connections) {
    const SysObjAdaptorBlock& source = *blocks[c.from].s;
    // Blocks that declared their own time may read inputs at other rates, and a source that is
    // still inheriting has no rate to compare.
    if (!inherits[c.to] || source.sampleTime == sysobj::INHERITED_SAMPLE_TIME) continue;
    const Connection*& first = firstTimed[c.to];
    if (!first) {
      first = &c;
      continue;
    }
    // Each later input is compared with the first timed one. The error counts ports from 1, hence
    // the + 1.
    const SysObjAdaptorBlock& other = *blocks[first->from].s;
    if (sameRate(source, other)) continue;
    const SysObjAdaptorBlock& target = *blocks[c.to].s;
    return diagram_.modelError(
        errors::inputRatesDiffer(target.name, first->toPort + 1, rateText(other), c.toPort + 1,
                                 rateText(source)),
        target.name);
  }
  return true;
}

// Which base steps the block runs at.
bool SampleTimeSchedule::schedule(DiagramBlock& block, double base) {
  SysObjAdaptorBlock& s = *block.s;
  if (s.sampleTime == sysobj::INHERITED_SAMPLE_TIME) s.sampleTime = base;
  const double t = s.sampleTime, offset = s.offsetTime;
  // An infinite time is handled before the division below, which would give no finite period.
  if (std::isinf(t) && t > 0) {
    block.once = true;
    return true;
  }
  if (t == 0) return true;  // runs every base step
  // With base 0.1, a time of 0.3 and an offset of 0.1 give period 3 and phase 1: steps 1, 4, 7 and
  // so on. The offset must be below the sample time so that the phase falls within the first
  // period.
  const double ratio = t / base, phase = offset / base;
  // The tolerance accepts quotients that miss a whole number by rounding alone, as 0.3 / 0.1 does;
  // llround then gives the exact count.
  const bool multiple = t > 0 && ratio >= 1 - 1e-9 &&
                        std::abs(ratio - std::round(ratio)) <= 1e-9 * ratio && offset >= 0 &&
                        offset < t &&
                        std::abs(phase - std::round(phase)) <= 1e-9 * std::max(1.0, phase);
  if (!multiple) {
    return diagram_.modelError(
        errors::badSampleTime(s.name, number(t), number(offset), number(base)), s.name);
  }
  block.period = std::llround(ratio);
  block.phase = std::llround(phase);
  return true;
}

bool SampleTimeSchedule::countSteps(double base) {
  const Model& model = diagram_.model;
  RunResult& result = diagram_.result;
  // A step count, when given, wins over the stop time, and zero steps are allowed.
  if (model.steps) {
    if (*model.steps < 0) return diagram_.modelError(errors::badModelSteps());
    result.totalSteps = *model.steps;
    return true;
  }
  // Written as a negated >= so that a stop time that is not a number is refused too.
  if (!model.stopTime || !(*model.stopTime >= 0)) {
    return diagram_.modelError(errors::badModelStop());
  }
  // The + 1 counts the step at time 0. A stop time of 0.3 with base 0.1 divides to just under 3;
  // the 1e-9 lifts it to 3 before floor, giving 4 steps.
  const double steps = std::floor(*model.stopTime / base + 1e-9) + 1;
  // A count too large for long long is capped, since converting it would be undefined.
  result.totalSteps =
      steps >= static_cast<double>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(steps);
  return true;
}

}  // namespace quarix::sim::detail
