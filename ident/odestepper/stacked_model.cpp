#include "stacked_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace odestepper {
namespace {

// On the exponent bits, without branches, so that the loops vectorise over all sets' values: an
// exponent of all ones (infinity or NaN) plus one carries into bit 63.
std::uint64_t nonFiniteBit(double value) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  return (std::bit_cast<std::uint64_t>(value) & kExponent) + (std::uint64_t{1} << 52);
}

bool allFinite(const double* values, std::size_t count) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < count; ++i) seen |= nonFiniteBit(values[i]);
  return (seen >> 63) == 0;
}

// Copies count values and tells whether all were finite: one pass and no library call, since it
// runs for every set at every evaluation.
bool copyAllFinite(const double* from, std::size_t count, double* to) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    seen |= nonFiniteBit(from[i]);
    to[i] = from[i];
  }
  return (seen >> 63) == 0;
}

// A few values (one set's states or outputs) without a library call.
void copySmall(const double* from, std::size_t count, double* to) {
  for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
}

}  // namespace

StackedModel::StackedModel(const char* modelName, const SimulationInputs& inputs,
                           const SimulationSizes& sizes, InterSample mode, ModelForm form)
    : sizes_(sizes),
      times_(vqGetPr(inputs.data)),
      hold_(inputs.data, mode),
      binding_(modelName),
      call_(binding_, form, {sizes.nx, sizes.nsets, sizes.nu}, inputs.parameters, inputs.auxiliary),
      states_(sizes.stateCount()),
      failed_(sizes.nsets),
      evaluatedStates_(form == ModelForm::kPerSet ? sizes.stateCount() : 0),
      scratch_(sizes.stateCount()) {
  const double* initial = vqGetPr(inputs.initialStates);
  for (std::size_t s = 0; s < sizes_.nsets; ++s) {
    std::copy_n(initial + sizes_.initialStateColumnOf(s) * sizes_.nx, sizes_.nx,
                states_.data() + s * sizes_.nx);
  }
  call_.time()[0] = times_[0];
  hold_.sampleAt(0, call_.inputs());
  if (call_.form() == ModelForm::kAllSets) {
    callAllSets();
    outputCount_ = call_.outputCount();
    outputs_ = UtBuffer<double>(outputCount_ * sizes_.nsets);
    for (std::size_t s = 0; s < sizes_.nsets; ++s) copyOutputs(s);
  } else {
    callSet(0, states_.data());
    outputCount_ = call_.outputCount();
    outputs_ = UtBuffer<double>(outputCount_ * sizes_.nsets);
    for (std::size_t s = 0; s < sizes_.nsets; ++s) {
      callSet(s, states_.data() + s * sizes_.nx);
      copyOutputs(s);
    }
  }
  call_.releaseResults();
  rememberEvaluation(times_[0]);
}

void StackedModel::callSet(std::size_t s, const double* x) {
  copySmall(x, sizes_.nx, call_.states());
  call_.useParameterSet(s);
  call_.invoke();
}

bool StackedModel::callAllSets() {
  const bool finite = copyAllFinite(states_.data(), states_.size(), call_.states());
  call_.invoke();
  return finite;
}

const double* StackedModel::stateResultOf(std::size_t s) const {
  return call_.stateResult() + (call_.form() == ModelForm::kAllSets ? s * sizes_.nx : 0);
}

const double* StackedModel::outputResultOf(std::size_t s) const {
  return call_.outputResult() + (call_.form() == ModelForm::kAllSets ? s * outputCount_ : 0);
}

void StackedModel::copyOutputs(std::size_t s) {
  copySmall(outputResultOf(s), outputCount_, outputs_.data() + s * outputCount_);
}

// In the all-sets form the call's state argument still holds the states of the evaluation.
void StackedModel::rememberEvaluation(double t) {
  evaluatedTime_ = t;
  if (call_.form() == ModelForm::kPerSet) {
    std::copy_n(states_.data(), states_.size(), evaluatedStates_.data());
  }
}

bool StackedModel::wasEvaluatedAt(double t) const {
  const double* evaluated =
      call_.form() == ModelForm::kAllSets ? call_.states() : evaluatedStates_.data();
  return t == evaluatedTime_ &&
         std::equal(states_.data(), states_.data() + states_.size(), evaluated);
}

template <class Read>
void StackedModel::forEachSetResult(Read read) {
  if (call_.form() == ModelForm::kAllSets) {
    // Every column goes to the model; only those of sets that have not failed are read back.
    if (!call_.hasResults()) callAllSets();
    for (std::size_t s = 0; s < sizes_.nsets; ++s) {
      if (!failed_[s]) read(s);
    }
    call_.releaseResults();
    return;
  }
  for (std::size_t s = 0; s < sizes_.nsets; ++s) {
    if (failed_[s]) continue;
    callSet(s, states_.data() + s * sizes_.nx);
    read(s);
    call_.releaseResults();
  }
}

void StackedModel::zeroFailedSets(double* dx) const {
  for (std::size_t s = 0; s < sizes_.nsets; ++s) {
    if (failed_[s]) std::fill_n(dx + s * sizes_.nx, sizes_.nx, 0.0);
  }
}

bool StackedModel::readAllSetsAtOnce(double* dx) {
  const std::size_t n = states_.size(), outputs = outputs_.size();
  // The copies are undone by the per-set reading when this returns false.
  if (anyFailed_ || !copyAllFinite(call_.stateResult(), n, dx) ||
      !allFinite(call_.outputResult(), outputs)) {
    return false;
  }
  std::copy_n(call_.outputResult(), outputs, outputs_.data());
  call_.releaseResults();
  return true;
}

bool StackedModel::evaluateSet(std::size_t s, const double* x, double* dx) {
  if (!copyAllFinite(x, sizes_.nx, call_.states())) return false;
  call_.useParameterSet(s);
  call_.invoke();
  const bool finite = copyAllFinite(call_.stateResult(), sizes_.nx, dx) &&
                      allFinite(call_.outputResult(), outputCount_);
  if (finite) copySmall(call_.outputResult(), outputCount_, outputs_.data() + s * outputCount_);
  call_.releaseResults();
  return finite;
}

void StackedModel::evaluatePerSet(double* dx) {
  const std::size_t nx = sizes_.nx;
  const double* x = states_.data();
  for (std::size_t s = 0; s < sizes_.nsets; ++s, x += nx, dx += nx) {
    if (!failed_[s] && evaluateSet(s, x, dx)) continue;
    markFailed(s);  // its outputs stay those of its last good call
    std::fill_n(dx, nx, 0.0);
  }
}

void StackedModel::evaluate(double* dx) {
  const std::size_t nx = sizes_.nx;
  if (call_.form() == ModelForm::kPerSet) {
    evaluatePerSet(dx);
    rememberEvaluation(call_.time()[0]);
    return;
  }
  // Most evaluations: no set has failed and none fails now, so every value is read in one go.
  if (callAllSets() && readAllSetsAtOnce(dx)) {
    rememberEvaluation(call_.time()[0]);
    return;
  }
  for (std::size_t s = 0; s < sizes_.nsets; ++s) {
    if (!allFinite(states_.data() + s * nx, nx)) markFailed(s);
  }
  forEachSetResult([&](std::size_t s) {
    if (copyAllFinite(stateResultOf(s), nx, dx + s * nx) &&
        allFinite(outputResultOf(s), outputCount_)) {
      copyOutputs(s);
    } else {
      markFailed(s);  // its outputs stay those of its last good call
    }
  });
  zeroFailedSets(dx);
  rememberEvaluation(call_.time()[0]);
}

void StackedModel::derivatives(double t, std::size_t k, double* dx) {
  call_.time()[0] = t;
  hold_.inputsAt(t, k, call_.inputs());
  evaluate(dx);
}

void StackedModel::outputsAt(double t, std::size_t k) {
  if (wasEvaluatedAt(t)) return;
  derivatives(t, k, scratch_.data());
}

void StackedModel::derivativesForJacobian(double t, std::size_t k, double* dx) {
  call_.time()[0] = t;
  hold_.inputsAt(t, k, call_.inputs(), /*lookAhead=*/false);
  forEachSetResult(
      [&](std::size_t s) { std::copy_n(stateResultOf(s), sizes_.nx, dx + s * sizes_.nx); });
  zeroFailedSets(dx);
  evaluatedTime_ = std::numeric_limits<double>::quiet_NaN();  // the call saw perturbed states
}

void StackedModel::discreteUpdate(double t, std::size_t k) {
  call_.time()[0] = t;
  hold_.sampleAt(k, call_.inputs());
  forEachSetResult([&](std::size_t s) {
    if (allFinite(stateResultOf(s), sizes_.nx) && allFinite(outputResultOf(s), outputCount_)) {
      std::copy_n(stateResultOf(s), sizes_.nx, states_.data() + s * sizes_.nx);
      copyOutputs(s);
    } else {
      markFailed(s);  // it keeps its last states and outputs
    }
  });
}

}  // namespace odestepper
