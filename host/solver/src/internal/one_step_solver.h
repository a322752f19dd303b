// Integrator layer: what the package's own solvers share. It evaluates the system (counting, and
// turning a failed evaluation into a diagnostic with the time), measures errors, keeps steps inside
// the step-size limits and the stop time, and tells a continued run from a restart.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "internal/block_lu.h"
#include "internal/error_norm.h"
#include "quarix/solver/solver.h"
#include "quarix/solver/system.h"

namespace quarix::solver::detail {

class OneStepSolver : public bqvrDynEqnSolver {
 protected:
  explicit OneStepSolver(bqvrSysODE& system);

  // dx = f(t, x); null or a derivative-failure diagnostic naming t.
  bqvrError* derivative(double t, const double* x, double* dx);
  // The diagonal blocks of the Jacobian at (t, x), where f = f(t, x); frozen blocks are zero.
  bqvrError* jacobian(double t, const double* x, const double* f, BlockDiagonalMatrix& blocks);

  // True when the system holds exactly the time and states the last step left, bit for bit (so
  // cached derivatives and the step-size estimate still hold, and a failed set's frozen NaN is no
  // change); false on the first step and after changes.
  bool continuesFromLastStep(bool restart) const;
  // Records the system's time and states as the end of the last step.
  void rememberEndOfStep();

  ErrorNorm errorNorm() const;
  // The smallest step allowed at t: MinStepSize, and never below what t can resolve.
  double minimumStep(double t) const;
  // Not positive, below minimumStep(t), or not a number.
  bool tooSmall(double t, double h) const { return !(h > 0 && h >= minimumStep(t)); }
  // h limited by MaxStepSize and, when t + h would reach or nearly reach the stop time, shortened
  // to land on it exactly (reachesStop is then set).
  double limitStep(double t, double h, bool& reachesStop) const;
  // The step to try first: the last accepted step's proposal when the run continues from it, else
  // initialStep's.
  bqvrError* firstTrialStep(double t, bool continues, const double* y, const double* f0, int order,
                            double& h);
  bqvrError* underflow(double t, double h) const;
  // After an attempt with weighted error err was rejected and h proposed for the retry: why the
  // step cannot go on (the error is no number, or h fell below the smallest step), else null.
  bqvrError* cannotRetry(double t, double h, double err) const;
  // Writes the end of an accepted step from start into the system. A frozen block (a failed set's,
  // see isFrozenBlock) stays as it was: the step's arithmetic cannot mend it.
  void acceptStep(double t, const double* start, const double* end);
  // Puts the start of a failed step (t, y) back into the system, whose states the evaluations may
  // have changed, and returns failure.
  bqvrError* failStep(bqvrError* failure, double t, const double* y);
  // Judges an attempt of size `used` (h was asked for) by its weighted error err, for a method
  // whose error is O(h^(order + 1)). Accepted: proposedStep_ holds the next step's size. Rejected:
  // counted, and h holds the size to retry with.
  bool acceptsAttempt(double err, int order, double used, bool reachesStop, double& h,
                      bool& rejected);

  // What became of one attempt of an adaptive step.
  struct Attempt {
    bqvrError* failure = nullptr;  // an evaluation failed: the step fails
    bool retry = false;            // the method rejected the attempt itself and set h
    double err = 0;                // else the attempt's weighted error
  };
  // The adaptive step from (t, y) of a method whose error is O(h^(order + 1)), first trying h:
  // attempts of the size the step limits and the stop time allow, judged by acceptsAttempt, until
  // one is accepted and finish(used, tNew) ends the step (null, or a failed evaluation). Each
  // attempt is attempt(used, tNew, h, rejected); a retry sets h and rejected itself. A failure puts
  // (t, y) back into the system.
  template <class MakeAttempt, class Finish>
  bqvrError* adaptiveStep(double t, const double* y, double h, int order, MakeAttempt attempt,
                          Finish finish) {
    bool rejected = false;
    for (;;) {
      bool reachesStop = false;
      const double used = limitStep(t, h, reachesStop);
      if (tooSmall(t, used) && !reachesStop) return failStep(underflow(t, used), t, y);
      const double tNew = reachesStop ? system_.getStopTime() : t + used;
      const Attempt outcome = attempt(used, tNew, h, rejected);
      if (outcome.failure != nullptr) return failStep(outcome.failure, t, y);
      if (outcome.retry) continue;
      if (acceptsAttempt(outcome.err, order, used, reachesStop, h, rejected)) {
        bqvrError* failure = finish(used, tNew);
        return failure != nullptr ? failStep(failure, t, y) : nullptr;
      }
      if (bqvrError* failure = cannotRetry(t, h, outcome.err)) return failStep(failure, t, y);
    }
  }

  bqvrSysODE& system_;
  const std::size_t n_;
  const std::size_t blockSize_;
  // The step the last accepted one proposes; 0 when none does.
  double proposedStep_ = 0;

 private:
  // A first step for a method whose local error is O(h^(order + 1)), from f0 = f(t, y); uses
  // InitialStepSize when it is set, else one extra derivative evaluation.
  bqvrError* initialStep(double t, const double* y, const double* f0, int order, double& h);
  // The error of the last accepted step, for the step-size control; never below this.
  static constexpr double kSmallestRememberedError = 1e-4;
  double previousError_ = kSmallestRememberedError;
  double lastTime_ = 0;
  std::vector<double> lastStates_;
  bool hasLastStep_ = false;
  std::vector<double> scratch_;
};

std::string timeText(double t);

}  // namespace quarix::solver::detail
