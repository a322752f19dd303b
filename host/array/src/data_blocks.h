// The blocks behind a value's real and imaginary data: 64-byte aligned, and zeroed unless the
// caller will overwrite them whole. Private to the array library; callers check the host's byte
// limit (quarix::arrayByteLimit) first.
//
//   void* block = nullptr;
//   void* data = quarix::detail::allocateData(bytes, block, Fill::zeroed);  // null when short
//   ...
//   quarix::detail::releaseData(block, bytes);  // block and bytes exactly as allocated
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quarix::detail {

// The host's byte limit (quarix::arrayByteLimit), read here without a call.
extern constinit std::atomic<size_t> byteLimit;

// What a new block holds: zeroes, or whatever it held before (for data the caller overwrites).
enum class Fill { zeroed, unspecified };

// An aligned block of at least bytes, or null. block receives the allocation to hand to
// releaseData, which then owns nothing more: the caller owns it until then.
void* allocateData(size_t bytes, void*& block, Fill fill);
// Data blocks are aligned to this many bytes.
constexpr size_t kDataAlignment = 64;

// The data address allocateData gave for a block of at most a few hundred bytes.
inline void* smallBlockData(void* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  return reinterpret_cast<void*>((address + kDataAlignment - 1) / kDataAlignment * kDataAlignment);
}
// Frees what allocateData put in block (null does nothing); bytes as given to allocateData.
void releaseData(void* block, size_t bytes);

}  // namespace quarix::detail
