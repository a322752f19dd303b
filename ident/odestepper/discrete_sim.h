// A discrete-time model for the "FixedStepDiscrete" solver: every parameter set of the user's
// model stacked as in qxSysODE, iterated once per sample without a solver. The model returns the
// next state and the outputs.
//
//   DiscreteSim sim("mymodel", inputs);  // checks the options, binds the model, initial calls
//   sim.update(t(k), k);
//
// Borrows the inputs for its life; owns the rest.
#pragma once

#include "simulation_inputs.h"
#include "stacked_model.h"

namespace odestepper {

class DiscreteSim {
 public:
  // Raises, in order, kInvalidOptions, kInvalidStateSpecification, kFixedStepNotFound and
  // kInvalidVectorized; then the model's errors from the initial calls.
  DiscreteSim(const char* modelName, const SimulationInputs& inputs);

  // One sample at time t from input sample k; does nothing while an interrupt is pending.
  void update(double t, std::size_t k);

  StackedModel& model() { return model_; }
  const double* times() const { return model_.times(); }
  std::size_t sampleCount() const { return model_.sizes().m; }

 private:
  static SimulationSizes checkedOptions(const SimulationInputs& inputs);
  StackedModel model_;
};

}  // namespace odestepper
