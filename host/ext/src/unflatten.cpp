#include "host_functions.h"
#include "quarix/array_errors.h"
#include "quarix/extension.h"
#include "quarix/serialize.h"

namespace quarix::internal {

void unflatten(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  if (nlhs > 1) matrix::detail::error_maxlhs();
  if (nrhs > 1) matrix::detail::error_maxrhs();
  if (nrhs < 1) matrix::detail::error_minrhs();
  const vqArray* bytes = prhs[0];
  if (bytes == nullptr || bytes->classId != vqUINT8_CLASS || vqIsComplex(bytes)) {
    throw host_errors::serialize::notBytes();
  }
  plhs[0] = deserializeValue(
      {static_cast<const std::uint8_t*>(vqGetData(bytes)), vqGetNumberOfElements(bytes)});
}

}  // namespace quarix::internal
