#include "ovmpi/ovmpi.h"

namespace ovmpi {

MPI_Comm getDefaultComm() {
  int initialized = 0;
  int finalized = 0;
  MPI_Initialized(&initialized);
  MPI_Finalized(&finalized);
  return initialized && !finalized ? MPI_COMM_WORLD : MPI_COMM_NULL;
}

std::string workerLabel() {
  const MPI_Comm comm = getDefaultComm();
  if (comm == MPI_COMM_NULL) return "";
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  return "[worker " + std::to_string(rank + 1) + "/" + std::to_string(size) + "] ";
}

}  // namespace ovmpi
