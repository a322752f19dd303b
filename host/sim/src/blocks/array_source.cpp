// ArraySource, a built-in block: its parameter table, the block, and its row of the list of
// built-in blocks.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array kArraySourceParameters{
    ParameterRow{"data", nullptr},
    ParameterRow{"sampleTime", [] { return scalarValue(1); }},
    ParameterRow{"frameBased", [] { return logicalValue(false); }},
    ParameterRow{"afterLast", [] { return textValue("hold"); }},
    ParameterRow{"dataType", [] { return textValue(""); }},
};

class ArraySource : public BlockCode {
 public:
  static constexpr std::string_view kType = "ArraySource";
  static constexpr std::string_view kSummary =
      "the pages of a host array, one per step (the last dimension counts the steps)";
  static constexpr const auto& kParameters = kArraySourceParameters;
  static constexpr Parameter kData = parameterNamed(kParameters, "data");
  static constexpr Parameter kSampleTime = parameterNamed(kParameters, "sampleTime");
  static constexpr Parameter kFrameBased = parameterNamed(kParameters, "frameBased");
  static constexpr Parameter kAfterLast = parameterNamed(kParameters, "afterLast");
  static constexpr Parameter kDataType = parameterNamed(kParameters, "dataType");
  enum AfterLast { Hold, Zero, Cycle };

  void checkParameters(S s) override { decode(s); }

  void initializeSizes(S s) override {
    if (!registerParameters(s, kParameters) || !decode(s)) return;
    ssAllowSignalsWithMoreThan2D(s);
    if (!ssSetNumInputPorts(s, 0) || !ssSetNumOutputPorts(s, 1)) return;
    DimsInfo_tag info{1, static_cast<int>(pageDims_.size()), pageDims_.data()};
    for (int d : pageDims_) info.width *= d;
    ssSetOutputPortDimensionInfo(s, 0, &info);
    ssSetOutputPortDataType(s, 0, dataType_);
    ssSetOutputPortComplexSignal(s, 0, vqIsComplex(ssGetBlockParam(s, kData.index)) ? 1 : 0);
    ssSetOutputPortFrameData(s, 0, frameBased_ ? 1 : 0);
    ssSetNumSampleTimes(s, 1);
  }

  void initializeSampleTimes(S s) override {
    ssSetSampleTime(s, 0, sampleTime_);
    ssSetOffsetTime(s, 0, 0.0);
  }

  void start(S) override { next_ = 0; }

  void outputs(S s, int) override {
    auto* out = static_cast<std::byte*>(ssGetOutputPortSignal(s, 0));
    const vqArray* data = ssGetBlockParam(s, kData.index);
    size_t page = next_++;
    if (page >= pages_) {
      if (afterLast_ == Zero) {
        std::memset(out, 0, pageBytes_ * (vqIsComplex(data) ? 2 : 1));
        return;
      }
      page = afterLast_ == Hold ? pages_ - 1 : page % pages_;
    }
    const auto* real = static_cast<const std::byte*>(vqGetData(data)) + page * pageBytes_;
    if (!vqIsComplex(data)) {
      std::memcpy(out, real, pageBytes_);
      return;
    }
    const auto* imag = static_cast<const std::byte*>(vqGetImagData(data)) + page * pageBytes_;
    const size_t size = vqGetElementSize(data);
    for (size_t i = 0; i < pageBytes_ / size; ++i) {
      std::memcpy(out + 2 * i * size, real + i * size, size);
      std::memcpy(out + (2 * i + 1) * size, imag + i * size, size);
    }
  }

 private:
  bool decode(S s) {
    const vqArray* data = ssGetBlockParam(s, kData.index);
    const auto builtIn = data != nullptr ? builtInForClass(vqGetClassID(data)) : std::nullopt;
    if (!builtIn) {
      badParameter(s, kData, "a numeric or logical array (int64 and uint64 have no signal type)");
      return false;
    }
    const size_t ndim = vqGetNumberOfDimensions(data);
    const size_t* dims = vqGetDimensions(data);
    pages_ = dims[ndim - 1];
    if (pages_ == 0 || vqGetNumberOfElements(data) == 0) {
      badParameter(s, kData, "a non-empty array (its last dimension counts the steps)");
      return false;
    }
    pageDims_.assign(dims, dims + ndim - 1);
    if (pageDims_.size() == 1) pageDims_.push_back(1);
    pageBytes_ = vqGetNumberOfElements(data) / pages_ * vqGetElementSize(data);
    int choice = 0;
    if (!readPositive(s, kSampleTime, sampleTime_) ||
        !BlockSupport::dspIsCheckboxParamValid(s, kFrameBased.index) ||
        !readChoice(s, kAfterLast, {"hold", "zero", "cycle"}, choice)) {
      return false;
    }
    frameBased_ = vqGetScalar(ssGetBlockParam(s, kFrameBased.index)) != 0;
    afterLast_ = static_cast<AfterLast>(choice);
    return decodeDataType(s, *builtIn, vqGetElementSize(data));
  }

  // The signal type: the array's class, or a fixed-point type that its elements hold.
  bool decodeDataType(S s, int builtIn, size_t elementSize) {
    std::string name;
    if (!readText(s, kDataType, name)) return false;
    if (name.empty()) {
      dataType_ = builtIn;
      return true;
    }
    const auto parsed = s->run->dataTypes.parse(name);
    const FixedPointType* type = parsed ? s->run->dataTypes.fixedPoint(*parsed) : nullptr;
    const bool fits = type != nullptr && elementBytes(s, *parsed) == elementSize &&
                      (type->scaledDouble
                           ? builtIn == SS_DOUBLE
                           : builtIn != SS_DOUBLE && builtIn != SS_SINGLE && builtIn != SS_BOOLEAN);
    if (!fits) {
      badParameter(s, kDataType,
                   "empty or a fixed-point type (sfix16_En15, ufix8, flts16_En15 for scaled "
                   "doubles) whose stored integers (or doubles) the data holds");
      return false;
    }
    dataType_ = *parsed;
    return true;
  }

  std::vector<int> pageDims_;
  size_t pages_ = 0, pageBytes_ = 0, next_ = 0;
  double sampleTime_ = 1;
  bool frameBased_ = false;
  AfterLast afterLast_ = Hold;
  int dataType_ = SS_DOUBLE;
};

}  // namespace

BuiltInBlockType arraySourceBlock() { return describeBlock<ArraySource>(); }

}  // namespace quarix::sim::detail
