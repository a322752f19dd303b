// TestPattern, a built-in block: its parameter table, the block, and its row of the list of
// built-in blocks.
#include <cmath>
#include <string>
#include <vector>

#include "block_parameters.h"
#include "element_convert.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim/codegen.h"

namespace quarix::sim::detail {
namespace {

using namespace sysobj;

constexpr std::array kTestPatternParameters{
    ParameterRow{"size", [] { return sizeValue(120, 160); }},
    ParameterRow{"dataType", [] { return textValue("uint8"); }},
    ParameterRow{"colour", [] { return textValue("rgb"); }},
    ParameterRow{"rate", [] { return scalarValue(30); }},
};

class TestPattern : public BlockCode {
 public:
  static constexpr std::string_view kType = "TestPattern";
  static constexpr std::string_view kSummary =
      "moving colour bars: \"rgb\" M x N x 3, \"planes\" three M x N, \"intensity\" M x N, "
      "\"ycbcr422\" M x N and two M x N/2";
  static constexpr const auto& kParameters = kTestPatternParameters;
  static constexpr Parameter kSize = parameterNamed(kParameters, "size");
  static constexpr Parameter kDataType = parameterNamed(kParameters, "dataType");
  static constexpr Parameter kColour = parameterNamed(kParameters, "colour");
  static constexpr Parameter kRate = parameterNamed(kParameters, "rate");
  enum Colour { Rgb, Planes, Intensity, YCbCr422 };

  void checkParameters(S s) override { decode(s); }

  void initializeSizes(S s) override {
    if (!registerParameters(s, kParameters) || !decode(s)) return;
    ssAllowSignalsWithMoreThan2D(s);
    const int ports = colour_ == Rgb || colour_ == Intensity ? 1 : 3;
    if (!ssSetNumInputPorts(s, 0) || !ssSetNumOutputPorts(s, ports)) return;
    for (int p = 0; p < ports; ++p) {
      const int columns = colour_ == YCbCr422 && p > 0 ? columns_ / 2 : columns_;
      if (colour_ == Rgb) {
        int dims[] = {rows_, columns_, 3};
        DimsInfo_tag info{rows_ * columns_ * 3, 3, dims};
        ssSetOutputPortDimensionInfo(s, p, &info);
      } else {
        ssSetOutputPortMatrixDimensions(s, p, rows_, columns);
      }
      ssSetOutputPortDataType(s, p, dataType_);
      ssSetOutputPortComplexSignal(s, p, 0);
      ssSetOutputPortFrameData(s, p, 0);
    }
    ssSetNumSampleTimes(s, 1);
  }

  void initializeSampleTimes(S s) override {
    ssSetSampleTime(s, 0, 1.0 / rate_);
    ssSetOffsetTime(s, 0, 0.0);
  }

  void start(S) override { frame_ = 0; }

  // The same levels, computed in the same order, so that the program's frames equal these.
  bool generateCode(S s, ZEBCG::CodeGenHandle* handle) override {
    const std::string frame = handle->symbols().prefix + "_frame";
    handle->addDefinition("static long long " + frame + ";\n");
    handle->appendText(CG::FunctionKind::Start, "  " + frame + " = 0;\n");
    std::string body = "  int r, c;\n";
    const std::string full = real(fullScale(dataType_)), convert = conversionFor(dataType_);
    const std::string levels[] = {
        "(double)((c + " + frame + ") % " + number(columns_) + ") / " + number(columns_),
        rows_ > 1 ? "(double)r / " + number(rows_ - 1) : "0.0",
        "(double)((r + c + 2 * " + frame + ") % 32) / 31.0"};
    for (int p = 0; p < ssGetNumOutputPorts(s); ++p) {
      const int columns = colour_ == YCbCr422 && p > 0 ? columns_ / 2 : columns_;
      const int planes = colour_ == Rgb ? 3 : 1;
      for (int plane = 0; plane < planes; ++plane) {
        const std::string& level = levels[colour_ == Rgb ? plane : p];
        body += "  for (c = 0; c < " + number(columns) + "; ++c) {\n    for (r = 0; r < " +
                number(rows_) + "; ++r) {\n      " + handle->symbols().outputSignals[p] + "[(" +
                number(static_cast<long long>(plane) * columns) + " + c) * " + number(rows_) +
                " + r] = " + convert + "(" + level + " * " + full + ");\n    }\n  }\n";
      }
    }
    handle->appendText(CG::FunctionKind::Output, body + "  ++" + frame + ";\n");
    return true;
  }

  void outputs(S s, int) override {
    const size_t size = elementBytes(s, dataType_);
    for (int p = 0; p < ssGetNumOutputPorts(s); ++p) {
      auto* out = static_cast<std::byte*>(ssGetOutputPortSignal(s, p));
      const int columns = colour_ == YCbCr422 && p > 0 ? columns_ / 2 : columns_;
      const int planes = colour_ == Rgb ? 3 : 1;
      for (int plane = 0; plane < planes; ++plane) {
        for (int c = 0; c < columns; ++c) {
          for (int r = 0; r < rows_; ++r) column_[r] = level(colour_ == Rgb ? plane : p, r, c);
          convertElements(SS_DOUBLE, column_.data(), dataType_,
                          out + (static_cast<size_t>(plane) * columns + c) * rows_ * size, rows_);
        }
      }
    }
    ++frame_;
  }

 private:
  // A level from 0 to full scale: bars that move one column a frame (plane 0), a vertical ramp
  // (plane 1) and diagonal stripes (plane 2).
  double level(int plane, int r, int c) const {
    double fraction = 0;
    switch (plane) {
      case 0:
        fraction = static_cast<double>((c + frame_) % columns_) / columns_;
        break;
      case 1:
        fraction = rows_ > 1 ? static_cast<double>(r) / (rows_ - 1) : 0.0;
        break;
      default:
        fraction = static_cast<double>((r + c + 2 * frame_) % 32) / 31.0;
        break;
    }
    return fraction * fullScale(dataType_);
  }

  bool decode(S s) {
    const vqArray* size = ssGetBlockParam(s, kSize.index);
    if (size == nullptr || !vqIsNumeric(size) || vqGetNumberOfElements(size) != 2) {
      badParameter(s, kSize, "[rows, columns]");
      return false;
    }
    const double rows = vqGetElementAsDouble(size, 0), columns = vqGetElementAsDouble(size, 1);
    if (!(rows >= 1 && columns >= 1 && rows * columns <= 1 << 26) || std::floor(rows) != rows ||
        std::floor(columns) != columns) {
      badParameter(s, kSize, "two whole numbers of at least 1 (at most 2^26 pixels)");
      return false;
    }
    rows_ = static_cast<int>(rows);
    columns_ = static_cast<int>(columns);
    column_.resize(rows_);
    int colour = 0;
    if (!readNumericType(s, kDataType, dataType_) ||
        !readChoice(s, kColour, {"rgb", "planes", "intensity", "ycbcr422"}, colour) ||
        !readPositive(s, kRate, rate_)) {
      return false;
    }
    colour_ = static_cast<Colour>(colour);
    if (colour_ == YCbCr422 && columns_ % 2 != 0) {
      badParameter(s, kSize, "of an even number of columns for ycbcr422");
      return false;
    }
    return true;
  }

  int rows_ = 0, columns_ = 0, dataType_ = SS_UINT8, frame_ = 0;
  Colour colour_ = Rgb;
  double rate_ = 30;
  std::vector<double> column_;
};

}  // namespace

BuiltInBlockType testPatternBlock() { return describeBlock<TestPattern>(); }

}  // namespace quarix::sim::detail
