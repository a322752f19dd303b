// The inputs of one simulation as odestepper reads them: the sizes that follow from the initial
// states, the parameter cell and the data, and the simulation options with their automatic
// values filled in. Every reader raises its own message (messages.h) and does not return then.
//
//   SimulationSizes sizes = SimulationSizes::of(inputs);  // checks the initial-state shape
//   ContinuousOptions options = ContinuousOptions::read(inputs.options, sizes, times);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model_call.h"
#include "odestepper/messages.h"
#include "quarix/array.h"
#include "ut_buffer.h"

namespace odestepper {

// Borrowed for the call, except options, which is the call's own duplicate: automatic values
// are written into it and never reach the caller.
struct SimulationInputs {
  const vqArray* initialStates;  // nx x 1 or nx x nsets double
  vqArray* options;              // structure or object
  const vqArray* data;           // m x (1 + nu) double, time in column 1
  const vqArray* parameters;     // np x nsets cell
  const vqArray* auxiliary;      // cell, passed whole to the model
};

// Raises kInvalidInitialStates or kInvalidData for initial states or data that are not real
// double arrays, data without rows or columns, and sample times that are not finite.
void checkNumericInputs(const SimulationInputs& inputs);

struct SimulationSizes {
  std::size_t nx = 0;                // states per set
  std::size_t np = 0;                // parameters per set
  std::size_t parameterColumns = 0;  // columns of the parameter cell
  std::size_t nsets = 1;             // parameter sets
  std::size_t initialStateColumns = 0;
  std::size_t m = 0;   // samples
  std::size_t nu = 0;  // inputs
  std::size_t stateCount() const { return nx * nsets; }
  // Column of the initial states that set s starts from.
  std::size_t initialStateColumnOf(std::size_t set) const {
    return initialStateColumns > 1 ? set : 0;
  }

  // Raises kInvalidStateSpecification when the initial states have several columns, but not one
  // per column of a non-empty parameter cell.
  static SimulationSizes of(const SimulationInputs& inputs);
  // The options kind first (optionsKindMessage unless a structure or object), then of().
  static SimulationSizes checked(const SimulationInputs& inputs, const Message& optionsKindMessage);
};

enum class InterSample { kZeroOrderHold, kFirstOrderHold };

// Raises message unless options is a structure or object.
void requireOptionsStructure(const vqArray* options, const Message& message);

// "ode1" ... "ode5", without regard to case.
bool isFixedStepSolverName(const char* name);
// "FixedStepDiscrete", without regard to case.
bool isDiscreteSolverName(const char* name);

// Reads FixedStep (raising kFixedStepNotFound when absent). The automatic value, the mean sample
// interval, is written back into options as a 1 x 1 double.
double readFixedStep(vqArray* options, const double* times, std::size_t m);

// Vectorized: absent or false is the per-set form, true the all-sets form; anything but a real
// logical or numeric scalar raises kInvalidVectorized.
ModelForm readModelForm(const vqArray* options);

// The options of a continuous model, read in their fixed order, each raising its own message.
struct ContinuousOptions {
  double minStep = 0;
  double maxStep = 0;
  InterSample interSample = InterSample::kZeroOrderHold;
  std::string solver;
  bool isFixedStep = false;  // ode1 ... ode5
  double step = 0;           // FixedStep of a fixed-step solver, else InitialStep
  double relTol = 0;
  std::int32_t maxOrder = 5;
  UtBuffer<double> absTol;  // nx * nsets values, or one when nx is 0
  ModelForm form = ModelForm::kPerSet;

  static ContinuousOptions read(vqArray* options, const SimulationSizes& sizes,
                                const double* times);
};

// InterSample: absent means zero-order hold; otherwise "zoh" or "foh" without regard to case,
// else kInvalidInterSample. Non-ASCII text is a host text-conversion error.
InterSample readInterSample(const vqArray* value);

}  // namespace odestepper
