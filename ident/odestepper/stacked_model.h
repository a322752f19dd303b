// All parameter sets of the user's model as one system: the stacked state vector (set s at
// elements s*nx ... s*nx + nx - 1), the outputs per set, and the per-set failure flags. Evaluates
// the model for every set, the way a continuous system's derivative or a discrete system's update
// needs it: once per set, or once for all sets (ModelForm::kAllSets, option Vectorized). Shared by
// qxSysODE and DiscreteSim.
//
//   StackedModel model(name, inputs, sizes, InterSample::kZeroOrderHold, ModelForm::kPerSet);
//   model.derivatives(t, k, dx);
//   model.outputsAt(t, k);  // outputs() now belong to t and states()
//
// Owns the model binding, its call values and all buffers; borrows the inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input_hold.h"
#include "model_call.h"
#include "simulation_inputs.h"
#include "ut_buffer.h"

namespace odestepper {

class StackedModel {
 public:
  // Binds the model, builds the state vector from the initial states, and calls the model at
  // t(0) with input sample 0: once for set 0 to learn the output count, then once per set for
  // its outputs. Raises the model's errors and kInvalidModelResult.
  StackedModel(const char* modelName, const SimulationInputs& inputs, const SimulationSizes& sizes,
               InterSample mode, ModelForm form);

  const SimulationSizes& sizes() const { return sizes_; }
  double* states() { return states_.data(); }
  std::size_t stateCount() const { return states_.size(); }
  // ny outputs per set, set s at s*ny ... s*ny + ny - 1: those of the latest evaluation, which
  // a solver may have made at a trial time or state; outputsAt() makes them the current ones.
  const double* outputs() const { return outputs_.data(); }
  std::size_t outputCount() const { return outputCount_; }
  const std::uint8_t* failureFlags() const { return failed_.data(); }
  bool isCompiled() const { return binding_.isCompiled(); }
  const double* times() const { return times_; }

  // dx/dt of every set at time t from the state vector, holding inputs from sample k. A set whose
  // states, derivatives or outputs are not finite is marked failed; failed sets get zeros.
  void derivatives(double t, std::size_t k, double* dx);
  // The same without finiteness checks, output copies or zero-order look-ahead (for
  // finite-difference Jacobians).
  void derivativesForJacobian(double t, std::size_t k, double* dx);
  // Makes outputs() those of time t and the current states, holding inputs from sample k: one
  // more evaluation unless the latest one was made there. Sets are flagged as by derivatives().
  void outputsAt(double t, std::size_t k);
  // One discrete step of every set that has not failed: next states and outputs at time t from
  // input sample k (no interpolation).
  void discreteUpdate(double t, std::size_t k);

 private:
  // Evaluates every set from the state vector, with time and inputs already in the call: dx
  // (n values; zero for failed sets) and the outputs of the sets that stay finite.
  void evaluate(double* dx);
  // The same, one model call per set: the commonest road, in one pass over the sets.
  void evaluatePerSet(double* dx);
  // Set s from states x (nx values) into dx: whether its states, derivatives and outputs were
  // finite (its outputs are copied only then).
  bool evaluateSet(std::size_t s, const double* x, double* dx);
  // Calls the model for the sets that have not failed (once per set, or once for all of them,
  // unless that call's results are already there) and hands each to read(s) while its result is
  // there.
  template <class Read>
  void forEachSetResult(Read read);
  void zeroFailedSets(double* dx) const;
  // Calls the model for set s with states x (nx values).
  void callSet(std::size_t s, const double* x);
  // One call for all sets, from the state vector; whether all states were finite.
  bool callAllSets();
  void markFailed(std::size_t s) {
    failed_[s] = 1;
    anyFailed_ = true;
  }
  // In the all-sets form, with the call's results there: when no set has failed and every result
  // is finite, copies all derivatives and outputs, releases the results and returns true.
  bool readAllSetsAtOnce(double* dx);
  void copyOutputs(std::size_t s);
  // Set s's part of the latest result.
  const double* stateResultOf(std::size_t s) const;
  const double* outputResultOf(std::size_t s) const;
  // Where the outputs were last evaluated: that time and a copy of those states.
  void rememberEvaluation(double t);
  bool wasEvaluatedAt(double t) const;

  SimulationSizes sizes_;
  const double* times_;
  InputHold hold_;
  ModelBinding binding_;
  ModelCall call_;
  UtBuffer<double> states_;
  std::size_t outputCount_ = 0;
  UtBuffer<double> outputs_;
  UtBuffer<std::uint8_t> failed_;
  bool anyFailed_ = false;
  double evaluatedTime_ = 0;
  UtBuffer<double> evaluatedStates_;  // per-set form only
  UtBuffer<double> scratch_;          // derivatives nobody asked for
};

}  // namespace odestepper
