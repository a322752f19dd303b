#include "builtin_blocks.h"

namespace quarix::sim::detail {

#define QX_BUILT_IN_BLOCK(name) BuiltInBlockType name##Block();
#include "blocks/blocks.def"
#undef QX_BUILT_IN_BLOCK

const std::vector<BuiltInBlockType>& builtInTypes() {
  static const std::vector<BuiltInBlockType> types = {
#define QX_BUILT_IN_BLOCK(name) name##Block(),
#include "blocks/blocks.def"
#undef QX_BUILT_IN_BLOCK
  };
  return types;
}

const BuiltInBlockType* findBuiltIn(const std::string& type) {
  for (const auto& builtIn : builtInTypes()) {
    if (builtIn.type == type) return &builtIn;
  }
  return nullptr;
}

}  // namespace quarix::sim::detail
