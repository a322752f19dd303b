// The phases that give the blocks their memory once sizes and sample times are decided: the
// work vectors the blocks declare in mdlSetWorkWidths, then a buffer for every output signal and
// every unconnected input (zeros), each input reading the output that feeds it.
//
//   BlockMemory memory(diagram);
//   if (!memory.allocateWorkVectors()) return;  // diagram.result.error says which block
//   ...
//   if (!memory.allocateSignals()) return;
#pragma once

#include <string>

#include "engine/diagram.h"

namespace quarix::sim::detail {

class BlockMemory {
 public:
  explicit BlockMemory(Diagram& diagram) : diagram_(diagram) {}

  // Calls every block's mdlSetWorkWidths and makes its work vectors; false, with the run's error
  // set, when a block fails or the memory cannot be had.
  bool allocateWorkVectors();
  // False, with the run's error set, when the memory cannot be had.
  bool allocateSignals();

 private:
  bool outOfMemory(const DiagramBlock& block, const std::string& what);
  size_t signalBytes(const Port& port) const;

  Diagram& diagram_;
};

}  // namespace quarix::sim::detail
