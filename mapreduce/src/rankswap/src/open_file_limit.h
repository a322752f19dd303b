// What a session needs of the process's limit of open files: one file being read for each
// receiver and one being written for each sender, 2P for a pool of P, beside what the process
// already holds. "initialize" raises the soft limit where the hard one allows it, and otherwise
// refuses on every worker at once with RankswapTooFewDescriptors, which names the worker, its need
// and its limit, rather than letting a round fail later on a file that cannot be opened.
//
//   OpenFileLimit::secureFor(context);           // in "initialize", on every worker
//   if (descriptor < 0) OpenFileLimit::throwIfExhausted(errno);
//
// secureFor is a collective call of the pool (the workers agree on the outcome), made on the host
// thread before the session's worker thread starts.
#pragma once

#include <cstdint>

#include "mpicontext.h"

namespace mapreduce::rankswap {

class OpenFileLimit {
 public:
  // Open files beside the pool's two a worker: MPI's own connections and the host's files.
  static constexpr std::int64_t kSpare = 32;

  static void secureFor(const MpiContext& context);

  // Throws RankswapOutOfDescriptors when error (an errno of a failed open) says that the process
  // or the system has no descriptors left; returns otherwise.
  static void throwIfExhausted(int error);

  // The files this process holds open now.
  static std::int64_t openNow();
};

}  // namespace mapreduce::rankswap
