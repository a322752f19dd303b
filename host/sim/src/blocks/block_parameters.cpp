#include "block_parameters.h"

#include <cmath>

#include "c_text.h"
#include "quarix/sim/block_support.h"
#include "quarix/sim_errors.h"

namespace quarix::sim::detail {

using namespace sysobj;

void badParameter(S s, Parameter parameter, const std::string& expected) {
  s->fail(host_errors::sim::badParameter(std::string(parameter.name), s->name, expected));
}

bool readNumber(S s, Parameter parameter, double& value) {
  const vqArray* p = ssGetBlockParam(s, parameter.index);
  if (p != nullptr && (vqIsNumeric(p) || vqIsLogical(p)) && !vqIsComplex(p) &&
      vqGetNumberOfElements(p) == 1 && !std::isnan(vqGetScalar(p))) {
    value = vqGetScalar(p);
    return true;
  }
  badParameter(s, parameter, "a real number");
  return false;
}

bool readPositive(S s, Parameter parameter, double& value) {
  if (!readNumber(s, parameter, value)) return false;
  if (value > 0 && std::isfinite(value)) return true;
  badParameter(s, parameter, "a positive finite number");
  return false;
}

bool readCount(S s, Parameter parameter, int& count) {
  double value = 0;
  if (!readNumber(s, parameter, value)) return false;
  if (value >= 1 && value <= 1 << 24 && std::floor(value) == value) {
    count = static_cast<int>(value);
    return true;
  }
  badParameter(s, parameter, "a whole number from 1 to 16777216");
  return false;
}

bool readText(S s, Parameter parameter, std::string& text) {
  const vqArray* p = ssGetBlockParam(s, parameter.index);
  if (p != nullptr && (vqIsChar(p) || vqIsEmpty(p))) {
    text = vqIsChar(p) ? fl::i18n::to_string(matrix::get_ustring(p)) : "";
    return true;
  }
  badParameter(s, parameter, "text");
  return false;
}

bool readChoice(S s, Parameter parameter, const std::vector<std::string>& choices, int& choice) {
  std::string text;
  if (!readText(s, parameter, text)) return false;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (text == choices[i]) {
      choice = static_cast<int>(i);
      return true;
    }
  }
  std::string list;
  for (const auto& c : choices) list += (list.empty() ? "'" : ", '") + c + "'";
  badParameter(s, parameter, "one of " + list);
  return false;
}

bool readNumericType(S s, Parameter parameter, int& dataType) {
  static const std::vector<std::string> names = {"double", "single", "int8",  "uint8",
                                                 "int16",  "uint16", "int32", "uint32"};
  return readChoice(s, parameter, names, dataType);
}

Value scalarValue(double value) { return Value(vqCreateDoubleScalar(value)); }
Value textValue(const char* text) { return Value(vqCreateString(text)); }
Value logicalValue(bool value) { return Value(vqCreateLogicalScalar(value)); }
Value sizeValue(double rows, double columns) {
  Value size(vqCreateDoubleMatrix(1, 2, vqREAL));
  vqGetPr(size.get())[0] = rows;
  vqGetPr(size.get())[1] = columns;
  return size;
}

size_t elementBytes(S s, int dataType) { return s->run->dataTypes.elementSize(dataType); }

double fullScale(int dataType) {
  switch (dataType) {
    case SS_INT8:
      return 127;
    case SS_UINT8:
      return 255;
    case SS_INT16:
      return 32767;
    case SS_UINT16:
      return 65535;
    case SS_INT32:
      return 2147483647.0;
    case SS_UINT32:
      return 4294967295.0;
    default:
      return 1;
  }
}

bool isUnsigned(int dataType) {
  return dataType == SS_UINT8 || dataType == SS_UINT16 || dataType == SS_UINT32;
}

std::string conversionFor(int dataType) {
  static const char* const names[] = {"qx_to_double", "qx_to_single", "qx_to_int8",
                                      "qx_to_uint8",  "qx_to_int16",  "qx_to_uint16",
                                      "qx_to_int32",  "qx_to_uint32"};
  return names[dataType];
}

std::string number(long long value) { return std::to_string(value); }
std::string real(double value) { return doubleLiteral(value); }

void InheritingBlock::initializeSampleTimes(S s) {
  ssSetSampleTime(s, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(s, 0, 0.0);
}

}  // namespace quarix::sim::detail
