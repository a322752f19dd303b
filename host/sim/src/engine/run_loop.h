// The phases that run the prepared diagram: start every block in signal order and initialise
// its conditions; then the steps (each step every due block's outputs in signal order, then
// every due block's update) to the run's length, a Stop block's request, Ctrl-C or the first
// error; or, when generating code, one code-generation step over the scheduled blocks instead.
// Terminate comes for every started block, also after an error, and then the recordings.
//
//   RunLoop loop(diagram);
//   if (loop.start()) loop.steps();
//   loop.terminate();
//   loop.collectRecordings();
#pragma once

#include "code_generation_run.h"
#include "engine/diagram.h"

namespace quarix::sim::detail {

class RunLoop {
 public:
  explicit RunLoop(Diagram& diagram) : diagram_(diagram) {}

  // Starts the blocks in signal order and, unless generating code, initialises their conditions;
  // false, with the run's error set, at the first block that fails.
  bool start();
  // The steps; they end early on an error (the run's), a Stop block or an interrupt.
  void steps();
  // Hands the blocks in signal order, with their schedule, to the code-generation step; its error
  // becomes the run's.
  void generateCode(const CodeGenerationStep& step);
  void terminate();
  void collectRecordings();

 private:
  bool initializeConditions();

  Diagram& diagram_;
};

}  // namespace quarix::sim::detail
