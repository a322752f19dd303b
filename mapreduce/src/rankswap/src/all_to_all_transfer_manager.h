// The exchange engine of a session. In every round every worker sends every worker (itself
// included) an 8-byte header and at most one slot of kSlotSize bytes, with exactly two collective
// calls; the headers tell each worker what the others do: sending, idling, finalizing or
// cancelling.
//
//   AllToAllTransferManager manager(destination);   // builds the MPI context
//   manager.transfer(&source, false);                // all rounds of one source
//   while (manager.exchangeRound(nullptr, false)) {} // idle rounds while someone sends
//   manager.transfer(nullptr, true);                 // finalize: ends in one common round
//
// Used by one thread (the session's worker thread). Holds the destination; every round overwrites
// the buffers and headers, and nothing is allocated per round. A round throws RankswapPeerLost
// when a collective call gives up waiting (collective_wait.h); MPI then still holds the buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "destination.h"
#include "mpicontext.h"
#include "round_header.h"
#include "slot_size.h"
#include "source.h"
#include "transfer_buffer.h"

namespace mapreduce::rankswap {

class AllToAllTransferManager {
 public:
  // Another worker cancelled the shuffle; thrown as an internal exception of the host foundation.
  class CancellationException : public std::runtime_error {
   public:
    explicit CancellationException(const std::string& text) : std::runtime_error(text) {}
  };

  // Throws what the MPI context throws when there is no pool.
  explicit AllToAllTransferManager(std::shared_ptr<IDestination> destination);

  const MpiContext& context() const { return context_; }
  std::uint32_t getNumWorkers() const { return context_.getNumWorkers(); }
  std::uint32_t getWorkerIndex() const { return context_.getWorkerIndex(); }

  // Rounds with the same arguments for as long as exchangeRound asks for another; throws
  // Interruption before a round after Ctrl-C.
  void transfer(ISource* source, bool finalizing);
  // One round; source is borrowed and may be null (an idle or finalize round). True when the caller
  // is to run another round. Throws CancellationException when any worker cancelled, and the
  // source's and destination's errors.
  bool exchangeRound(ISource* source, bool finalizing);
  // A header-only round telling every worker to stop.
  void cancel();
  // Lets the destination go (closing its files) while the buffers stay, for a collective call
  // that MPI still holds.
  void releaseDestination();

 private:
  bool fillSendBuffer(ISource* source);
  void deliver(const TransferBuffer& received);

  MpiContext context_;
  std::shared_ptr<IDestination> destination_;
  std::vector<RoundHeader> sendHeaders_;
  std::vector<RoundHeader> receiveHeaders_;
  TransferBuffer sendBuffer_;
  TransferBuffer receiveBuffer_;
};

}  // namespace mapreduce::rankswap
