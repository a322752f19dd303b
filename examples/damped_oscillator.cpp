// A compiled model for odestepper: a unit mass on a spring with a damper, driven by a force.
//
//   x1' = x2,   x2' = -stiffness * x1 - damping * x2 + u,   y = x1
//
// Answers both call forms:
//   per set:  [dx, y] = damped_oscillator(t, x, u, stiffness, damping, aux)   x 2 x 1
//   all sets: [dX, Y] = damped_oscillator(t, X, u, P, aux)                    (option Vectorized)
// where X is 2 x nsets and P is 2 x nsets (row 1 stiffness, row 2 damping). u may be empty (no
// force). Build your own model the same way: one vokFunction, results created with the host
// array calls and handed over in plhs.
#include <cstddef>

#include "quarix/extension.h"

namespace {

bool isDoubleWithCount(const vqArray* value, std::size_t count) {
  return vqGetClassID(value) == vqDOUBLE_CLASS && vqGetNumberOfElements(value) == count;
}

}  // namespace

QX_MODULE_ENTRY void vokFunction(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  const bool allSets = nrhs == 5;
  if ((nrhs != 6 && !allSets) || nlhs > 2) {
    vokErrMsgIdAndTxt("damped_oscillator:arguments",
                      "damped_oscillator takes 2 parameters, stiffness and damping: call as [dx, "
                      "y] = damped_oscillator(t, x, u, stiffness, damping, aux), or [dX, Y] = "
                      "damped_oscillator(t, X, u, P, aux) for all sets.");
  }
  const std::size_t sets = vqGetN(prhs[1]);
  if (vqGetM(prhs[1]) != 2 || !isDoubleWithCount(prhs[1], 2 * sets)) {
    vokErrMsgIdAndTxt("damped_oscillator:states", "The oscillator has 2 states.");
  }
  if (allSets && !isDoubleWithCount(prhs[3], 2 * sets)) {
    vokErrMsgIdAndTxt("damped_oscillator:parameters",
                      "damped_oscillator takes 2 parameters per set: P must be 2 x nsets, "
                      "stiffness and damping of each set.");
  }
  const double* x = vqGetPr(prhs[1]);
  const double force = vqGetScalar(prhs[2]);  // 0 when there is no input
  const double single[] = {vqGetScalar(prhs[3]), allSets ? 0.0 : vqGetScalar(prhs[4])};
  const double* parameters = allSets ? vqGetPr(prhs[3]) : single;

  vqArray* dx = vqCreateDoubleMatrix(2, sets, vqREAL);
  vqArray* y = vqCreateDoubleMatrix(1, sets, vqREAL);
  if (dx == nullptr || y == nullptr) {
    vokErrMsgIdAndTxt("damped_oscillator:memory", "Out of memory.");  // the host frees dx, y
  }
  for (std::size_t s = 0; s < sets; ++s) {
    const double* state = x + 2 * s;
    const double stiffness = parameters[2 * s];
    const double damping = parameters[2 * s + 1];
    vqGetPr(dx)[2 * s] = state[1];
    vqGetPr(dx)[2 * s + 1] = -stiffness * state[0] - damping * state[1] + force;
    vqGetPr(y)[s] = state[0];
  }
  plhs[0] = dx;
  plhs[1] = y;
}
