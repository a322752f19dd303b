#include "mpicontext.h"

#include <memory>
#include <stdexcept>

#include "collective_wait.h"
#include "errors.h"
#include "fl/diag.h"
#include "fl/except.h"
#include "ovmpi/ovmpi.h"
#include "progress_beacon.h"

namespace mapreduce::rankswap {
namespace {

constexpr const char* kSourceFile = "mapreduce/src/rankswap/src/mpicontext";

MPI_Comm requireDefaultComm() {
  // A collective call left pending would pair with the next session's first one.
  if (CollectiveWait::hasGivenUp()) throwMessage<parallel::mapreduce::RankswapPeerLost>();
  const MPI_Comm comm = ovmpi::getDefaultComm();
  if (comm == MPI_COMM_NULL) {
    throw fl::except::detail::AnonymousInternalException<std::runtime_error>(
        "default comm was MPI_COMM_NULL");
  }
  return comm;
}

}  // namespace

MpiContext::MpiContext()
    : comm_(requireDefaultComm()),
      numWorkers_(getNumWorkers(comm_)),
      workerIndex_(getWorkerIndex(comm_)) {
  ProgressBeacon::arm(comm_, CollectiveWait::progressInterval());
}

std::uint32_t MpiContext::getNumWorkers(const MPI_Comm& comm) {
  int numWorkers = 0;
  const int status = MPI_Comm_size(comm, &numWorkers);
  if (!(status == MPI_SUCCESS && numWorkers > 0)) {
    fl::diag::terminate("status == MPI_SUCCESS && numWorkers > 0", kSourceFile, __LINE__,
                        __PRETTY_FUNCTION__);
  }
  return static_cast<std::uint32_t>(numWorkers);
}

std::uint32_t MpiContext::getWorkerIndex(const MPI_Comm& comm) {
  int workerRank = -1;
  const int status = MPI_Comm_rank(comm, &workerRank);
  if (!(status == MPI_SUCCESS && workerRank >= 0)) {
    fl::diag::terminate("status == MPI_SUCCESS && workerRank >= 0", kSourceFile, __LINE__,
                        __PRETTY_FUNCTION__);
  }
  return static_cast<std::uint32_t>(workerRank) + 1;
}

void MpiContext::doAllToAll(const void* sendBuffer, int sendCount, MPI_Datatype sendType,
                            void* receiveBuffer, int receiveCount, MPI_Datatype receiveType) const {
  MPI_Request request = MPI_REQUEST_NULL;
  const int status = MPI_Ialltoall(sendBuffer, sendCount, sendType, receiveBuffer, receiveCount,
                                   receiveType, comm_, &request);
  if (!(status == MPI_SUCCESS)) {
    fl::diag::terminate("status == MPI_SUCCESS", kSourceFile, __LINE__, __PRETTY_FUNCTION__);
  }
  CollectiveWait::complete(request);
}

std::vector<std::int32_t> MpiContext::gatherFromEveryWorker(const std::int32_t* mine,
                                                            int count) const {
  // Both buffers are MPI's until the call completes; a call given up on keeps them for good.
  struct Buffers {
    std::vector<std::int32_t> mine;
    std::vector<std::int32_t> all;
  };
  static std::vector<std::unique_ptr<Buffers>> stranded;
  auto buffers = std::make_unique<Buffers>(
      Buffers{std::vector<std::int32_t>(mine, mine + count),
              std::vector<std::int32_t>(static_cast<std::size_t>(count) * numWorkers_)});
  MPI_Request request = MPI_REQUEST_NULL;
  const int status = MPI_Iallgather(buffers->mine.data(), count, MPI_INT32_T, buffers->all.data(),
                                    count, MPI_INT32_T, comm_, &request);
  if (!(status == MPI_SUCCESS)) {
    fl::diag::terminate("status == MPI_SUCCESS", kSourceFile, __LINE__, __PRETTY_FUNCTION__);
  }
  try {
    CollectiveWait::complete(request);
  } catch (...) {
    stranded.push_back(std::move(buffers));
    throw;
  }
  return std::move(buffers->all);
}

void MpiContext::doAllToAllV(const void* sendBuffer, const int* sendCounts,
                             const int* sendDisplacements, MPI_Datatype sendType,
                             void* receiveBuffer, const int* receiveCounts,
                             const int* receiveDisplacements, MPI_Datatype receiveType) const {
  MPI_Request request = MPI_REQUEST_NULL;
  const int status =
      MPI_Ialltoallv(sendBuffer, sendCounts, sendDisplacements, sendType, receiveBuffer,
                     receiveCounts, receiveDisplacements, receiveType, comm_, &request);
  if (!(status == MPI_SUCCESS)) {
    fl::diag::terminate("status == MPI_SUCCESS", kSourceFile, __LINE__, __PRETTY_FUNCTION__);
  }
  CollectiveWait::complete(request);
}

}  // namespace mapreduce::rankswap
