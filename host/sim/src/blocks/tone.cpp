// Tone, a built-in block: its parameter table, the block, and its row of the list of built-in
// blocks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array kToneParameters{
    ParameterRow{"frequency", [] { return scalarValue(440); }},
    ParameterRow{"sampleRate", [] { return scalarValue(44100); }},
    ParameterRow{"channels", [] { return scalarValue(1); }},
    ParameterRow{"frameLength", [] { return scalarValue(1024); }},
    ParameterRow{"dataType", [] { return textValue("double"); }},
    ParameterRow{"amplitude", [] { return scalarValue(0.5); }},
};

class Tone : public BlockCode {
 public:
  static constexpr std::string_view kType = "Tone";
  static constexpr std::string_view kSummary =
      "a sine wave in frames of frameLength x channels samples";
  static constexpr const auto& kParameters = kToneParameters;
  static constexpr Parameter kFrequency = parameterNamed(kParameters, "frequency");
  static constexpr Parameter kSampleRate = parameterNamed(kParameters, "sampleRate");
  static constexpr Parameter kChannels = parameterNamed(kParameters, "channels");
  static constexpr Parameter kFrameLength = parameterNamed(kParameters, "frameLength");
  static constexpr Parameter kDataType = parameterNamed(kParameters, "dataType");
  static constexpr Parameter kAmplitude = parameterNamed(kParameters, "amplitude");

  void checkParameters(S s) override { decode(s); }

  void initializeSizes(S s) override {
    if (!registerParameters(s, kParameters) || !decode(s)) return;
    if (!ssSetNumInputPorts(s, 0) || !ssSetNumOutputPorts(s, 1)) return;
    ssSetOutputPortMatrixDimensions(s, 0, frameLength_, channels_);
    ssSetOutputPortDataType(s, 0, dataType_);
    ssSetOutputPortComplexSignal(s, 0, 0);
    ssSetOutputPortFrameData(s, 0, frameLength_ > 1 ? 1 : 0);
    ssSetNumSampleTimes(s, 1);
  }

  void initializeSampleTimes(S s) override {
    ssSetSampleTime(s, 0, frameLength_ / sampleRate_);
    ssSetOffsetTime(s, 0, 0.0);
  }

  void start(S) override { sample_ = 0; }

  // The same sine, computed in the same order, so that the program's frames equal these.
  bool generateCode(S, ZEBCG::CodeGenHandle* handle) override {
    const std::string sample = handle->symbols().prefix + "_sample";
    handle->addDefinition("static long long " + sample + ";\n");
    handle->appendText(CG::FunctionKind::Start, "  " + sample + " = 0;\n");
    const double scale = isUnsigned(dataType_) ? fullScale(dataType_) / 2 : fullScale(dataType_);
    const double middle = isUnsigned(dataType_) ? scale : 0.0;
    handle->appendText(
        CG::FunctionKind::Output,
        "  int n, c;\n  for (n = 0; n < " + number(frameLength_) +
            "; ++n) {\n    const double phase = 2 * " + real(std::numbers::pi) + " * " +
            real(frequency_) + " * (double)(" + sample + " + n) / " + real(sampleRate_) +
            ";\n    const double value = " + real(middle) + " + " + real(amplitude_) + " * " +
            real(scale) + " * sin(phase);\n    for (c = 0; c < " + number(channels_) +
            "; ++c) {\n      " + handle->symbols().outputSignals[0] + "[c * " +
            number(frameLength_) + " + n] = " + conversionFor(dataType_) +
            "(value);\n    }\n  }\n  " + sample + " += " + number(frameLength_) + ";\n");
    return true;
  }

  void outputs(S s, int) override {
    const double scale = isUnsigned(dataType_) ? fullScale(dataType_) / 2 : fullScale(dataType_);
    const double middle = isUnsigned(dataType_) ? scale : 0.0;
    for (int n = 0; n < frameLength_; ++n) {
      const double phase =
          2 * std::numbers::pi * frequency_ * static_cast<double>(sample_ + n) / sampleRate_;
      frame_[n] = middle + amplitude_ * scale * std::sin(phase);
    }
    for (int c = 1; c < channels_; ++c) {
      std::copy(frame_.begin(), frame_.begin() + frameLength_, frame_.begin() + c * frameLength_);
    }
    convertElements(SS_DOUBLE, frame_.data(), dataType_, ssGetOutputPortSignal(s, 0),
                    frame_.size());
    sample_ += frameLength_;
  }

 private:
  bool decode(S s) {
    if (!readPositive(s, kFrequency, frequency_) || !readPositive(s, kSampleRate, sampleRate_) ||
        !readCount(s, kChannels, channels_) || !readCount(s, kFrameLength, frameLength_) ||
        !readNumericType(s, kDataType, dataType_) || !readNumber(s, kAmplitude, amplitude_)) {
      return false;
    }
    if (amplitude_ < 0 || amplitude_ > 1) {
      badParameter(s, kAmplitude, "from 0 to 1 (of full scale)");
      return false;
    }
    if (static_cast<long long>(channels_) * frameLength_ > 1 << 24) {
      badParameter(s, kFrameLength, "such that a frame holds at most 2^24 samples");
      return false;
    }
    frame_.assign(static_cast<size_t>(channels_) * frameLength_, 0.0);
    return true;
  }

  double frequency_ = 440, sampleRate_ = 44100, amplitude_ = 0.5;
  int channels_ = 1, frameLength_ = 1024, dataType_ = SS_DOUBLE;
  long long sample_ = 0;
  std::vector<double> frame_;
};

}  // namespace

BuiltInBlockType toneBlock() { return describeBlock<Tone>(); }

}  // namespace quarix::sim::detail
