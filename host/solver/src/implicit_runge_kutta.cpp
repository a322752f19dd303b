#include "internal/implicit_runge_kutta.h"

#include <algorithm>
#include <cmath>

namespace quarix::solver::detail {

const ImplicitTableau& trapezoidalTableau() {
  // Refreshing the Jacobian on slow contraction does not pay here: the rule leaves stiff
  // components undamped, and the changed iterates only change which of them ring.
  static const ImplicitTableau tableau{2, 0.5, {0, 0, 0.5, 0.5}, {0, 1}, {}, 2, true, 0};
  return tableau;
}

const ImplicitTableau& trBdf2Tableau() {
  // Hosea and Shampine (1996): a trapezoidal stage to t + gamma*h, then BDF2; gamma = 2 - sqrt(2)
  // makes it L-stable. The error estimate compares with their third-order companion weights.
  static const ImplicitTableau tableau = [] {
    const double g = 2 - std::sqrt(2.0), d = g / 2, w = std::sqrt(2.0) / 4;
    return ImplicitTableau{3,
                           d,
                           {0, 0, 0, d, d, 0, w, w, d},
                           {0, g, 1},
                           {w - (1 - w) / 3, w - (3 * w + 1) / 3, d - d / 3},
                           2,
                           false,
                           0.03};
  }();
  return tableau;
}

ImplicitRungeKuttaSolver::ImplicitRungeKuttaSolver(bqvrSysODE& system,
                                                   const ImplicitTableau& tableau)
    : OneStepSolver(system),
      tableau_(tableau),
      jacobian_(n_, blockSize_),
      lu_(jacobian_),
      stages_(tableau.stages, std::vector<double>(n_)),
      y_(n_),
      z_(n_),
      psi_(n_),
      delta_(n_),
      residual_(n_),
      error_(n_),
      previousF_(n_) {}

bqvrError* ImplicitRungeKuttaSolver::attempt(double t, double h, Newton& outcome) {
  constexpr int kMaxIterations = 5;
  const ErrorNorm norm = errorNorm();
  const int s = tableau_.stages;
  const double gh = tableau_.gamma * h;
  outcome = Newton::NotConverged;
  if (gh != factoredGammaH_) {
    if (!lu_.factor(gh, statistics_)) return nullptr;
    factoredGammaH_ = gh;
  }
  slowestRate_ = 0;
  for (int i = 1; i < s; ++i) {
    // z = psi + h*gamma*f(z), psi from the stages before.
    std::copy(y_.begin(), y_.end(), psi_.begin());
    for (int j = 0; j < i; ++j) {
      const double a = tableau_.a[i * s + j];
      for (std::size_t e = 0; e < n_; ++e) psi_[e] += h * a * stages_[j][e];
    }
    // Predict by one Newton step from the stage before, with its known slope: z_ holds that
    // stage (y for the first).
    if (i == 1) std::copy(y_.begin(), y_.end(), z_.begin());
    for (std::size_t e = 0; e < n_; ++e) delta_[e] = psi_[e] + gh * stages_[i - 1][e] - z_[e];
    lu_.solve(delta_.data());
    for (std::size_t e = 0; e < n_; ++e) z_[e] += delta_[e];
    const double ti = t + tableau_.c[i] * h;
    bool converged = false;
    double previousNorm = 0;
    for (int iteration = 0; iteration < kMaxIterations && !converged; ++iteration) {
      if (bqvrError* failure = derivative(ti, z_.data(), residual_.data())) return failure;
      for (std::size_t e = 0; e < n_; ++e) delta_[e] = psi_[e] + gh * residual_[e] - z_[e];
      lu_.solve(delta_.data());
      for (std::size_t e = 0; e < n_; ++e) z_[e] += delta_[e];
      const double size = norm(delta_.data(), y_.data(), z_.data());
      if (!std::isfinite(size)) return nullptr;
      const double rate = iteration > 0 ? size / previousNorm : 0;
      if (rate > 0.9) return nullptr;
      // Converged when the remaining iteration error is well below the tolerance.
      converged = size <= 1e-2 || (iteration > 0 && rate / (1 - rate) * size <= 0.03);
      previousNorm = size;
      slowestRate_ = std::max(slowestRate_, rate);
    }
    if (!converged) return nullptr;
    if (i == s - 1 && tableau_.trapezoidalHistory) {
      // The trapezoidal rule does not damp stiff components, and its estimate differences slopes:
      // the slope must be the new solution's own, evaluated.
      if (bqvrError* failure = derivative(ti, z_.data(), stages_[i].data())) return failure;
    } else {
      // The slope consistent with the solved stage, f(z) = (z - psi) / (h*gamma); an accepted
      // step's end gets its own, evaluated at the corrected solution (see step).
      for (std::size_t e = 0; e < n_; ++e) stages_[i][e] = (z_[e] - psi_[e]) / gh;
    }
  }
  outcome = Newton::Converged;
  return nullptr;
}

void ImplicitRungeKuttaSolver::estimateError(double h) {
  const int s = tableau_.stages;
  if (!tableau_.trapezoidalHistory) {
    std::fill(error_.begin(), error_.end(), 0.0);
    for (int j = 0; j < s; ++j) {
      for (std::size_t e = 0; e < n_; ++e) error_[e] += h * tableau_.bError[j] * stages_[j][e];
    }
  } else if (previousStep_ > 0) {
    // y''' ~ 2 (f[t+h, t] - f[t, t-hp]) / (h + hp); the error is h^3 / 12 y'''.
    const double hp = previousStep_;
    for (std::size_t e = 0; e < n_; ++e) {
      const double ddd =
          2 * ((stages_[1][e] - stages_[0][e]) / h - (stages_[0][e] - previousF_[e]) / hp) /
          (h + hp);
      error_[e] = h * h * h / 12 * ddd;
    }
  } else {
    // First step: h/2 (f(t+h) - f(t)) bounds the trapezoidal error from above.
    for (std::size_t e = 0; e < n_; ++e) error_[e] = 0.5 * h * (stages_[1][e] - stages_[0][e]);
  }
  // Filtered so that stiff components, which the formula damps, do not force small steps.
  lu_.solve(error_.data());
}

bqvrError* ImplicitRungeKuttaSolver::step(bool restart) {
  const double t = system_.getCurrentTime();
  if (!(system_.getStopTime() > t)) return nullptr;
  const bool continues = continuesFromLastStep(restart);
  std::copy(system_.getStates(), system_.getStates() + n_, y_.begin());
  if (!(continues && firstStageValid_)) {
    if (bqvrError* failure = derivative(t, y_.data(), stages_[0].data())) {
      return failStep(failure, t, y_.data());
    }
    previousStep_ = 0;
    haveJacobian_ = false;
  }
  firstStageValid_ = false;
  jacobianCurrent_ = false;
  double h = 0;
  if (bqvrError* failure =
          firstTrialStep(t, continues, y_.data(), stages_[0].data(), tableau_.errorOrder, h)) {
    return failStep(failure, t, y_.data());
  }
  const ErrorNorm norm = errorNorm();
  const auto tryStep = [&](double used, double, double& h, bool& rejected) {
    if (!haveJacobian_) {
      if (bqvrError* failure = jacobian(t, y_.data(), stages_[0].data(), jacobian_)) {
        return Attempt{failure};
      }
      haveJacobian_ = jacobianCurrent_ = true;
      factoredGammaH_ = 0;
    }
    Newton outcome;
    if (bqvrError* failure = attempt(t, used, outcome)) return Attempt{failure};
    if (outcome == Newton::NotConverged) {
      ++statistics_.rejectedSteps;
      // A fresh Jacobian first; then a shorter step.
      if (!jacobianCurrent_) {
        haveJacobian_ = false;
      } else {
        h = used * 0.25;
        rejected = true;
      }
      return Attempt{nullptr, true};
    }
    estimateError(used);
    return Attempt{nullptr, false, norm(error_.data(), y_.data(), z_.data())};
  };
  const auto finish = [&](double used, double tNew) -> bqvrError* {
    const bool extrapolate = !tableau_.bError.empty() || previousStep_ > 0;
    previousStep_ = used;
    previousF_.swap(stages_[0]);
    if (extrapolate) {
      // Go on from the solution corrected by the error estimate (the third-order companion's
      // for TR-BDF2, h^3/12 y''' for the trapezoidal rule), the correction filtered once more
      // so that it vanishes as h*J grows (TR-BDF2 stays L-stable). Left uncorrected, the
      // second-order solution's global error piles up to many times the tolerance.
      lu_.solve(error_.data());
      for (std::size_t e = 0; e < n_; ++e) z_[e] -= error_[e];
      if (bqvrError* failure = derivative(tNew, z_.data(), stages_[0].data())) {
        previousF_.swap(stages_[0]);
        return failure;
      }
    } else {
      // Only the trapezoidal rule's first step, whose last slope is evaluated, gets here.
      std::swap(stages_[0], stages_.back());
    }
    if (tableau_.jacobianRefreshRate > 0 && slowestRate_ > tableau_.jacobianRefreshRate) {
      haveJacobian_ = false;
    }
    acceptStep(tNew, y_.data(), z_.data());
    firstStageValid_ = true;
    return nullptr;
  };
  return adaptiveStep(t, y_.data(), h, tableau_.errorOrder, tryStep, finish);
}

}  // namespace quarix::solver::detail
