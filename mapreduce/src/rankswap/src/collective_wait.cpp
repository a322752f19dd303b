#include "collective_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "errors.h"
#include "fl/diag.h"
#include "progress_beacon.h"

namespace mapreduce::rankswap {
namespace {

std::atomic<bool> gaveUp{false};

// A nonblocking collective advances only while its callers poll it, so a worker that sleeps holds
// up every peer's completion of the same call. Polls go on at once for a round of a pool in step
// (as a blocking call's wait does: a yield on a busy machine gives the processor away for a time
// slice just when the peers arrive), then yield to others for as long as a slow round takes, then
// pause for a time that costs at most a few percent of the time already waited.
constexpr auto kPollWithoutYield = std::chrono::milliseconds(2);
constexpr auto kPollWithoutPause = std::chrono::milliseconds(20);
constexpr auto kPollPause = std::chrono::milliseconds(1);
constexpr auto kMinProgressInterval = std::chrono::milliseconds(50);
constexpr auto kHearingInterval = std::chrono::milliseconds(20);
constexpr auto kMaxProgressInterval = std::chrono::seconds(10);
}  // namespace

std::chrono::steady_clock::duration CollectiveWait::peerWait() {
  const char* setting = std::getenv("QUARIX_RANKSWAP_PEER_WAIT");
  if (setting == nullptr || *setting == '\0') return kDefaultPeerWait;
  char* end = nullptr;
  const double seconds = std::strtod(setting, &end);
  if (*end != '\0' || !(seconds >= 0)) return kDefaultPeerWait;
  if (seconds == 0) return std::chrono::steady_clock::duration::max();
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

std::chrono::steady_clock::duration CollectiveWait::progressInterval() {
  const auto quarter =
      std::min(peerWait(), std::chrono::steady_clock::duration(kDefaultPeerWait)) / 4;
  return std::clamp(quarter, std::chrono::steady_clock::duration(kMinProgressInterval),
                    std::chrono::steady_clock::duration(kMaxProgressInterval));
}

void CollectiveWait::complete(MPI_Request& request) {
  const auto start = std::chrono::steady_clock::now();
  const auto bound = peerWait();
  auto lastProgress = start;
  auto nextHearing = start + kHearingInterval;
  std::chrono::steady_clock::time_point interruptedAt{};
  while (true) {
    int done = 0;
    if (MPI_Test(&request, &done, MPI_STATUS_IGNORE) != MPI_SUCCESS) {
      fl::diag::terminate("status == MPI_SUCCESS", "mapreduce/src/rankswap/src/collective_wait",
                          __LINE__, __PRETTY_FUNCTION__);
    }
    if (done) return;
    const auto now = std::chrono::steady_clock::now();
    if (interruptedAt == std::chrono::steady_clock::time_point{} && utIsInterruptPending()) {
      interruptedAt = now;
    }
    const bool graceOver = interruptedAt != std::chrono::steady_clock::time_point{} &&
                           now - interruptedAt > kInterruptGrace;
    // Hearing is a probe of its own, made every kHearingInterval, not at every poll: the bound it
    // serves is seconds long, and each probe costs the polls of a busy pool their pace.
    if (now >= nextHearing) {
      nextHearing = now + kHearingInterval;
      if (ProgressBeacon::heardFromPeers()) lastProgress = now;
    }
    if (graceOver || now - lastProgress > bound) {
      gaveUp = true;
      throwMessage<parallel::mapreduce::RankswapPeerLost>();
    }
    if (now - start < kPollWithoutYield) continue;
    if (now - start < kPollWithoutPause) {
      std::this_thread::yield();  // the processor may be shared with the peers
    } else {
      std::this_thread::sleep_for(kPollPause);
    }
  }
}

bool CollectiveWait::hasGivenUp() { return gaveUp; }

}  // namespace mapreduce::rankswap
