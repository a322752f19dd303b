// The phase after the ports are declared: dimensions, data types, frame and complexity settings
// travel along the lines until every port is decided, then every line is checked for signals
// that disagree.
//
// Along a line, an output's decided setting goes to the undecided input it feeds, through the
// block's mdlSetInputPortDimensionInfo or mdlSetInputPortDataType where it has them, else by the
// host's default (the block's undecided outputs follow the input). When the lines decide nothing
// more, the first block with an undecided port gets its defaults (mdlSetDefaultPortDimensionInfo,
// else a real 1x1 double sample-based signal), and the lines go again.
//
//   if (!SignalPropagation(diagram).propagate()) return;  // diagram.result.error says why
#pragma once

#include <vector>

#include "engine/diagram.h"

namespace quarix::sim::detail {

class SignalPropagation {
 public:
  explicit SignalPropagation(Diagram& diagram) : diagram_(diagram) {}

  // False, with the run's error set, when a block refuses a setting or a line's signals disagree.
  bool propagate();

 private:
  bool giveDimensions(DiagramBlock& block, int port, const std::vector<int>& dims);
  bool giveDataType(DiagramBlock& block, int port, int dataType);
  bool passAlongLines(bool& failed);
  bool applyDefaults(DiagramBlock& block);
  bool checkLines();

  Diagram& diagram_;
};

}  // namespace quarix::sim::detail
