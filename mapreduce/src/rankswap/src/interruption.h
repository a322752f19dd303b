// Ctrl-C in the host, as the session's worker thread sees it: it looks between rounds, and the
// session then cancels the shuffle on every worker.
//
//   do { throwIfInterrupted(); } while (manager.exchangeRound(source, false));
#pragma once

#include <stdexcept>

#include "fl/except.h"
#include "quarix/extension.h"

namespace mapreduce::rankswap {

class Interruption : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void throwIfInterrupted() {
  if (utIsInterruptPending()) {
    throw fl::except::detail::AnonymousInternalException<Interruption>("Interruption");
  }
}

}  // namespace mapreduce::rankswap
