// The built-in block types, so that models can be built without media or modules: ArraySource,
// TestPattern, Tone, Recorder, Delay and Stop. Each is a file of blocks/ that holds its parameter
// table beside its class, and blocks/blocks.def lists them; a new block is one file and one line.
//
//   const BuiltInBlockType* tone = findBuiltIn("Tone");
//   std::unique_ptr<BlockCode> code = tone->make();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "block_code.h"

namespace quarix::sim::detail {

struct BuiltInParameter {
  std::string name;
  std::function<Value()> makeDefault;  // null: the parameter must be given
};

struct BuiltInBlockType {
  std::string type;
  std::string summary;  // what its outputs hold, for the list of blocks
  std::vector<BuiltInParameter> parameters;
  std::function<std::unique_ptr<BlockCode>()> make;
};

const std::vector<BuiltInBlockType>& builtInTypes();
const BuiltInBlockType* findBuiltIn(const std::string& type);

}  // namespace quarix::sim::detail
