// The first phase of a run: makes the model's blocks (built-in ones, or block modules found on
// the host's search path) with their parameters, has each check its parameters and declare its
// ports, and connects the model's lines between those ports.
//
//   if (!DiagramBuilder(diagram).build()) return;  // diagram.result.error says why
#pragma once

#include <map>
#include <string>

#include "builtin_blocks.h"
#include "engine/diagram.h"

namespace quarix::sim::detail {

class DiagramBuilder {
 public:
  explicit DiagramBuilder(Diagram& diagram) : diagram_(diagram) {}

  // False, with the run's error set, at the first block or line that cannot be made.
  bool build();

 private:
  bool buildBlocks();
  bool parametersFor(const ModelBlock& entry, const BuiltInBlockType* builtIn, DiagramBlock& block);
  bool initializeSizes();
  bool connectLines();

  Diagram& diagram_;
  std::map<std::string, int> index_;  // block indices by name
};

}  // namespace quarix::sim::detail
