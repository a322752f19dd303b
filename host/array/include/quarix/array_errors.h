// The errors of host values and of their serialised form, as quarix::host_errors::array and
// quarix::host_errors::serialize; their rows are in array_errors.def.
//
//   throw quarix::host_errors::array::notCharacter();
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "quarix/array_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
