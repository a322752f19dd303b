/*
 * Presents a model with all its parameter sets to a solver as one system of equations. The
 * solver's states are copied into the model's own buffer before derivatives or a numerical
 * Jacobian are computed from them. An exception from the model is stored and reported to the
 * solver as an error object, and rethrowModelError raises the original once the solver has
 * returned. Implicit solvers get a Jacobian with one block per set, others the base class's
 * layout.
 */
#include "qx_sys_ode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quarix/solver/numjac.h"
#include "quarix/solver/package.h"

namespace odestepper {
namespace {

// A solver without this parameter counts as explicit.
bool isImplicitSolver(const std::string& name) {
  vqArray* implicit =
      bqvrSolverPkg::getSolverParamInfo(bqvrSolverPkg::getSolverId(name), "SolverIsImplicit");
  const bool isImplicit = implicit != nullptr && vqIsLogicalScalarTrue(implicit);
  vqDestroyArray(implicit);
  return isImplicit;
}

}  // namespace

// Members are initialised in the order of their declaration, so the class must declare sizes_
// before options_, and both before model_.
qxSysODE::qxSysODE(const char* modelName, const SimulationInputs& inputs)
    : bqvrSysODE(0, nullptr),
      sizes_(SimulationSizes::checked(inputs, messages::kInvalidOptionsData)),
      options_(ContinuousOptions::read(inputs.options, sizes_, vqGetPr(inputs.data))),
      model_(modelName, inputs, sizes_, options_.interSample, options_.form),
      currentTime_(model_.times()[0]),
      stopTime_(model_.times()[0]),
      fac_(sizes_.stateCount(), std::ldexp(1.0, -26)),  // sqrt(eps)
      thresh_(sizes_.stateCount(), 1e-6),
      work_(sizes_.stateCount()),
      heldConstant_(sizes_.stateCount()) {
  if (isImplicitSolver(options_.solver)) {
    pattern_ = JacobianPattern::blockDiagonal(sizes_.stateCount(), getBlockSize());
  }
}

void qxSysODE::useStates(const double* x) {
  if (x != nullptr && x != model_.states()) std::copy_n(x, model_.stateCount(), model_.states());
}

// Call only inside a catch block: elsewhere there is no current exception to store.
bqvrError* qxSysODE::modelFailed() {
  modelError_ = std::current_exception();
  return bqvrError::create(bqvrErrorDerivativeFailure, "The model raised an error.");
}

bqvrError* qxSysODE::evaluateDerivatives(double* dx, double t, const double* x) {
  setCurrentTime(t);
  useStates(x);
  // After an interrupt the model is no longer called; zeros give the solver defined values until
  // it stops.
  if (utIsInterruptPending()) {
    std::fill_n(dx, model_.stateCount(), 0.0);
    return nullptr;
  }
  try {
    model_.derivatives(t, inputIndex, dx);
  } catch (...) {
    return modelFailed();
  }
  return nullptr;
}

// numjac passes no time or states, so evaluateJacobian must set both beforehand.
bqvrError* qxSysODE::derivativeAtCurrentStates(bqvrSysODE* system, double* out) {
  auto* self = static_cast<qxSysODE*>(system);
  try {
    self->model_.derivativesForJacobian(self->currentTime_, self->inputIndex, out);
  } catch (...) {
    return self->modelFailed();
  }
  return nullptr;
}

bqvrError* qxSysODE::evaluateJacobian(double* jacobian, double t, const double* x,
                                      const double* dx) {
  useStates(x);
  setCurrentTime(t);
  bqvrError* failure =
      numjac(&derivativeAtCurrentStates, this, model_.states(), dx, fac_.data(), work_.data(),
             model_.stateCount(), thresh_.data(), heldConstant_.data(), sizes_.nsets, jacobian);
  // A failed set's derivatives are 0 whatever its states, which may be no numbers: so is its block.
  const std::size_t* columnStarts = getJacobianColumnStarts();
  for (std::size_t s = 0; s < sizes_.nsets; ++s) {
    if (!model_.failureFlags()[s]) continue;
    // With nx = 2, set index 1 owns columns 2 and 3, so the values from columnStarts[2] up to
    // columnStarts[4] are cleared.
    std::fill(jacobian + columnStarts[s * sizes_.nx], jacobian + columnStarts[(s + 1) * sizes_.nx],
              0.0);
  }
  return failure;
}

// The four accessors must choose the same source, or counts and indices would not fit the values.
std::size_t qxSysODE::getJacobianElementCount() {
  return pattern_ ? pattern_->elementCount() : bqvrSysODE::getJacobianElementCount();
}

const std::size_t* qxSysODE::getJacobianRowIndices() {
  return pattern_ ? pattern_->rowIndices() : bqvrSysODE::getJacobianRowIndices();
}

const std::size_t* qxSysODE::getJacobianColumnStarts() {
  return pattern_ ? pattern_->columnStarts() : bqvrSysODE::getJacobianColumnStarts();
}

double* qxSysODE::getJacobianValues() {
  return pattern_ ? pattern_->values() : bqvrSysODE::getJacobianValues();
}

void qxSysODE::rethrowModelError() {
  // The exchange empties modelError_ before throwing, so a second call does nothing.
  if (modelError_) std::rethrow_exception(std::exchange(modelError_, nullptr));
}

}  // namespace odestepper
