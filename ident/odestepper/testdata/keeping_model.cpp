// A compiled model that keeps values it was given, as a model may: the state argument of its
// first call placed in a cell of its own, and a destroy call on its time argument, which is its
// caller's. What it kept must stay what it was given.
//
//   [dx, y] = keeping_model(t, x, u, p, aux):  dx = -x,  y = the first element of the kept x
#include "quarix/extension.h"

namespace {
vqArray* kept = nullptr;  // the first call's x, in a cell; the run's arena releases it
}  // namespace

QX_MODULE_ENTRY void vokFunction(int, vqArray* plhs[], int, const vqArray* prhs[]) {
  if (kept == nullptr) {
    kept = vqCreateCellMatrix(1, 1);
    vqSetCell(kept, 0, const_cast<vqArray*>(prhs[1]));
  }
  vqDestroyArray(const_cast<vqArray*>(prhs[0]));  // an input: destroying it must do nothing
  const size_t nx = vqGetNumberOfElements(prhs[1]);
  vqArray* dx = vqCreateDoubleMatrix(nx, 1, vqREAL);
  for (size_t i = 0; i < nx; ++i) vqGetPr(dx)[i] = -vqGetPr(prhs[1])[i];
  plhs[0] = dx;
  plhs[1] = vqCreateDoubleScalar(vqGetPr(vqGetCell(kept, 0))[0]);
}
