// The continuous-time system odestepper hands to the host solver package: every parameter set of
// the user's model stacked into one state vector (StackedModel), with the times, tolerances and
// Jacobian pattern the solvers ask for, and the loop state (output index, input index, stop time)
// that the simulation loops drive.
//
//   qxSysODE system("mymodel", inputs);  // reads the options, binds the model, initial calls
//   auto solver = bqvrSolverPkg::createSolver(name, &system, nullptr);
//
// The sets are independent, so the system reports one block per set: solvers control each set's
// error and factor each set's Jacobian on its own. Borrows the inputs for its life; owns the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "quarix/solver/system.h"
#include "simulation_inputs.h"
#include "stacked_model.h"

namespace odestepper {

class qxSysODE : public bqvrSysODE {
 public:
  // Raises, in order, kInvalidOptionsData, kInvalidStateSpecification and the options' messages;
  // then the model's errors from the initial calls.
  qxSysODE(const char* modelName, const SimulationInputs& inputs);

  std::size_t getNumStates() const override { return model_.stateCount(); }
  double* getStates() override { return model_.states(); }
  void setCurrentTime(double t) override { currentTime_ = t; }
  double getCurrentTime() const override { return currentTime_; }
  double getStopTime() const override { return stopTime_; }
  const double* getAbsTol() const override { return options_.absTol.data(); }
  std::size_t getBlockSize() const override {
    return model_.sizes().nx > 0 ? model_.sizes().nx : 1;
  }

  // After a pending interrupt the derivative is zero and the model is not called. A model error
  // becomes a derivative-failure diagnostic here (it must not cross the solver) and is raised
  // again by rethrowModelError().
  bqvrError* evaluateDerivatives(double* dx, double t, const double* x) override;
  bqvrError* evaluateJacobian(double* jacobian, double t, const double* x,
                              const double* dx) override;
  std::size_t getJacobianElementCount() override;
  const std::size_t* getJacobianRowIndices() override;
  const std::size_t* getJacobianColumnStarts() override;
  double* getJacobianValues() override;

  // Makes the model's outputs those of the current time and states (StackedModel::outputsAt).
  void evaluateOutputsNow() { model_.outputsAt(currentTime_, inputIndex); }

  // Raises the model error caught during the last solver step, if there was one.
  void rethrowModelError();

  const ContinuousOptions& options() const { return options_; }
  const StackedModel& model() const { return model_; }
  const double* times() const { return model_.times(); }
  std::size_t sampleCount() const { return model_.sizes().m; }
  void setStopTime(double t) { stopTime_ = t; }
  // Next output row to record.
  std::size_t outputIndex = 0;
  // Input sample that the inputs are held or interpolated from.
  std::size_t inputIndex = 0;

 private:
  static bqvrError* derivativeAtCurrentStates(bqvrSysODE* system, double* out);
  void useStates(const double* x);
  bqvrError* modelFailed();

  SimulationSizes sizes_;
  ContinuousOptions options_;
  StackedModel model_;
  double currentTime_;
  double stopTime_;
  // Finite-difference work (numjac): relative increments, magnitude thresholds, scratch, and the
  // states held constant (none).
  UtBuffer<double> fac_;
  UtBuffer<double> thresh_;
  UtBuffer<double> work_;
  UtBuffer<std::uint8_t> heldConstant_;
  std::optional<JacobianPattern> pattern_;  // when the solver is implicit
  std::exception_ptr modelError_;
};

}  // namespace odestepper
