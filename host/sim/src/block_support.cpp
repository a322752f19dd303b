// Block support: errors, warnings, parameter checkers and data-type questions.
#include "quarix/sim/block_support.h"

#include <cmath>
#include <cstdio>

#include "adaptor_block.h"
#include "calling_block.h"
#include "quarix/sim_errors.h"

namespace BlockSupport {
namespace {

namespace errors = quarix::host_errors::sim;
using quarix::sim::detail::DataTypeTable;
using quarix::sim::detail::FixedPointType;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A real numeric or logical scalar, read as a double.
bool realScalar(const vqArray* value, double& result) {
  if (value == nullptr || vqGetNumberOfElements(value) != 1 || vqIsComplex(value)) return false;
  if (!vqIsNumeric(value) && !vqIsLogical(value)) return false;
  result = vqGetScalar(value);
  return !std::isnan(result);
}

bool isIntegral(double value) { return std::isfinite(value) && std::floor(value) == value; }

const DataTypeTable& types(SysObjAdaptorBlock* S) { return S->run->dataTypes; }

int inputType(SysObjAdaptorBlock* S, int port) { return sysobj::ssGetInputPortDataType(S, port); }

bool judge(const DataTypeTable& table, int dataType, std::uint32_t mask) {
  if (dataType >= sysobj::SS_DOUBLE && dataType <= sysobj::SS_BOOLEAN) {
    return (mask & (1u << dataType)) != 0;
  }
  const FixedPointType* type = table.fixedPoint(dataType);
  if (type == nullptr) return false;
  if (type->scaledDouble && (mask & 0x4000u) == 0) return false;
  FixedPointType plain = *type;
  plain.scaledDouble = false;
  if (const auto integer = DataTypeTable::plainIntegerFor(plain)) {
    return (mask & (1u << *integer)) != 0;
  }
  return (mask & 0x2000u) != 0;
}

bool typeIsSigned(const DataTypeTable& table, int dataType) {
  if (const FixedPointType* type = table.fixedPoint(dataType)) return type->isSigned;
  return dataType == sysobj::SS_DOUBLE || dataType == sysobj::SS_SINGLE ||
         dataType == sysobj::SS_INT8 || dataType == sysobj::SS_INT16 ||
         dataType == sysobj::SS_INT32;
}

int typeWordLength(const DataTypeTable& table, int dataType) {
  if (const FixedPointType* type = table.fixedPoint(dataType)) return type->wordLength;
  if (dataType == sysobj::SS_BOOLEAN) return 1;
  return static_cast<int>(table.elementSize(dataType) * 8);
}

}  // namespace

void dspError(SysObjAdaptorBlock* S, const resource_core::BaseMsgID& message) {
  if (S != nullptr) S->fail(message.identifier(), fl::i18n::to_string(message.text()));
}

void dspWarning(const resource_core::BaseMsgID& message) {
  SysObjAdaptorBlock* S = quarix::sim::detail::callingBlock();
  if (S == nullptr || !S->run->warn) return;
  S->run->warn({S->name, message.identifier(), fl::i18n::to_string(message.text())});
}

bool dspIsPopupParamValid(SysObjAdaptorBlock* S, int index, int low, int high) {
  if (S == nullptr) return false;
  double value = 0;
  if (realScalar(sysobj::ssGetBlockParam(S, index), value) && isIntegral(value) && value >= low &&
      value <= high) {
    return true;
  }
  S->fail(errors::invalidPopup(index + 1, S->name, low, high));
  return false;
}

bool dspIsCheckboxParamValid(SysObjAdaptorBlock* S, int index) {
  if (S == nullptr) return false;
  double value = 0;
  if (realScalar(sysobj::ssGetBlockParam(S, index), value) && (value == 0.0 || value == 1.0)) {
    return true;
  }
  S->fail(errors::invalidCheckbox(index + 1, S->name));
  return false;
}

bool isInputDynamicallySized(SysObjAdaptorBlock* S, int port) {
  return S != nullptr && port >= 0 && port < static_cast<int>(S->inputs.size()) &&
         !S->inputs[port].isSized();
}

bool dspIsDataTypeSupported(SysObjAdaptorBlock* S, int dataType, int, int, const void*,
                            std::uint32_t mask, int) {
  if (S == nullptr) return false;
  if (judge(types(S), dataType, mask)) return true;
  S->fail(errors::dataTypeNotSupported(S->name, types(S).name(dataType)));
  return false;
}

bool dspParamCheckerID::check(SysObjAdaptorBlock* S, int index,
                              const resource_core::BaseMsgID& fragment, int, int) const {
  if (S == nullptr) return false;
  double value = 0;
  std::string expected;
  bool valid = realScalar(sysobj::ssGetBlockParam(S, index), value);
  if (!valid) {
    expected = "a real scalar";
  } else if (!allowInfinite && std::isinf(value)) {
    valid = false;
    expected = "a finite real scalar";
  } else if (kind == AtLeastLower && !(value >= lowerLimit)) {
    valid = false;
    expected = "a real scalar of at least " + number(lowerLimit);
  } else if (kind == WithinLimits && !(value >= lowerLimit && value <= upperLimit)) {
    valid = false;
    expected = "a real scalar from " + number(lowerLimit) + " to " + number(upperLimit);
  } else if (kind != RealScalar && kind != AtLeastLower && kind != WithinLimits) {
    S->fail(errors::badBlockCallCheckKind(S->name, kind));
    return false;
  } else if (valueClass == Integral && !isIntegral(value)) {
    valid = false;
    expected = "a whole number";
  }
  if (valid) return true;
  S->fail(errors::invalidParameterValue(index + 1, S->name, fl::i18n::to_string(fragment.text()),
                                        expected));
  return false;
}

dspParam::dspParam(SysObjAdaptorBlock* S, int, int index, const resource_core::BaseMsgID&)
    : value_(sysobj::ssGetBlockParam(S, index)) {}

bool dspParam::isEmpty() const { return value_ == nullptr || vqIsEmpty(value_); }

double dspParam::getRealValueAsDouble(int element) const {
  if (value_ == nullptr || element < 0 || (!vqIsNumeric(value_) && !vqIsLogical(value_))) return 0;
  return vqGetElementAsDouble(value_, static_cast<size_t>(element));
}

bool isInputPortFixpt(SysObjAdaptorBlock* S, int port) {
  return S != nullptr && types(S).fixedPoint(inputType(S, port)) != nullptr;
}

bool isInputPortFixptNotScaledDouble(SysObjAdaptorBlock* S, int port) {
  if (S == nullptr) return false;
  const FixedPointType* type = types(S).fixedPoint(inputType(S, port));
  return type != nullptr && !type->scaledDouble;
}

bool isInputPortScaledDouble(SysObjAdaptorBlock* S, int port) {
  return S != nullptr && isDataTypeScaledDouble(S, inputType(S, port));
}

bool isInputPortSigned(SysObjAdaptorBlock* S, int port) {
  return S != nullptr && typeIsSigned(types(S), inputType(S, port));
}

int dspGetInputPortWordLength(SysObjAdaptorBlock* S, int port) {
  return S == nullptr ? 0 : typeWordLength(types(S), inputType(S, port));
}

int dspGetInputPortFracLength(SysObjAdaptorBlock* S, int port) {
  if (S == nullptr) return 0;
  const FixedPointType* type = types(S).fixedPoint(inputType(S, port));
  return type == nullptr ? 0 : type->fractionLength;
}

bool isDataTypeScaledDouble(SysObjAdaptorBlock* S, int dataType) {
  if (S == nullptr) return false;
  const FixedPointType* type = types(S).fixedPoint(dataType);
  return type != nullptr && type->scaledDouble;
}

int dspGetNonOverrideDTypeIdForScaledDoubleInputPort(SysObjAdaptorBlock* S, int port) {
  if (S == nullptr) return sysobj::DYNAMICALLY_TYPED;
  const int dataType = inputType(S, port);
  const FixedPointType* type = types(S).fixedPoint(dataType);
  if (type == nullptr) return dataType;
  // Whole numbers of 8, 16 or 32 bits are the plain integer type, stored or as scaled doubles.
  FixedPointType plain = *type;
  plain.scaledDouble = false;
  if (const auto integer = DataTypeTable::plainIntegerFor(plain)) return *integer;
  if (!type->scaledDouble) return dataType;
  return *S->run->dataTypes.registerFixedPoint(plain);
}

int dspGetScaledDoubleDTypeIdFromNonOverrideDTypeId(SysObjAdaptorBlock* S, int dataType) {
  if (S == nullptr) return dataType;
  FixedPointType scaled;
  if (const FixedPointType* type = types(S).fixedPoint(dataType)) {
    scaled = *type;
  } else if (dataType >= sysobj::SS_INT8 && dataType <= sysobj::SS_UINT32) {
    scaled = {typeIsSigned(types(S), dataType), typeWordLength(types(S), dataType), 0, false};
  } else {
    return dataType;
  }
  scaled.scaledDouble = true;
  return *S->run->dataTypes.registerFixedPoint(scaled);
}

bool dspGetDataTypeFxpIsSigned(SysObjAdaptorBlock* S, int dataType) {
  return S != nullptr && typeIsSigned(types(S), dataType);
}

int dspGetDataTypeFxpWordLength(SysObjAdaptorBlock* S, int dataType) {
  return S == nullptr ? 0 : typeWordLength(types(S), dataType);
}

}  // namespace BlockSupport
