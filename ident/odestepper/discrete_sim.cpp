#include "discrete_sim.h"

namespace odestepper {

SimulationSizes DiscreteSim::checkedOptions(const SimulationInputs& inputs) {
  SimulationSizes sizes = SimulationSizes::checked(inputs, messages::kInvalidOptions);
  readFixedStep(inputs.options, vqGetPr(inputs.data), sizes.m);  // must be there; not used
  return sizes;
}

DiscreteSim::DiscreteSim(const char* modelName, const SimulationInputs& inputs)
    : model_(modelName, inputs, checkedOptions(inputs), InterSample::kZeroOrderHold,
             readModelForm(inputs.options)) {}

void DiscreteSim::update(double t, std::size_t k) {
  if (utIsInterruptPending()) return;
  model_.discreteUpdate(t, k);
}

}  // namespace odestepper
