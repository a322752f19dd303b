// How the shuffle waits for a collective call to complete: it polls the call, so that a worker
// never waits for ever on a peer that takes no part in the exchange (one that never started its
// session, has ended, or is stuck). The wait gives up after Ctrl-C once a short grace has passed
// (every live peer joins some round within a second), or when the pool has gone still: neither
// has the call completed nor has any peer reported progress (progress_beacon.h) for the pool's
// bound. A round that takes long but advances is waited for however long it takes. What the wait
// gave up on can never complete in step again, so from then on this process runs no more
// sessions.
//
//   MPI_Request request;
//   MPI_Ialltoall(..., comm, &request);
//   CollectiveWait::complete(request);   // throws RankswapPeerLost when it gives up
//
// Used by the thread that makes the session's MPI calls.
#pragma once

#include <mpi.h>

#include <chrono>

namespace mapreduce::rankswap {

class CollectiveWait {
 public:
  // After Ctrl-C, how long a pending call still gets to complete.
  static constexpr std::chrono::seconds kInterruptGrace{3};
  // Without Ctrl-C, how long the pool may stay still: five minutes, long enough for any worker of
  // a job that starts its sessions in step to reach "initialize", short enough that a pool missing
  // a worker ends in minutes. QUARIX_RANKSWAP_PEER_WAIT (seconds; 0 waits for ever) replaces it.
  static constexpr std::chrono::seconds kDefaultPeerWait{300};

  // Returns when request has completed; throws RankswapPeerLost when the wait gives up, leaving
  // the request pending with its buffers in MPI's hands. A failed MPI_Test ends the process.
  static void complete(MPI_Request& request);

  // True once a wait gave up: the pool's collective calls are out of step for good.
  static bool hasGivenUp();

  // How often a busy worker reports its progress: a few times within the bound, so that one late
  // report never ends a wait.
  static std::chrono::steady_clock::duration progressInterval();

 private:
  static std::chrono::steady_clock::duration peerWait();
};

}  // namespace mapreduce::rankswap
