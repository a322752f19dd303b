// What the built-in blocks share: each block's parameter table (names in dialog order, with their
// defaults), the readers that check a parameter and name it in the block's error, and the helpers
// for the signal types the blocks generate. A block's parameter indices come from its table, so
// that the index a block reads and the name a model file gives cannot drift apart:
//
//   constexpr std::array kParameters{ParameterRow{"initial", [] { return scalarValue(0); }}};
//   constexpr Parameter kInitial = parameterNamed(kParameters, "initial");  // a typo fails to
//   compile double initial = 0; if (!readNumber(s, kInitial, initial)) return;   // the error names
//   "initial" and the block
//
// For the blocks' own files (host/sim/src/blocks/); not a face of the simulator.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adaptor_block.h"
#include "builtin_blocks.h"
#include "quarix/value.h"

namespace quarix::sim::detail {

using S = sysobj::SysObjAdaptorBlock*;

// One dialog parameter of a built-in block: its name in model files and its default (null: the
// model must give it).
struct ParameterRow {
  std::string_view name;
  Value (*makeDefault)();
};

// A parameter as a block reads it: its place among the dialog parameters and its name.
struct Parameter {
  int index;
  std::string_view name;
};

template <std::size_t N>
constexpr Parameter parameterNamed(const std::array<ParameterRow, N>& rows, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].name == name) return {static_cast<int>(i), name};
  }
  throw "no parameter of that name in the table";  // a compile-time error where it is constant
}

// The row of the list of built-in blocks for Block, which has kType, kSummary and kParameters.
template <typename Block>
BuiltInBlockType describeBlock() {
  BuiltInBlockType type{std::string(Block::kType), std::string(Block::kSummary), {}, [] {
                          return std::make_unique<Block>();
                        }};
  for (const ParameterRow& row : Block::kParameters) {
    type.parameters.push_back({std::string(row.name), row.makeDefault != nullptr
                                                          ? std::function<Value()>(row.makeDefault)
                                                          : std::function<Value()>()});
  }
  return type;
}

// Registers the block's dialog parameters with the simulator.
template <std::size_t N>
bool registerParameters(S s, const std::array<ParameterRow, N>&) {
  return sysobj::registerBlockParams(s, static_cast<int>(N));
}

// --- reading parameters: false after the block's error naming the parameter ---

void badParameter(S s, Parameter parameter, const std::string& expected);
bool readNumber(S s, Parameter parameter, double& value);
bool readPositive(S s, Parameter parameter, double& value);
// A whole number from 1 to 2^24.
bool readCount(S s, Parameter parameter, int& count);
// Text, or an empty value as "".
bool readText(S s, Parameter parameter, std::string& text);
// The index of the text among choices.
bool readChoice(S s, Parameter parameter, const std::vector<std::string>& choices, int& choice);
// A built-in numeric type by name (no boolean), for generated signals.
bool readNumericType(S s, Parameter parameter, int& dataType);

// --- defaults ---

Value scalarValue(double value);
Value textValue(const char* text);
Value logicalValue(bool value);
Value sizeValue(double rows, double columns);

// --- the signal types of generated signals ---

size_t elementBytes(S s, int dataType);
// The largest value of an integer type, or 1 for floating point: what full scale means.
double fullScale(int dataType);
bool isUnsigned(int dataType);
// The generated program's conversion from double to a built-in numeric type (model_code.cpp).
std::string conversionFor(int dataType);
// Literals of generated C code.
std::string number(long long value);
std::string real(double value);

// A block that runs at the rate of the signal that feeds it.
class InheritingBlock : public BlockCode {
 public:
  void initializeSampleTimes(S s) override;
};

}  // namespace quarix::sim::detail
