#include "large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and pages fault as before
#endif

namespace quarix::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Kept blocks: at most this many, at most an eighth of the machine's memory, none idle longer
// (given back at the next take or give after that). Ten seconds, as allocators commonly decay
// freed pages: a caller that pauses a few seconds between large values still finds its block.
constexpr std::size_t kMaxKeptBlocks = 8;
constexpr auto kMaxIdle = std::chrono::seconds(10);
// Fresh blocks from this size are faulted in on several threads when they will be overwritten.
constexpr std::size_t kParallelFaultSize = std::size_t{64} << 20;
constexpr unsigned kFaultThreads = 4;

std::size_t maxKeptBytes() {
  static const std::size_t bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0
               ? static_cast<std::size_t>(pages) / 8 * static_cast<std::size_t>(pageSize)
               : std::size_t{1} << 30;
  }();
  return bytes;
}

void faultInOnThreads(void* block, std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t share = (size / kFaultThreads + page - 1) / page * page;
  std::vector<std::thread> threads;
  try {
    for (std::size_t begin = 0; begin < size; begin += share) {
      threads.emplace_back([=] {
        madvise(static_cast<char*>(block) + begin, std::min(share, size - begin),
                MADV_POPULATE_WRITE);
      });
    }
  } catch (const std::system_error&) {
    // No thread to spare: the pages that are not faulted in now fault on first touch.
  }
  for (std::thread& thread : threads) thread.join();
}

void* mapFreshBlock(std::size_t size, Fill fill) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Huge pages, where the kernel has them, cut the faults of filling the block 512-fold.
  madvise(block, size, MADV_HUGEPAGE);
  if (fill == Fill::unspecified && size >= kParallelFaultSize) faultInOnThreads(block, size);
  return block;
}

// Freed blocks by size, most recently freed last.
class KeptBlocks {
 public:
  void* take(std::size_t size) {
    std::vector<Kept> expired;
    void* block = nullptr;
    {
      const std::lock_guard lock(mutex_);
      expired = takeExpired();
      const auto found = std::find_if(kept_.rbegin(), kept_.rend(),
                                      [size](const Kept& kept) { return kept.size == size; });
      if (found != kept_.rend()) {
        block = found->block;
        bytes_ -= size;
        kept_.erase(std::next(found).base());
      }
    }
    unmapAll(expired);
    return block;
  }

  void give(void* block, std::size_t size) {
    std::vector<Kept> released;
    {
      const std::lock_guard lock(mutex_);
      released = takeExpired();
      if (size <= maxKeptBytes()) {
        kept_.push_back({block, size, Clock::now()});
        bytes_ += size;
        while (kept_.size() > kMaxKeptBlocks || bytes_ > maxKeptBytes()) {
          bytes_ -= kept_.front().size;
          released.push_back(kept_.front());
          kept_.erase(kept_.begin());
        }
      } else {
        released.push_back({block, size, Clock::now()});
      }
    }
    unmapAll(released);
  }

 private:
  struct Kept {
    void* block;
    std::size_t size;
    Clock::time_point freed;
  };

  std::vector<Kept> takeExpired() {
    const auto now = Clock::now();
    std::vector<Kept> expired;
    std::erase_if(kept_, [&](const Kept& kept) {
      if (now - kept.freed <= kMaxIdle) return false;
      bytes_ -= kept.size;
      expired.push_back(kept);
      return true;
    });
    return expired;
  }

  // Unmapping is slow for large blocks, so it happens outside the lock.
  static void unmapAll(const std::vector<Kept>& blocks) {
    for (const Kept& kept : blocks) munmap(kept.block, kept.size);
  }

  std::mutex mutex_;
  std::vector<Kept> kept_;
  std::size_t bytes_ = 0;
};

// Never destroyed: values may be released by other static destructors at exit.
KeptBlocks& keptBlocks() {
  static auto* blocks = new KeptBlocks;
  return *blocks;
}

}  // namespace

void* takeLargeBlock(std::size_t size, Fill fill) {
  if (void* block = keptBlocks().take(size)) {
    // A kept block holds an earlier value's data, which nobody promised zeroes may show.
    if (fill == Fill::zeroed) std::memset(block, 0, size);
    return block;
  }
  return mapFreshBlock(size, fill);
}

void giveBackLargeBlock(void* block, std::size_t size) { keptBlocks().give(block, size); }

}  // namespace quarix::detail
