// Integrator layer: the singly diagonally implicit Runge-Kutta engine (explicit first stage,
// stiffly accurate) behind ode23t (the trapezoidal rule) and ode23tb (TR-BDF2). Each implicit
// stage is solved by a simplified Newton iteration with the block factors of I - h*gamma*J, started
// from one linearised step off the stage before; the Jacobian is kept across steps until an
// iteration fails to converge or (ode23tb) contracts slowly. Error estimates are filtered
// through the same factors so that stiff components do not force tiny steps, and each accepted
// step goes on from its solution corrected by the twice-filtered estimate (local extrapolation).
#pragma once

#include <vector>

#include "internal/one_step_solver.h"

namespace quarix::solver::detail {

struct ImplicitTableau {
  int stages;
  double gamma;                // the diagonal of stages 2 ... stages
  std::vector<double> a, c;    // a row-major, lower triangular; the last row are the weights
  std::vector<double> bError;  // weights minus embedded weights (empty: see below)
  int errorOrder;              // the estimate is O(h^(errorOrder + 1))
  // No embedded weights: the local error h^3/12 y''' of the trapezoidal rule is estimated from
  // divided differences of f over this step and the one before.
  bool trapezoidalHistory = false;
  // A step whose iteration contracted more slowly than this gets a fresh Jacobian for the next one
  // (a few evaluations per block, against one or two more iterations per stage); 0: the Jacobian
  // is kept until an iteration fails to converge.
  double jacobianRefreshRate = 0;
};

const ImplicitTableau& trapezoidalTableau();
const ImplicitTableau& trBdf2Tableau();

class ImplicitRungeKuttaSolver final : public OneStepSolver {
 public:
  ImplicitRungeKuttaSolver(bqvrSysODE& system, const ImplicitTableau& tableau);

  bqvrError* step(bool restart) override;
  bool isImplicit() const override { return true; }

 private:
  enum class Newton { Converged, NotConverged };
  // Solves every stage for step h from (t, y_); failures other than non-convergence are returned.
  bqvrError* attempt(double t, double h, Newton& outcome);
  void estimateError(double h);

  const ImplicitTableau& tableau_;
  BlockDiagonalMatrix jacobian_;
  BlockLU lu_;
  bool jacobianCurrent_ = false;  // evaluated at the start of this step
  bool haveJacobian_ = false;
  double factoredGammaH_ = 0;
  double slowestRate_ = 0;                   // the slowest contraction of this attempt's iterations
  std::vector<std::vector<double>> stages_;  // f at each stage
  std::vector<double> y_, z_, psi_, delta_, residual_, error_, previousF_;
  double previousStep_ = 0;  // 0: no step before this one to estimate from
  bool firstStageValid_ = false;
};

}  // namespace quarix::solver::detail
