// qx's errors: statements, values written as JSON, files and commands, the tour and qx transcode,
// as quarix::host_errors::qx, quarix::host_errors::demo and quarix::host_errors::transcode; their
// rows are in qx_errors.def.
//
//   throw quarix::host_errors::qx::cannotRead(file.string());
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "qx_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
