// Recorder, a built-in block: its parameter table, the block, and its row of the list of built-in
// blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"
#include "quarix/sim_errors.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array kRecorderParameters{
    ParameterRow{"name", [] { return textValue(""); }},
    ParameterRow{"limit", [] { return scalarValue(HUGE_VAL); }},
};

class Recorder : public InheritingBlock {
 public:
  static constexpr std::string_view kType = "Recorder";
  static constexpr std::string_view kSummary =
      "every step's input, kept in a host array (the last `limit` steps)";
  static constexpr const auto& kParameters = kRecorderParameters;
  static constexpr Parameter kName = parameterNamed(kParameters, "name");
  static constexpr Parameter kLimit = parameterNamed(kParameters, "limit");

  void checkParameters(S s) override { decode(s); }

  void initializeSizes(S s) override {
    if (!registerParameters(s, kParameters) || !decode(s)) return;
    ssAllowSignalsWithMoreThan2D(s);
    if (!ssSetNumInputPorts(s, 1) || !ssSetNumOutputPorts(s, 0)) return;
    ssSetInputPortDimensionInfo(s, 0, getDefaultDimensionInfo());
    ssSetInputPortDataType(s, 0, DYNAMICALLY_TYPED);
    ssSetInputPortComplexSignal(s, 0, COMPLEX_INHERITED);
    ssSetInputPortFrameData(s, 0, FRAME_INHERITED);
    ssSetInputPortDirectFeedThrough(s, 0, 1);
    ssSetNumSampleTimes(s, 1);
  }

  void start(S s) override {
    complex_ = ssGetInputPortComplexSignal(s, 0) == 1;
    pageBytes_ = static_cast<size_t>(ssGetInputPortWidth(s, 0)) *
                 elementBytes(s, ssGetInputPortDataType(s, 0)) * (complex_ ? 2 : 1);
    pages_.clear();
    recorded_ = 0;
  }

  void update(S s, int) override {
    const auto* in = static_cast<const std::byte*>(ssGetInputPortSignal(s, 0));
    if (recorded_ < limit_) {
      pages_.insert(pages_.end(), in, in + pageBytes_);
    } else if (pageBytes_ > 0) {  // keep the last `limit` pages, as a ring
      std::memcpy(pages_.data() + (recorded_ % limit_) * pageBytes_, in, pageBytes_);
    }
    ++recorded_;
  }

  std::optional<std::pair<std::string, Value>> takeRecording(S s) override {
    const size_t count = std::min<size_t>(recorded_, limit_);
    const size_t first = recorded_ > limit_ ? recorded_ % limit_ : 0;  // the oldest kept page
    std::vector<size_t> dims(ssGetInputPortDimensions(s, 0),
                             ssGetInputPortDimensions(s, 0) + ssGetInputPortNumDimensions(s, 0));
    while (dims.size() > 1 && dims.back() == 1) dims.pop_back();
    dims.push_back(count);
    if (dims.size() == 1) dims.push_back(1);
    const int dataType = ssGetInputPortDataType(s, 0);
    Value value(create(s, dataType, dims));
    if (!value) {
      s->fail(host_errors::sim::outOfMemory("the recording", s->name));
      return std::nullopt;
    }
    const size_t size = elementBytes(s, dataType);
    auto* real = static_cast<std::byte*>(vqGetData(value.get()));
    auto* imag = static_cast<std::byte*>(vqGetImagData(value.get()));
    for (size_t k = 0; k < count; ++k) {
      const std::byte* page =
          pages_.data() + ((first + k) % std::max<size_t>(count, 1)) * pageBytes_;
      if (!complex_) {
        std::memcpy(real + k * pageBytes_, page, pageBytes_);
        continue;
      }
      const size_t elements = pageBytes_ / (2 * size);
      for (size_t i = 0; i < elements; ++i) {
        std::memcpy(real + (k * elements + i) * size, page + 2 * i * size, size);
        std::memcpy(imag + (k * elements + i) * size, page + (2 * i + 1) * size, size);
      }
    }
    pages_.clear();
    pages_.shrink_to_fit();
    return std::make_pair(name_.empty() ? s->name : name_, std::move(value));
  }

 private:
  // A host value of the class that holds the signal's elements (fixed-point: its stored integers,
  // scaled doubles: doubles).
  vqArray* create(S s, int dataType, const std::vector<size_t>& dims) const {
    if (dataType == SS_BOOLEAN) return vqCreateLogicalArray(dims.size(), dims.data());
    vqClassID classId = classForBuiltIn(dataType);
    if (const FixedPointType* type = s->run->dataTypes.fixedPoint(dataType)) {
      const size_t bytes = elementBytes(s, dataType);
      const int base = type->isSigned ? SS_INT8 : SS_UINT8;
      classId = type->scaledDouble ? vqDOUBLE_CLASS
                : bytes == 8       ? (type->isSigned ? vqINT64_CLASS : vqUINT64_CLASS)
                                   : classForBuiltIn(base + (bytes == 1   ? 0
                                                             : bytes == 2 ? 2
                                                                          : 4));
    }
    return vqCreateNumericArray(dims.size(), dims.data(), classId, complex_ ? vqCOMPLEX : vqREAL);
  }

  bool decode(S s) {
    double limit = 0;
    if (!readText(s, kName, name_) || !readNumber(s, kLimit, limit)) return false;
    if (!(limit >= 1) || (std::isfinite(limit) && std::floor(limit) != limit)) {
      badParameter(s, kLimit, "a whole number of at least 1, or Inf to keep every step");
      return false;
    }
    limit_ = std::isinf(limit) ? SIZE_MAX : static_cast<size_t>(limit);
    return true;
  }

  std::string name_;
  size_t limit_ = SIZE_MAX, pageBytes_ = 0, recorded_ = 0;
  bool complex_ = false;
  std::vector<std::byte> pages_;
};

}  // namespace

BuiltInBlockType recorderBlock() { return describeBlock<Recorder>(); }

}  // namespace quarix::sim::detail
