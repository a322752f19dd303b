#include "internal/runge_kutta.h"

#include <algorithm>
#include <cmath>

namespace quarix::solver::detail {

const ButcherTableau& eulerTableau() {
  static const ButcherTableau tableau{1, 1, {0}, {1}, {0}, {}, 0, false};
  return tableau;
}

const ButcherTableau& heunTableau() {
  static const ButcherTableau tableau{2, 2, {0, 0, 1, 0}, {0.5, 0.5}, {0, 1}, {}, 0, false};
  return tableau;
}

const ButcherTableau& bogackiShampineTableau() {
  // Bogacki and Shampine (1989): order 3 with an embedded order 2, first same as last.
  static const ButcherTableau tableau{
      4,
      3,
      {0, 0, 0, 0, 1.0 / 2, 0, 0, 0, 0, 3.0 / 4, 0, 0, 2.0 / 9, 1.0 / 3, 4.0 / 9, 0},
      {2.0 / 9, 1.0 / 3, 4.0 / 9, 0},
      {0, 1.0 / 2, 3.0 / 4, 1},
      {2.0 / 9 - 7.0 / 24, 1.0 / 3 - 1.0 / 4, 4.0 / 9 - 1.0 / 3, -1.0 / 8},
      2,
      true};
  return tableau;
}

const ButcherTableau& classicRungeKuttaTableau() {
  static const ButcherTableau tableau{4,
                                      4,
                                      {0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0},
                                      {1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6},
                                      {0, 0.5, 0.5, 1},
                                      {},
                                      0,
                                      false};
  return tableau;
}

const ButcherTableau& dormandPrinceTableau() {
  // Dormand and Prince (1980): order 5 with an embedded order 4, first same as last.
  static const ButcherTableau tableau{
      7,
      5,
      {0,
       0,
       0,
       0,
       0,
       0,
       0,  //
       1.0 / 5,
       0,
       0,
       0,
       0,
       0,
       0,  //
       3.0 / 40,
       9.0 / 40,
       0,
       0,
       0,
       0,
       0,  //
       44.0 / 45,
       -56.0 / 15,
       32.0 / 9,
       0,
       0,
       0,
       0,  //
       19372.0 / 6561,
       -25360.0 / 2187,
       64448.0 / 6561,
       -212.0 / 729,
       0,
       0,
       0,  //
       9017.0 / 3168,
       -355.0 / 33,
       46732.0 / 5247,
       49.0 / 176,
       -5103.0 / 18656,
       0,
       0,  //
       35.0 / 384,
       0,
       500.0 / 1113,
       125.0 / 192,
       -2187.0 / 6784,
       11.0 / 84,
       0},
      {35.0 / 384, 0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84, 0},
      {0, 1.0 / 5, 3.0 / 10, 4.0 / 5, 8.0 / 9, 1, 1},
      {35.0 / 384 - 5179.0 / 57600, 0, 500.0 / 1113 - 7571.0 / 16695, 125.0 / 192 - 393.0 / 640,
       -2187.0 / 6784 + 92097.0 / 339200, 11.0 / 84 - 187.0 / 2100, -1.0 / 40},
      4,
      true};
  return tableau;
}

RungeKuttaSolver::RungeKuttaSolver(bqvrSysODE& system, const ButcherTableau& tableau, Mode mode)
    : OneStepSolver(system),
      tableau_(tableau),
      mode_(mode),
      stages_(tableau.stages, std::vector<double>(n_)),
      y_(n_),
      yNew_(n_),
      work_(n_),
      error_(n_) {}

bqvrError* RungeKuttaSolver::attempt(double t, double h) {
  const int s = tableau_.stages;
  for (int i = 1; i < s; ++i) {
    std::copy(y_.begin(), y_.end(), work_.begin());
    for (int j = 0; j < i; ++j) {
      const double a = tableau_.a[i * s + j];
      if (a == 0) continue;
      const std::vector<double>& k = stages_[j];
      for (std::size_t e = 0; e < n_; ++e) work_[e] += h * a * k[e];
    }
    if (tableau_.firstSameAsLast && i == s - 1)
      std::copy(work_.begin(), work_.end(), yNew_.begin());
    if (bqvrError* failure = derivative(t + tableau_.c[i] * h, work_.data(), stages_[i].data())) {
      return failure;
    }
  }
  if (!tableau_.firstSameAsLast) {
    std::copy(y_.begin(), y_.end(), yNew_.begin());
    for (int j = 0; j < s; ++j) {
      const double b = tableau_.b[j];
      if (b == 0) continue;
      for (std::size_t e = 0; e < n_; ++e) yNew_[e] += h * b * stages_[j][e];
    }
  }
  return nullptr;
}

bqvrError* RungeKuttaSolver::step(bool restart) {
  const double t = system_.getCurrentTime();
  if (!(system_.getStopTime() > t)) return nullptr;
  if (mode_ == Mode::FixedStep && !(settings_.fixedStepSize > 0)) {
    return bqvrError::create(bqvrErrorInvalidParameter,
                             "The fixed-step solver needs a positive \"FixedStepSize\".");
  }
  const bool continues = continuesFromLastStep(restart);
  std::copy(system_.getStates(), system_.getStates() + n_, y_.begin());
  if (!(continues && firstStageValid_)) {
    if (bqvrError* failure = derivative(t, y_.data(), stages_[0].data())) {
      return failStep(failure, t, y_.data());
    }
  }
  firstStageValid_ = false;

  if (mode_ == Mode::FixedStep) {
    // Exactly FixedStepSize, except a last step that is shorter because the stop time is off the
    // grid; a stop within rounding of t + h is taken as reached.
    const double h = settings_.fixedStepSize, remaining = system_.getStopTime() - t;
    const bool onGrid = std::fabs(remaining - h) <= 1e-12 * h;
    const double used = onGrid || remaining > h ? h : remaining;
    if (bqvrError* failure = attempt(t, used)) return failStep(failure, t, y_.data());
    acceptStep(onGrid || remaining <= h ? system_.getStopTime() : t + h, y_.data(), yNew_.data());
    firstStageValid_ = tableau_.firstSameAsLast;
    if (firstStageValid_) std::swap(stages_[0], stages_.back());
    return nullptr;
  }

  double h = 0;
  if (bqvrError* failure =
          firstTrialStep(t, continues, y_.data(), stages_[0].data(), tableau_.embeddedOrder, h)) {
    return failStep(failure, t, y_.data());
  }
  const ErrorNorm norm = errorNorm();
  const auto tryStep = [&](double used, double, double&, bool&) {
    if (bqvrError* failure = attempt(t, used)) return Attempt{failure};
    std::fill(error_.begin(), error_.end(), 0.0);
    for (int j = 0; j < tableau_.stages; ++j) {
      const double e = tableau_.bError[j];
      if (e == 0) continue;
      for (std::size_t i = 0; i < n_; ++i) error_[i] += used * e * stages_[j][i];
    }
    return Attempt{nullptr, false, norm(error_.data(), y_.data(), yNew_.data())};
  };
  const auto finish = [&](double, double tNew) -> bqvrError* {
    acceptStep(tNew, y_.data(), yNew_.data());
    firstStageValid_ = tableau_.firstSameAsLast;
    if (firstStageValid_) std::swap(stages_[0], stages_.back());
    return nullptr;
  };
  return adaptiveStep(t, y_.data(), h, tableau_.embeddedOrder, tryStep, finish);
}

}  // namespace quarix::solver::detail
