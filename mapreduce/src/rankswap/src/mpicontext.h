// The shuffle's contact with MPI: the pool's communicator, its size, this worker's place in it,
// the two collective calls of an exchange round and the one of "initialize" (beside the progress
// messages of progress_beacon.h). A failed MPI call ends the process with a
// diagnostic (fl::diag::terminate); a missing communicator, and a peer that takes no part in a
// collective call (see collective_wait.h), are ordinary errors.
//
//   MpiContext context;                       // throws when the host runs without MPI
//   context.getNumWorkers();                  // 1 ... size of the pool
//   context.doAllToAll(send, 8, MPI_BYTE, receive, 8, MPI_BYTE);
//
// Built on the host thread; afterwards used by one thread at a time (the session's worker thread).
// The communicator belongs to the host's MPI library, which initialises and finalises MPI.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <vector>

namespace mapreduce::rankswap {

class MpiContext {
 public:
  // Throws an internal exception "default comm was MPI_COMM_NULL" when there is no pool, and
  // RankswapPeerLost once an earlier session gave up waiting for a peer.
  MpiContext();

  static std::uint32_t getNumWorkers(const MPI_Comm& comm);
  // Rank plus 1.
  static std::uint32_t getWorkerIndex(const MPI_Comm& comm);

  std::uint32_t getNumWorkers() const { return numWorkers_; }
  std::uint32_t getWorkerIndex() const { return workerIndex_; }

  // One all-to-all on the communicator (MPI_Ialltoall, completed by CollectiveWait). Buffers are
  // borrowed for the call; when it throws RankswapPeerLost, MPI keeps them for good.
  void doAllToAll(const void* sendBuffer, int sendCount, MPI_Datatype sendType, void* receiveBuffer,
                  int receiveCount, MPI_Datatype receiveType) const;
  // count numbers from every worker, worker after worker (MPI_Iallgather, completed likewise).
  std::vector<std::int32_t> gatherFromEveryWorker(const std::int32_t* mine, int count) const;
  // One MPI_Ialltoallv, likewise; counts and displacements hold one entry per worker.
  void doAllToAllV(const void* sendBuffer, const int* sendCounts, const int* sendDisplacements,
                   MPI_Datatype sendType, void* receiveBuffer, const int* receiveCounts,
                   const int* receiveDisplacements, MPI_Datatype receiveType) const;

 private:
  MPI_Comm comm_;
  std::uint32_t numWorkers_;
  std::uint32_t workerIndex_;
};

}  // namespace mapreduce::rankswap
