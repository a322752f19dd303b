// odestepper: simulates a user's ODE model, compiled or interpreted, over a time grid with
// measured inputs, for one or several parameter sets at once.
//
//   [Y, X, failed] = odestepper(model, X0, options, [t U], parameters, aux)
//
// The model is called once per set, [dx, y] = model(t, x, u, p1, ..., pnp, aux), or, with the
// option field Vectorized true, once for all sets: [dX, Y] = model(t, X, u, P, aux) with X
// nx x nsets, P np x nsets (a double matrix of scalar parameters, else the parameter cell), dX
// nx x nsets and Y ny x nsets (model_call.h).
//
// The gateway checks the call, duplicates the options (automatic values are filled into the
// duplicate only), picks the loop for the solver name and hands the outputs over.
#include <memory>

#include "discrete_sim.h"
#include "odestepper/messages.h"
#include "odestepper/option_fields.h"
#include "simulation_loops.h"

namespace odestepper {
namespace {

// Text from vqArrayToString, released with vqFree.
struct HostStringFree {
  void operator()(char* text) const { vqFree(text); }
};
using HostString = std::unique_ptr<char, HostStringFree>;

// The call's own copy of the options, destroyed with it.
struct ValueDestroyer {
  void operator()(vqArray* value) const { vqDestroyArray(value); }
};
using OwnedValue = std::unique_ptr<vqArray, ValueDestroyer>;

void handOver(int nlhs, vqArray* plhs[], SimulationRecord& record) {
  plhs[0] = record.takeOutputs();
  if (nlhs >= 2) plhs[1] = record.takeStates();
  if (nlhs >= 3) plhs[2] = record.takeFailureFlags();
}

void simulateDiscrete(const char* model, const SimulationInputs& inputs, int nlhs,
                      vqArray* plhs[]) {
  DiscreteSim sim(model, inputs);
  SimulationRecord record(sim.sampleCount(), sim.model());
  runDiscreteLoop(sim, record);
  record.recordFailureFlags(sim.model().failureFlags());
  handOver(nlhs, plhs, record);
}

void simulateContinuous(const char* model, const SimulationInputs& inputs, int nlhs,
                        vqArray* plhs[]) {
  SolverHandle handle = SolverHandle::create(model, inputs);
  const qxSysODE& system = *handle.system;
  SimulationRecord record(system.sampleCount(), system.model());
  if (system.options().isFixedStep) {
    runFixedStepLoop(handle, system.options().step, record);
  } else {
    runVariableStepLoop(handle, record);
  }
  record.recordFailureFlags(system.model().failureFlags());
  handOver(nlhs, plhs, record);
}

void simulate(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  if (nrhs < 6) raise(messages::kTooFewInputs);
  if (nlhs > 3) raise(messages::kTooManyOutputs);
  const HostString model(vqArrayToString(prhs[0]));
  if (!model) raise(messages::kInvalidModelName);
  const OwnedValue options(vqDuplicateArray(prhs[2]));
  if (!options) throw bqvrException(bqvrErrorMemoryAllocationFailure);
  const SimulationInputs inputs{prhs[1], options.get(), prhs[3], prhs[4], prhs[5]};
  if (!vqIsCell(inputs.parameters)) raise(messages::kWrongParameterFormat);
  if (!vqIsCell(inputs.auxiliary)) raise(messages::kWrongAuxParFormat);
  checkNumericInputs(inputs);
  const HostString solver(vqArrayToString(
      vqGetField(options.get(), std::size_t{0}, optionField(Option::kSolver).name)));
  if (!solver) raise(messages::kInvalidOptions);
  if (isDiscreteSolverName(solver.get())) {
    simulateDiscrete(model.get(), inputs, nlhs, plhs);
  } else {
    simulateContinuous(model.get(), inputs, nlhs, plhs);
  }
}

}  // namespace
}  // namespace odestepper

QX_MODULE_ENTRY void vokFunction(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  try {
    odestepper::simulate(nlhs, plhs, nrhs, prhs);
  } catch (const bqvrException& failure) {
    if (failure.kind() != bqvrErrorMemoryAllocationFailure) throw;
    odestepper::raise(odestepper::messages::kOutOfMemory);
  }
}
