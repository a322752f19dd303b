// Stop, a built-in block: its parameter table, the block, and its row of the list of built-in
// blocks.
#include <algorithm>
#include <cstddef>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array<ParameterRow, 0> kStopParameters{};

class Stop : public InheritingBlock {
 public:
  static constexpr std::string_view kType = "Stop";
  static constexpr std::string_view kSummary =
      "ends the run after the first step whose input is not zero";
  static constexpr const auto& kParameters = kStopParameters;
  void initializeSizes(S s) override {
    if (!registerParameters(s, kParameters)) return;
    if (!ssSetNumInputPorts(s, 1) || !ssSetNumOutputPorts(s, 0)) return;
    ssSetInputPortWidth(s, 0, 1);
    ssSetInputPortDataType(s, 0, DYNAMICALLY_TYPED);
    ssSetInputPortDirectFeedThrough(s, 0, 1);
    ssSetNumSampleTimes(s, 1);
  }

  void update(S s, int) override {
    if (isNonZero(s, ssGetInputPortDataType(s, 0), ssGetInputPortSignal(s, 0))) {
      s->run->stopRequested = true;
    }
  }

 private:
  // A built-in type by its value; a fixed-point type by its stored integer.
  static bool isNonZero(S s, int dataType, const void* signal) {
    if (dataType <= SS_BOOLEAN) {
      double value = 0;
      convertElements(dataType, signal, SS_DOUBLE, &value, 1);
      return value != 0;
    }
    const auto* bytes = static_cast<const std::byte*>(signal);
    return std::any_of(bytes, bytes + elementBytes(s, dataType),
                       [](std::byte b) { return b != std::byte{0}; });
  }
};

}  // namespace

BuiltInBlockType stopBlock() { return describeBlock<Stop>(); }

}  // namespace quarix::sim::detail
