// The phase that decides when each block runs: the blocks declare their sample times; a block
// that inherits takes the rate of the timed blocks that feed it (inputs at different rates are
// refused), and one that nothing timed feeds runs at the base step; the base step is the model's
// fixedStep, else the shortest sample time; every block gets the base steps it runs at (every
// step, a period and phase in steps, or step 0 only for an infinite sample time). Also the run's
// length in base steps.
//
//   if (!SampleTimeSchedule(diagram).resolve()) return;  // diagram.result.error says why
//   if (block.hitAt(step)) ...                          // block of diagram.blocks
#pragma once

#include <vector>

#include "engine/diagram.h"

namespace quarix::sim::detail {

class SampleTimeSchedule {
 public:
  explicit SampleTimeSchedule(Diagram& diagram) : diagram_(diagram) {}

  // Sets every block's period, phase and once, and diagram.result.totalSteps; false, with the
  // run's error set, for inputs at different rates, a sample time that is not a multiple of the
  // base step, or a model without a valid length.
  bool resolve();

 private:
  bool inputRatesAgree(const std::vector<bool>& inherits);
  bool schedule(DiagramBlock& block, double base);
  bool countSteps(double base);

  Diagram& diagram_;
};

}  // namespace quarix::sim::detail
