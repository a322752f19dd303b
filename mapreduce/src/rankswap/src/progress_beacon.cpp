#include "progress_beacon.h"

#include "fl/diag.h"

namespace mapreduce::rankswap {
namespace {

constexpr const char* kSourceFile = "mapreduce/src/rankswap/src/progress_beacon";

struct Beacon {
  MPI_Comm comm = MPI_COMM_NULL;
  int rank = 0;
  int size = 1;
  std::chrono::steady_clock::duration interval{};
  std::chrono::steady_clock::time_point lastSent{};
};

Beacon& beacon() {
  static Beacon state;
  return state;
}

void require(bool condition, int line, const char* function) {
  if (!condition) fl::diag::terminate("status == MPI_SUCCESS", kSourceFile, line, function);
}

}  // namespace

void ProgressBeacon::arm(MPI_Comm comm, std::chrono::steady_clock::duration interval) {
  Beacon state{comm, 0, 1, interval, std::chrono::steady_clock::now()};
  require(MPI_Comm_rank(comm, &state.rank) == MPI_SUCCESS, __LINE__, __PRETTY_FUNCTION__);
  require(MPI_Comm_size(comm, &state.size) == MPI_SUCCESS, __LINE__, __PRETTY_FUNCTION__);
  beacon() = state;
}

void ProgressBeacon::tick() {
  Beacon& state = beacon();
  if (state.comm == MPI_COMM_NULL) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - state.lastSent < state.interval) return;
  state.lastSent = now;
  for (int peer = 0; peer < state.size; ++peer) {
    if (peer == state.rank) continue;
    // Empty messages go out at once; the request is let go, the message still travels.
    MPI_Request request = MPI_REQUEST_NULL;
    require(MPI_Isend(nullptr, 0, MPI_BYTE, peer, kTag, state.comm, &request) == MPI_SUCCESS,
            __LINE__, __PRETTY_FUNCTION__);
    require(MPI_Request_free(&request) == MPI_SUCCESS, __LINE__, __PRETTY_FUNCTION__);
  }
}

bool ProgressBeacon::heardFromPeers() {
  const Beacon& state = beacon();
  if (state.comm == MPI_COMM_NULL) return false;
  bool heard = false;
  while (true) {
    int arrived = 0;
    MPI_Status status;
    require(MPI_Iprobe(MPI_ANY_SOURCE, kTag, state.comm, &arrived, &status) == MPI_SUCCESS,
            __LINE__, __PRETTY_FUNCTION__);
    if (!arrived) return heard;
    require(MPI_Recv(nullptr, 0, MPI_BYTE, status.MPI_SOURCE, kTag, state.comm,
                     MPI_STATUS_IGNORE) == MPI_SUCCESS,
            __LINE__, __PRETTY_FUNCTION__);
    heard = true;
  }
}

}  // namespace mapreduce::rankswap
