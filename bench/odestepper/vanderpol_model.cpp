// The benchmark's model: Van der Pol's oscillator in both call forms,
//
//   x1' = x2,   x2' = mu (1 - x1^2) x2 - x1,   y = x1
//
//   per set:  [dx, y] = vanderpol_model(t, x, u, mu, aux)   x 2 x 1, mu 1 x 1
//   all sets: [dX, Y] = vanderpol_model(t, X, u, P, aux)    X 2 x nsets, P 1 x nsets (Vectorized)
//
// The two forms have the same arguments for one set, so the model reads X and P column by
// column. It counts its calls in vanderpolModelCalls, which the benchmark reads while it keeps
// the file loaded, so that evaluations per set can be set beside SciPy's.
#include <cstddef>

#include "quarix/extension.h"

extern "C" {
__attribute__((visibility("default"))) long long vanderpolModelCalls = 0;
}

QX_MODULE_ENTRY void vokFunction(int, vqArray* plhs[], int, const vqArray* prhs[]) {
  ++vanderpolModelCalls;
  const std::size_t sets = vqGetN(prhs[1]);  // no further checks: it serves the benchmark only
  const double* x = vqGetPr(prhs[1]);
  const double* mu = vqGetPr(prhs[3]);
  vqArray* dx = vqCreateDoubleMatrix(2, sets, vqREAL);
  vqArray* y = vqCreateDoubleMatrix(1, sets, vqREAL);
  if (dx == nullptr || y == nullptr) vokErrMsgIdAndTxt("vanderpol_model:memory", "Out of memory.");
  double* dxData = vqGetPr(dx);
  double* yData = vqGetPr(y);
  for (std::size_t s = 0; s < sets; ++s) {
    const double x1 = x[2 * s], x2 = x[2 * s + 1];
    dxData[2 * s] = x2;
    dxData[2 * s + 1] = mu[s] * (1 - x1 * x1) * x2 - x1;
    yData[s] = x1;
  }
  plhs[0] = dx;
  plhs[1] = y;
}
