// The errors of the block simulator and of a model's code generation, as quarix::host_errors::sim
// and quarix::host_errors::codegen; their rows are in sim_errors.def.
//
//   s->fail(quarix::host_errors::sim::outOfMemory("the recording", s->name));
#pragma once

#include "quarix/host_error.h"

namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "quarix/sim_errors.def"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors
