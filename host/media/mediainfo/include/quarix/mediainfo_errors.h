// The errors of the mediainfo host function and its media details library, as
// quarix::host_errors::mediainfo; their rows are in mediainfo_errors.def.
//
//   throw quarix::host_errors::mediainfo::cannotReadFolder(fileName);
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "quarix/mediainfo_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
