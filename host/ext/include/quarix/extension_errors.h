// The errors of calls: modules, host functions and what they hand back, as
// quarix::host_errors::extension; their rows are in extension_errors.def.
//
//   throw quarix::host_errors::extension::outputNotAssigned(i + 1);  // "... output 2."
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "quarix/extension_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
