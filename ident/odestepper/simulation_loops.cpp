#include "simulation_loops.h"

#include <cmath>
#include <new>
#include <utility>

#include "quarix/solver/package.h"

namespace odestepper {
namespace {

// A time within this of a sample time has reached it (recording and the input index alike).
constexpr double kSampleTimeSlack = 1e-9;

vqArray* requireCreated(vqArray* value) {
  if (value == nullptr) throw bqvrException(bqvrErrorMemoryAllocationFailure);
  return value;
}

bool isAccepted(bqvrError* diagnostic) {
  const bqvrErrorPtr owned(diagnostic);
  return owned == nullptr;
}

// Stops at the first setting the solver refuses; it keeps its own values for the rest.
void applySettings(bqvrDynEqnSolver* solver, const ContinuousOptions& options) {
  using Pkg = bqvrSolverPkg;
  if (!isAccepted(Pkg::setSolverParam("FixedStepSize", options.step, solver))) return;
  if (!isAccepted(Pkg::setSolverParam("InitialStepSize", options.step, solver))) return;
  if (!isAccepted(Pkg::setSolverParam("MinStepSize", options.minStep, solver))) return;
  if (!isAccepted(Pkg::setSolverParam("MaxStepSize", options.maxStep, solver))) return;
  if (!isAccepted(Pkg::setSolverParam("RelTol", options.relTol, solver))) return;
  if (!isAccepted(Pkg::setSolverParam("MaxOrder", options.maxOrder, solver))) return;
  isAccepted(Pkg::setSolverParam("Refine", std::int32_t{1}, solver));
}

// Steps until the system reaches its stop time, or an interrupt is pending. A failed step raises
// the model's own error when the model failed, else kStateUpdateFailed with the time the system
// reached.
void advanceToStopTime(SolverHandle& handle, bool& restart) {
  qxSysODE& system = *handle.system;
  while (system.getStopTime() > system.getCurrentTime() && !utIsInterruptPending()) {
    bqvrErrorPtr failure(handle.solver->step(restart));
    restart = false;
    if (failure) {
      const double time = system.getCurrentTime();
      failure.reset();
      system.rethrowModelError();
      raise(messages::kStateUpdateFailed, time);
    }
  }
}

// The row's outputs come from an evaluation at its own time and states: the solver's latest one
// may have been at a trial stage or at the start of its last step.
void recordRow(SimulationRecord& record, qxSysODE& system) {
  system.evaluateOutputsNow();
  record.recordStates(system.outputIndex, system.getStates());
  record.recordOutputs(system.outputIndex, system.model().outputs());
  ++system.outputIndex;
}

void advanceInputIndex(qxSysODE& system) {
  const std::size_t next = system.inputIndex + 1;
  if (next < system.sampleCount() &&
      system.getCurrentTime() >= system.times()[next] - kSampleTimeSlack) {
    system.inputIndex = next;
  }
}

}  // namespace

SimulationRecord::SimulationRecord(std::size_t m, const StackedModel& model) : m_(m) {
  try {
    outputs_ =
        requireCreated(vqCreateDoubleMatrix(m, model.outputCount() * model.sizes().nsets, vqREAL));
    states_ = requireCreated(vqCreateDoubleMatrix(m, model.stateCount(), vqREAL));
    failed_ = requireCreated(vqCreateLogicalMatrix(model.sizes().nsets, 1));
  } catch (...) {
    vqDestroyArray(outputs_);
    vqDestroyArray(states_);
    throw;
  }
}

SimulationRecord::~SimulationRecord() {
  vqDestroyArray(outputs_);
  vqDestroyArray(states_);
  vqDestroyArray(failed_);
}

vqArray* SimulationRecord::take(vqArray*& value) { return std::exchange(value, nullptr); }

void SimulationRecord::recordStates(std::size_t row, const double* states) {
  double* x = vqGetPr(states_);
  const std::size_t columns = vqGetN(states_);
  for (std::size_t j = 0; j < columns; ++j) x[j * m_ + row] = states[j];
}

void SimulationRecord::recordOutputs(std::size_t row, const double* outputs) {
  double* y = vqGetPr(outputs_);
  const std::size_t columns = vqGetN(outputs_);
  for (std::size_t j = 0; j < columns; ++j) y[j * m_ + row] = outputs[j];
}

void SimulationRecord::recordFailureFlags(const std::uint8_t* flags) {
  vqLogical* failed = vqGetLogicals(failed_);
  for (std::size_t s = 0; s < vqGetM(failed_); ++s) failed[s] = flags[s] != 0;
}

SolverHandle SolverHandle::create(const char* modelName, const SimulationInputs& inputs) {
  SolverHandle handle;
  handle.system.reset(new (std::nothrow) qxSysODE(modelName, inputs));
  if (!handle.system) throw bqvrException(bqvrErrorMemoryAllocationFailure);
  handle.solver =
      bqvrSolverPkg::createSolver(handle.system->options().solver, handle.system.get(), nullptr);
  if (!handle.solver) {
    raise(messages::kSolverCreationFailed, handle.system->options().solver.c_str());
  }
  applySettings(handle.solver.get(), handle.system->options());
  return handle;
}

void runFixedStepLoop(SolverHandle& handle, double h, SimulationRecord& record) {
  qxSysODE& system = *handle.system;
  const double* t = system.times();
  const std::size_t m = system.sampleCount();
  bool restart = true;
  if (!(t[m - 1] > system.getCurrentTime())) return;
  if (!(h > 0) || !std::isfinite(h)) raise(messages::kInvalidFixedStep);
  // Grid time j is t(0) + j h, a product: a running sum drifts off the sample times.
  for (double j = 1;; ++j) {
    if (utIsInterruptPending()) return;
    advanceToStopTime(handle, restart);
    if (utIsInterruptPending()) return;  // the step ended without the model: nothing to record
    if (system.outputIndex < m &&
        system.getCurrentTime() >= t[system.outputIndex] - kSampleTimeSlack) {
      recordRow(record, system);
      advanceInputIndex(system);
      restart = true;
    }
    const double next = t[0] + j * h;
    if (next > t[m - 1] + kSampleTimeSlack) return;
    if (!(next > system.getCurrentTime())) raise(messages::kInvalidFixedStep);
    system.setStopTime(next);
  }
}

void runVariableStepLoop(SolverHandle& handle, SimulationRecord& record) {
  qxSysODE& system = *handle.system;
  const double* t = system.times();
  const std::size_t m = system.sampleCount();
  bool restart = true;
  if (!(t[m - 1] > system.getCurrentTime())) return;
  do {
    if (utIsInterruptPending()) return;
    advanceToStopTime(handle, restart);
    if (utIsInterruptPending()) return;  // the step ended without the model: nothing to record
    recordRow(record, system);
    advanceInputIndex(system);
    restart = true;
    if (system.outputIndex >= m) return;
    system.setStopTime(t[system.outputIndex]);
  } while (t[m - 1] > system.getCurrentTime());
}

void runDiscreteLoop(DiscreteSim& sim, SimulationRecord& record) {
  StackedModel& model = sim.model();
  for (std::size_t i = 0; i < sim.sampleCount(); ++i) {
    if (utIsInterruptPending()) return;
    record.recordStates(i, model.states());
    sim.update(sim.times()[i], i);
    record.recordOutputs(i, model.outputs());
  }
}

}  // namespace odestepper
