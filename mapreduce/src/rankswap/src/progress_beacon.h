// How the workers of a pool tell each other that they are still moving while one of them is busy
// with a long local step of a round (creating thousands of files on a slow file system, say): the
// busy worker sends an empty message to every other worker now and then, and a worker waiting in a
// collective call counts each one it hears as progress of the pool. So a round that takes long but
// advances never ends the wait, while a peer that has gone still (stopped, hung, never started its
// session) sends nothing and does.
//
//   ProgressBeacon::arm(comm);            // when a session's MPI context is built
//   for (...) { createFile(); ProgressBeacon::tick(); }
//   if (ProgressBeacon::heardFromPeers()) lastProgress = now;   // in CollectiveWait
//
// Process-wide, as a process runs one session at a time. tick and heardFromPeers run on the thread
// that makes the session's MPI calls (the worker thread, or the host thread in "initialize"); the
// messages travel as point-to-point traffic of their own tag, which never matches the collective
// calls on the same communicator.
#pragma once

#include <mpi.h>

#include <chrono>

namespace mapreduce::rankswap {

class ProgressBeacon {
 public:
  // The tag of the messages: one the host itself never uses.
  static constexpr int kTag = 0x5157;

  // From now on ticks go to the workers of comm, at most once per interval.
  static void arm(MPI_Comm comm, std::chrono::steady_clock::duration interval);
  // Tells every other worker that this one has moved, unless it did so less than an interval ago.
  static void tick();
  // Receives every message that has arrived; true when there was one.
  static bool heardFromPeers();
};

}  // namespace mapreduce::rankswap
