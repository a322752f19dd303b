// Delay, a built-in block: its parameter table, the block, and its row of the list of built-in
// blocks.
#include <cstring>
#include <vector>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array kDelayParameters{
    ParameterRow{"initial", [] { return scalarValue(0); }},
};

class Delay : public InheritingBlock {
 public:
  static constexpr std::string_view kType = "Delay";
  static constexpr std::string_view kSummary = "the input of the step before (breaks loops)";
  static constexpr const auto& kParameters = kDelayParameters;
  static constexpr Parameter kInitial = parameterNamed(kParameters, "initial");

  void initializeSizes(S s) override {
    double initial = 0;
    if (!registerParameters(s, kParameters) || !readNumber(s, kInitial, initial)) return;
    ssAllowSignalsWithMoreThan2D(s);
    if (!ssSetNumInputPorts(s, 1) || !ssSetNumOutputPorts(s, 1)) return;
    ssSetInputPortDimensionInfo(s, 0, getDefaultDimensionInfo());
    ssSetOutputPortDimensionInfo(s, 0, getDefaultDimensionInfo());
    ssSetInputPortDirectFeedThrough(s, 0, 0);
    ssSetNumSampleTimes(s, 1);
  }

  void initializeConditions(S s) override {
    const int dataType = ssGetOutputPortDataType(s, 0);
    const size_t count = static_cast<size_t>(ssGetOutputPortWidth(s, 0)) *
                         (ssGetOutputPortComplexSignal(s, 0) == 1 ? 2 : 1);
    const size_t bytes = count * elementBytes(s, dataType);
    state_.assign(bytes, std::byte{0});
    if (dataType > SS_BOOLEAN) return;  // fixed-point states start at zero
    const double initial = vqGetScalar(ssGetBlockParam(s, kInitial.index));
    const size_t size = elementBytes(s, dataType);
    const bool complex = ssGetOutputPortComplexSignal(s, 0) == 1;
    for (size_t i = 0; i < count; i += complex ? 2 : 1) {
      convertElements(SS_DOUBLE, &initial, dataType, state_.data() + i * size, 1);
    }
  }

  void outputs(S s, int) override {
    std::memcpy(ssGetOutputPortSignal(s, 0), state_.data(), state_.size());
  }

  void update(S s, int) override {
    std::memcpy(state_.data(), ssGetInputPortSignal(s, 0), state_.size());
  }

 private:
  std::vector<std::byte> state_;
};

}  // namespace

BuiltInBlockType delayBlock() { return describeBlock<Delay>(); }

}  // namespace quarix::sim::detail
