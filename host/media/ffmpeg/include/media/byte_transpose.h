// The 16 x 16 byte transpose behind the fast paths of picture conversion: 16 input columns of 16
// contiguous samples become 16 pieces of picture lines. Four rounds of the same byte interleave of
// registers i and i + 8 rotate the 8-bit (register, byte) index by four, which swaps its halves.
//
//   __m128i lines[16];
//   transposeByteTile(column0, columnStep, lines);  // lines[i]: sample i of each column
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace media {

// 16 columns already loaded into lines, transposed in place.
inline void transposeLoadedByteTile(__m128i* lines) {
  __m128i next[16];
  // Four rounds, back and forth between the two arrays, end in lines.
  auto round = [](const __m128i* from, __m128i* to) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      to[2 * i] = _mm_unpacklo_epi8(from[i], from[i + 8]);
      to[2 * i + 1] = _mm_unpackhi_epi8(from[i], from[i + 8]);
    }
  };
  round(lines, next);
  round(next, lines);
  round(lines, next);
  round(next, lines);
}

inline void transposeByteTile(const uint8_t* source, size_t step, __m128i* lines) {
  for (int i = 0; i < 16; ++i) {
    lines[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * step));
  }
  transposeLoadedByteTile(lines);
}

}  // namespace media
