// A compiled model that refuses a negative rate: x' = -rate x, y = x, called as
// [dx, y] = refusing_model(t, x, u, rate, aux); a rate below 0 raises refusing_model:rate.
#include "quarix/extension.h"

QX_MODULE_ENTRY void vokFunction(int, vqArray* plhs[], int, const vqArray* prhs[]) {
  const double rate = vqGetScalar(prhs[3]);
  if (rate < 0) vokErrMsgIdAndTxt("refusing_model:rate", "The rate must not be negative.");
  const size_t n = vqGetNumberOfElements(prhs[1]);
  plhs[0] = vqCreateDoubleMatrix(n, 1, vqREAL);
  plhs[1] = vqCreateDoubleMatrix(n, 1, vqREAL);
  for (size_t i = 0; i < n; ++i) {
    vqGetPr(plhs[0])[i] = -rate * vqGetPr(prhs[1])[i];
    vqGetPr(plhs[1])[i] = vqGetPr(prhs[1])[i];
  }
}
