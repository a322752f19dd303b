// The errors of the Python package quarix, as quarix::host_errors::python; their rows are in
// python_errors.def.
//
//   throw quarix::host_errors::python::outOfMemory();
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "python_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
