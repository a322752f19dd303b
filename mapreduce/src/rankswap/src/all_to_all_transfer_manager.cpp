#include "all_to_all_transfer_manager.h"

#include "fl/diag.h"
#include "fl/except.h"
#include "interruption.h"
#include "progress_beacon.h"

namespace mapreduce::rankswap {
namespace {

constexpr int kHeaderBytes = sizeof(RoundHeader);

}  // namespace

AllToAllTransferManager::AllToAllTransferManager(std::shared_ptr<IDestination> destination)
    : destination_(std::move(destination)),
      sendHeaders_(context_.getNumWorkers(), RoundHeader{}),
      receiveHeaders_(context_.getNumWorkers(), RoundHeader{}),
      sendBuffer_(kSlotSize, context_.getNumWorkers()),
      receiveBuffer_(kSlotSize, context_.getNumWorkers()) {}

void AllToAllTransferManager::transfer(ISource* source, bool finalizing) {
  // Also before the first round: a task taken from the queue after Ctrl-C never starts.
  do {
    throwIfInterrupted();
  } while (exchangeRound(source, finalizing));
}

bool AllToAllTransferManager::exchangeRound(ISource* source, bool finalizing) {
  const bool done = fillSendBuffer(source);
  for (std::uint32_t k = 0; k < sendHeaders_.size(); ++k) {
    sendHeaders_[k] = {.byteCount = sendBuffer_.count(k),
                       .hasSource = source != nullptr,
                       .sourceDone = done,
                       .finalizing = finalizing,
                       .cancelled = 0};
  }
  context_.doAllToAll(sendHeaders_.data(), kHeaderBytes, MPI_BYTE, receiveHeaders_.data(),
                      kHeaderBytes, MPI_BYTE);
  for (std::uint32_t j = 0; j < receiveHeaders_.size(); ++j) {
    const std::int32_t byteCount = receiveHeaders_[j].byteCount;
    // A count past the slot would overrun the receive buffer; the pool cannot go on from there.
    if (byteCount < 0 || byteCount > static_cast<std::int32_t>(kSlotSize)) {
      fl::diag::terminate("0 <= byteCount && byteCount <= chunkSize",
                          "mapreduce/src/rankswap/src/all_to_all_transfer_manager", __LINE__,
                          __PRETTY_FUNCTION__);
    }
    receiveBuffer_.setCount(j, byteCount);
  }
  const RoundSummary summary = RoundSummary::of(receiveHeaders_);
  if (summary.anyCancelled) {
    throw fl::except::detail::AnonymousInternalException<CancellationException>(
        "CancellationException");
  }
  context_.doAllToAllV(sendBuffer_.data(), sendBuffer_.counts(), sendBuffer_.displacements(),
                       MPI_BYTE, receiveBuffer_.data(), receiveBuffer_.counts(),
                       receiveBuffer_.displacements(), MPI_BYTE);
  deliver(receiveBuffer_);

  if (!done) return true;
  if (finalizing) return !summary.allFinalizing;
  if (source != nullptr) return false;
  return summary.anySource;
}

void AllToAllTransferManager::releaseDestination() { destination_.reset(); }

void AllToAllTransferManager::cancel() {
  for (auto& header : sendHeaders_) {
    header = {.byteCount = 0, .hasSource = 0, .sourceDone = 0, .finalizing = 0, .cancelled = 1};
  }
  context_.doAllToAll(sendHeaders_.data(), kHeaderBytes, MPI_BYTE, receiveHeaders_.data(),
                      kHeaderBytes, MPI_BYTE);
}

bool AllToAllTransferManager::fillSendBuffer(ISource* source) {
  if (source == nullptr) {
    sendBuffer_.clearCounts();
    return true;
  }
  source->read(sendBuffer_);
  return source->isDone();
}

void AllToAllTransferManager::deliver(const TransferBuffer& received) {
  destination_->write(received);
  for (std::uint32_t j = 0; j < receiveHeaders_.size(); ++j) {
    if (receiveHeaders_[j].hasSource && receiveHeaders_[j].sourceDone) {
      destination_->finishSource(j);
      ProgressBeacon::tick();
    }
  }
}

}  // namespace mapreduce::rankswap
