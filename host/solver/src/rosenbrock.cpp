#include "internal/rosenbrock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarix::solver::detail {

RosenbrockSolver::RosenbrockSolver(bqvrSysODE& system)
    : OneStepSolver(system),
      jacobian_(n_, blockSize_),
      lu_(jacobian_),
      y_(n_),
      f0_(n_),
      f1_(n_),
      f2_(n_),
      k1_(n_),
      k2_(n_),
      k3_(n_),
      dfdt_(n_),
      work_(n_),
      yNew_(n_) {}

bqvrError* RosenbrockSolver::step(bool restart) {
  const double t = system_.getCurrentTime();
  if (!(system_.getStopTime() > t)) return nullptr;
  const bool continues = continuesFromLastStep(restart);
  std::copy(system_.getStates(), system_.getStates() + n_, y_.begin());
  if (!(continues && firstDerivativeValid_)) {
    if (bqvrError* failure = derivative(t, y_.data(), f0_.data()))
      return failStep(failure, t, y_.data());
  }
  firstDerivativeValid_ = false;
  double h = 0;
  if (bqvrError* failure = firstTrialStep(t, continues, y_.data(), f0_.data(), 2, h)) {
    return failStep(failure, t, y_.data());
  }

  // The Jacobian and df/dt at the start of the step serve every attempt from it.
  if (bqvrError* failure = jacobian(t, y_.data(), f0_.data(), jacobian_)) {
    return failStep(failure, t, y_.data());
  }
  const double dt = std::sqrt(std::numeric_limits<double>::epsilon()) * std::max(std::fabs(t), 1.0);
  if (bqvrError* failure = derivative(t + dt, y_.data(), dfdt_.data())) {
    return failStep(failure, t, y_.data());
  }
  for (std::size_t i = 0; i < n_; ++i) dfdt_[i] = (dfdt_[i] - f0_[i]) / dt;

  const double d = 1.0 / (2.0 + std::sqrt(2.0)), e32 = 6.0 + std::sqrt(2.0);
  const ErrorNorm norm = errorNorm();
  const auto tryStep = [&](double used, double tNew, double& h, bool& rejected) {
    if (!lu_.factor(d * used, statistics_)) {
      ++statistics_.rejectedSteps;
      rejected = true;
      h = used * 0.5;
      return Attempt{nullptr, true};
    }
    for (std::size_t i = 0; i < n_; ++i) k1_[i] = f0_[i] + used * d * dfdt_[i];
    lu_.solve(k1_.data());
    for (std::size_t i = 0; i < n_; ++i) work_[i] = y_[i] + 0.5 * used * k1_[i];
    if (bqvrError* failure = derivative(t + 0.5 * used, work_.data(), f1_.data())) {
      return Attempt{failure};
    }
    for (std::size_t i = 0; i < n_; ++i) k2_[i] = f1_[i] - k1_[i];
    lu_.solve(k2_.data());
    for (std::size_t i = 0; i < n_; ++i) {
      k2_[i] += k1_[i];
      yNew_[i] = y_[i] + used * k2_[i];
    }
    if (bqvrError* failure = derivative(tNew, yNew_.data(), f2_.data())) return Attempt{failure};
    for (std::size_t i = 0; i < n_; ++i) {
      k3_[i] = f2_[i] - e32 * (k2_[i] - f1_[i]) - 2.0 * (k1_[i] - f0_[i]) + used * d * dfdt_[i];
    }
    lu_.solve(k3_.data());
    for (std::size_t i = 0; i < n_; ++i) work_[i] = used / 6.0 * (k1_[i] - 2.0 * k2_[i] + k3_[i]);
    // The estimate measures the second-order solution, and the step goes on from the third-order
    // one, whose error is well below it: allowing the estimate twice the tolerance still leaves
    // the global error near the tolerance, in fewer steps.
    return Attempt{nullptr, false, 0.5 * norm(work_.data(), y_.data(), yNew_.data())};
  };
  const auto finish = [&](double, double tNew) -> bqvrError* {
    // Go on from the third-order solution, its correction filtered through the factors: the
    // second-order one's global error piles up to many times the tolerance, and the filter keeps
    // the step L-stable (the correction vanishes as h*J grows).
    lu_.solve(work_.data());
    for (std::size_t i = 0; i < n_; ++i) yNew_[i] += work_[i];
    if (bqvrError* failure = derivative(tNew, yNew_.data(), f0_.data())) return failure;
    acceptStep(tNew, y_.data(), yNew_.data());
    firstDerivativeValid_ = true;
    return nullptr;
  };
  return adaptiveStep(t, y_.data(), h, 2, tryStep, finish);
}

}  // namespace quarix::solver::detail
