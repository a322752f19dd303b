// The errors of the host's Java virtual machine, as quarix::host_errors::java; their rows are in
// java_errors.def.
//
//   throw quarix::host_errors::java::attachFailed();
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "quarix/java_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
