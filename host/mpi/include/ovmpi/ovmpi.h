// The host's MPI library as modules see it: the communicator of the pool the host runs in.
//
//   MPI_Comm comm = ovmpi::getDefaultComm();
//   if (comm == MPI_COMM_NULL) { /* not running under MPI */ }
//
// The host, not the module, initialises and finalises MPI (ovmpi/runtime.h).
#pragma once

#include <mpi.h>

#include <string>

#include "fl/visibility.h"

namespace ovmpi {

// MPI_COMM_WORLD while MPI is initialised and not yet finalised, else MPI_COMM_NULL. The
// communicator belongs to MPI; callers never free it.
QX_API MPI_Comm getDefaultComm();

// "[worker I/N] " (I counted from 1) while the default communicator is live, else "": what the
// lines a rank prints start with, so that the lines of a pool's ranks can be told apart.
QX_API std::string workerLabel();

}  // namespace ovmpi
