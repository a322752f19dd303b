// Sixteen packed RGB24 pixels (48 bytes) split into their red, green and blue bytes with SSSE3 byte
// shuffles, the step of line splitting (the copy into column planes needs none: its byte tiles
// separate the components as they transpose). Callers test hasSsse3() first and are compiled for
// SSSE3 themselves (target attribute), so that the split inlines into their loops.
//
//   if (hasSsse3()) splitSixteenPixels(pixels, components);  // components[c]: byte i of pixel i
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>

#include <cstdint>

#define AVREAD_SSSE3_SPLIT 1

namespace avread {

inline bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

namespace detail {
// For each component, the byte of each of the three registers holding sixteen pixels that goes to
// each output byte (-128 for none, which pshufb makes zero).
struct ShuffleMasks {
  alignas(16) int8_t bytes[3][3][16];
};

constexpr ShuffleMasks makeShuffleMasks() {
  ShuffleMasks masks{};
  for (int component = 0; component < 3; ++component) {
    for (int reg = 0; reg < 3; ++reg) {
      for (int i = 0; i < 16; ++i) {
        int source = 3 * i + component;
        masks.bytes[component][reg][i] =
            static_cast<int8_t>(source / 16 == reg ? source % 16 : -128);
      }
    }
  }
  return masks;
}

inline constexpr ShuffleMasks kShuffleMasks = makeShuffleMasks();
}  // namespace detail

__attribute__((target("ssse3"))) inline void splitSixteenPixels(const uint8_t* pixels,
                                                                __m128i components[3]) {
  __m128i regs[3];
#pragma GCC unroll 3
  for (int r = 0; r < 3; ++r) {
    regs[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * r));
  }
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    __m128i line = _mm_setzero_si128();
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r) {
      const __m128i mask =
          _mm_load_si128(reinterpret_cast<const __m128i*>(detail::kShuffleMasks.bytes[c][r]));
      line = _mm_or_si128(line, _mm_shuffle_epi8(regs[r], mask));
    }
    components[c] = line;
  }
}

}  // namespace avread

#endif
