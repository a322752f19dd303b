#include "simulation_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "fl/ascii.h"
#include "odestepper/option_fields.h"
#include "quarix/util.h"

namespace odestepper {
namespace {

bool isRealDouble(const vqArray* value) {
  return vqGetClassID(value) == vqDOUBLE_CLASS && !vqIsComplex(value);
}

const vqArray* optionValue(const vqArray* options, Option option) {
  return vqGetField(options, std::size_t{0}, optionField(option).name);
}

// The option's value; raises its not-found message when it is absent.
const vqArray* requireOption(const vqArray* options, Option option) {
  const vqArray* value = optionValue(options, option);
  if (value == nullptr) raise(*optionField(option).missing);
  return value;
}

// A field whose value is text takes its automatic value.
double numberOrAutomatic(const vqArray* field, double automatic) {
  return vqIsChar(field) ? automatic : vqGetScalar(field);
}

// A real number, or NaN for what holds none (text, an empty value, anything not numeric).
double numberIn(const vqArray* value) {
  const bool isNumber = vqIsNumeric(value) && !vqIsComplex(value) && !vqIsEmpty(value);
  return isNumber ? vqGetScalar(value) : std::numeric_limits<double>::quiet_NaN();
}

// A step setting the solver takes as it is: text for the automatic value, else a finite number of
// at least 0 (kInvalidStepSize), so that no refused setting silently drops the ones after it.
double readStepSize(const vqArray* options, Option option, double automatic) {
  const vqArray* value = requireOption(options, option);
  if (vqIsChar(value)) return automatic;
  const double step = numberIn(value);
  if (!(std::isfinite(step) && step >= 0)) {
    raise(messages::kInvalidStepSize, optionField(option).name);
  }
  return step;
}

bool isAbsoluteTolerance(double value) { return std::isfinite(value) && value >= 0; }

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
std::int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(value, low), high)));
}

char16_t asciiLower(char16_t c) {
  if (c >= 128) throw fl::i18n::CtypeInvalidCharacter();
  return fl::ascii::toLower(c);
}

// The whole text through the 128-entry table, so that any character outside it raises.
std::u16string asciiLowerCase(const vqChar* chars, std::size_t length) {
  std::u16string lower(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) lower[i] = asciiLower(chars[i]);
  return lower;
}

}  // namespace

void checkNumericInputs(const SimulationInputs& inputs) {
  if (!isRealDouble(inputs.initialStates)) raise(messages::kInvalidInitialStates);
  const vqArray* data = inputs.data;
  if (!isRealDouble(data) || vqGetM(data) == 0 || vqGetN(data) == 0) raise(messages::kInvalidData);
  const double* times = vqGetPr(data);
  for (std::size_t k = 0; k < vqGetM(data); ++k) {
    if (!std::isfinite(times[k])) raise(messages::kInvalidData);
  }
  for (std::size_t k = 1; k < vqGetM(data); ++k) {
    if (!(times[k] > times[k - 1])) raise(messages::kInvalidSampleTimes, k + 1);
  }
}

SimulationSizes SimulationSizes::of(const SimulationInputs& inputs) {
  SimulationSizes sizes;
  const bool noParameters = vqIsEmpty(inputs.parameters);
  const bool noStates = vqIsEmpty(inputs.initialStates);
  sizes.nx = noStates ? 0 : vqGetM(inputs.initialStates);
  sizes.initialStateColumns = noStates ? 0 : vqGetN(inputs.initialStates);
  sizes.np = noParameters ? 0 : vqGetM(inputs.parameters);
  sizes.parameterColumns = noParameters ? 0 : vqGetN(inputs.parameters);
  if (!noParameters) {
    sizes.nsets = sizes.parameterColumns;
  } else if (!noStates) {
    sizes.nsets = sizes.initialStateColumns;
  }
  if (!noParameters && !noStates && sizes.initialStateColumns > 1 &&
      sizes.initialStateColumns != sizes.parameterColumns) {
    raise(messages::kInvalidStateSpecification);
  }
  sizes.m = vqGetM(inputs.data);
  sizes.nu = vqGetN(inputs.data) - 1;
  return sizes;
}

SimulationSizes SimulationSizes::checked(const SimulationInputs& inputs,
                                         const Message& optionsKindMessage) {
  requireOptionsStructure(inputs.options, optionsKindMessage);
  return of(inputs);
}

void requireOptionsStructure(const vqArray* options, const Message& message) {
  const vqClassID id = vqGetClassID(options);
  if (id != vqSTRUCT_CLASS && id != vqOBJECT_CLASS) raise(message);
}

bool isFixedStepSolverName(const char* name) {
  for (const char* fixed : {"ode1", "ode2", "ode3", "ode4", "ode5"}) {
    if (utStrmatchi(name, fixed)) return true;
  }
  return false;
}

bool isDiscreteSolverName(const char* name) { return utStrmatchi(name, "FixedStepDiscrete"); }

double readFixedStep(vqArray* options, const double* times, std::size_t m) {
  const vqArray* field = requireOption(options, Option::kFixedStep);
  if (!vqIsChar(field)) return vqGetScalar(field);
  const double step = m > 1 ? (times[m - 1] - times[0]) / static_cast<double>(m - 1) : 0.0;
  vqArray* written = vqCreateDoubleScalar(step);
  if (written == nullptr) throw bqvrException(bqvrErrorMemoryAllocationFailure);
  vqSetField(options, std::size_t{0}, optionField(Option::kFixedStep).name, written);
  return step;
}

ModelForm readModelForm(const vqArray* options) {
  const vqArray* value = optionValue(options, Option::kVectorized);
  if (value == nullptr) return ModelForm::kPerSet;
  const bool isSwitch = (vqIsLogical(value) || vqIsNumeric(value)) && !vqIsComplex(value) &&
                        vqGetNumberOfElements(value) == 1;
  if (!isSwitch || std::isnan(vqGetScalar(value))) raise(messages::kInvalidVectorized);
  return vqGetScalar(value) != 0 ? ModelForm::kAllSets : ModelForm::kPerSet;
}

InterSample readInterSample(const vqArray* value) {
  if (value == nullptr) return InterSample::kZeroOrderHold;
  if (!vqIsChar(value)) raise(messages::kInvalidInterSample);
  const vqChar* chars = nullptr;
  const std::size_t length = matrix::detail::get_vqchar_ptr_and_len(value, chars);
  std::u16string lower;
  try {
    lower = asciiLowerCase(chars, length);
  } catch (...) {
    matrix::detail::char_exception_dispatcher();
  }
  if (lower == u"zoh") return InterSample::kZeroOrderHold;
  if (lower == u"foh") return InterSample::kFirstOrderHold;
  raise(messages::kInvalidInterSample);
}

ContinuousOptions ContinuousOptions::read(vqArray* options, const SimulationSizes& sizes,
                                          const double* times) {
  ContinuousOptions read;
  const double span = times[sizes.m - 1] - times[0];
  read.minStep = readStepSize(options, Option::kMinStep, 0.0);
  read.maxStep = readStepSize(options, Option::kMaxStep, span / 50);
  read.interSample = readInterSample(optionValue(options, Option::kInterSample));
  const vqArray* solver = requireOption(options, Option::kSolver);
  const vqChar* solverChars = nullptr;
  const std::size_t solverLength = matrix::detail::get_vqchar_ptr_and_len(solver, solverChars);
  read.solver = fl::i18n::to_string(std::u16string_view(solverChars, solverLength));
  read.isFixedStep = isFixedStepSolverName(read.solver.c_str());
  if (read.isFixedStep) {
    read.step = readFixedStep(options, times, sizes.m);
  } else {
    read.step = readStepSize(options, Option::kInitialStep, 0.0);
  }
  read.relTol = numberIn(requireOption(options, Option::kRelTol));
  if (!(std::isfinite(read.relTol) && read.relTol > 0)) raise(messages::kInvalidRelTol);
  read.maxOrder =
      truncateToInt32(numberOrAutomatic(requireOption(options, Option::kMaxOrder), 5.0));
  const vqArray* absTol = requireOption(options, Option::kAbsTol);
  const std::size_t n = sizes.stateCount();
  const double first = numberIn(absTol);
  if (std::isnan(first)) raise(messages::kInvalidAbsTol);
  if (n == 0) {
    read.absTol = UtBuffer<double>(1, first);
  } else if (vqGetNumberOfElements(absTol) == n) {
    read.absTol = UtBuffer<double>(n);
    for (std::size_t i = 0; i < n; ++i) read.absTol[i] = vqGetElementAsDouble(absTol, i);
  } else {
    read.absTol = UtBuffer<double>(n, first);
  }
  const double* tolerances = read.absTol.data();
  if (!std::all_of(tolerances, tolerances + read.absTol.size(), isAbsoluteTolerance)) {
    raise(messages::kInvalidAbsTol);
  }
  read.form = readModelForm(options);
  return read;
}

}  // namespace odestepper
