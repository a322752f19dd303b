#include "rgb_line_split.h"

#include "rgb_deinterleave.h"

namespace avread {
namespace {

#if defined(AVREAD_SSSE3_SPLIT)
// The pixels of whole rounds of sixteen; returns how many it split.
__attribute__((target("ssse3"))) int splitRounds(const uint8_t* pixels, int width,
                                                 const std::array<uint8_t*, 3>& components) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i lines[3];
    splitSixteenPixels(pixels + 3 * x, lines);
    for (int c = 0; c < 3; ++c) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(components[c] + x), lines[c]);
    }
  }
  return x;
}
#endif

}  // namespace

void splitRgbLine(const uint8_t* pixels, int width, const std::array<uint8_t*, 3>& components) {
  int x = 0;
#if defined(AVREAD_SSSE3_SPLIT)
  if (hasSsse3()) x = splitRounds(pixels, width, components);
#endif
  uint8_t* red = components[0];
  uint8_t* green = components[1];
  uint8_t* blue = components[2];
  for (; x < width; ++x) {
    red[x] = pixels[3 * x];
    green[x] = pixels[3 * x + 1];
    blue[x] = pixels[3 * x + 2];
  }
}

}  // namespace avread
