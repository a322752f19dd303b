// Host memory: the byte limit, the data blocks of values, and vqMalloc/vqCalloc/vqFree.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data_blocks.h"
#include "large_blocks.h"
#include "quarix/array.h"
#include "quarix/internal/call_arena.h"

using quarix::internal::CallArena;

namespace {

size_t byteLimitFromEnvironment() {
  const char* text = std::getenv("QUARIX_MAX_ARRAY_BYTES");
  if (text == nullptr || *text == '\0') return quarix::kUnlimitedArrayBytes;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(text, &end, 10);
  return *end == '\0' ? static_cast<size_t>(bytes) : quarix::kUnlimitedArrayBytes;
}

// Data blocks are 64-byte aligned. Large blocks are pages of their own (large_blocks.h); the
// sanitizer build keeps them on the heap so that out-of-bounds access is seen.
constexpr size_t kAlignment = quarix::detail::kDataAlignment;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMapThreshold = static_cast<size_t>(-1);
#else
constexpr size_t kMapThreshold = quarix::detail::kLargeBlockSize;
#endif

size_t paddedSize(size_t bytes) {
  return (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

namespace quarix {

size_t arrayByteLimit() { return detail::byteLimit.load(std::memory_order_relaxed); }

void setArrayByteLimit(size_t bytes) { detail::byteLimit.store(bytes, std::memory_order_relaxed); }

}  // namespace quarix

namespace quarix::detail {

// Read at every creation, so a plain global rather than a function's static, whose guard every
// read would test. Set from the environment when the library loads; a value created before that
// (by another static initialiser) sees no limit.
constinit std::atomic<size_t> byteLimit{kUnlimitedArrayBytes};
namespace {
struct ByteLimitAtLoad {
  ByteLimitAtLoad() { byteLimit = byteLimitFromEnvironment(); }
} byteLimitAtLoad;
}  // namespace

void* allocateData(size_t bytes, void*& block, Fill fill) {
  block = nullptr;
  if (bytes > static_cast<size_t>(-1) - 2 * kAlignment) return nullptr;
  const size_t size = paddedSize(bytes);
  if (size >= kMapThreshold) return block = takeLargeBlock(size, fill);
  // Plain malloc and alignment by hand: aligned allocation is a slow path of the allocator, and
  // small values come and go at a high rate.
  block = std::malloc(size + kAlignment - 1);  // malloc keeps to the allocator's fast caches
  if (block == nullptr) return nullptr;
  void* data = smallBlockData(block);
  if (fill == Fill::zeroed) std::memset(data, 0, size);
  return data;
}

void releaseData(void* block, size_t bytes) {
  if (block == nullptr) return;
  const size_t size = paddedSize(bytes);
  if (size >= kMapThreshold) {
    giveBackLargeBlock(block, size);
  } else {
    std::free(block);
  }
}

}  // namespace quarix::detail

void* vqMalloc(size_t size) {
  if (size > quarix::arrayByteLimit()) return nullptr;
  void* block = std::malloc(std::max<size_t>(size, 1));
  if (block == nullptr) return nullptr;
  if (CallArena* arena = CallArena::current()) {
    try {
      arena->adoptBlock(block);
    } catch (const std::bad_alloc&) {
      std::free(block);
      return nullptr;
    }
  }
  return block;
}

void* vqCalloc(size_t count, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* block = vqMalloc(bytes);
  if (block != nullptr) std::memset(block, 0, std::max<size_t>(bytes, 1));
  return block;
}

void vqFree(void* block) {
  if (block == nullptr) return;
  if (CallArena* arena = CallArena::current()) arena->forgetBlockInChain(block);
  std::free(block);
}
