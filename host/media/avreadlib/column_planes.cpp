#include "column_planes.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include "media/byte_transpose.h"
#endif
#include "rgb_deinterleave.h"

namespace avread {
namespace {

// The columns [begin, end) of lines [top, height), sample by sample.
void copyColumns(const uint8_t* source, int linesize, int components, int begin, int end, int top,
                 int height, const std::array<uint8_t*, 3>& planes) {
  for (int c = 0; c < components; ++c) {
    for (int x = begin; x < end; ++x) {
      uint8_t* column = planes[c] + static_cast<size_t>(x) * height;
      const uint8_t* sample = source + static_cast<ptrdiff_t>(x) * components + c;
      for (int y = top; y < height; ++y) column[y] = sample[static_cast<ptrdiff_t>(y) * linesize];
    }
  }
}

#if defined(__SSE2__) && defined(AVREAD_SSSE3_SPLIT)
#define AVREAD_TILE_TRANSPOSE 1

void storeColumns(const __m128i* lines, uint8_t* plane, int x, int y, int height) {
  for (int i = 0; i < 16; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + static_cast<size_t>(x + i) * height + y),
                     lines[i]);
  }
}

// One plane, 16 columns from x, in whole tiles; returns the lines done.
int transposePlaneStrip(const uint8_t* source, int linesize, int x, int height, uint8_t* plane) {
  const int done = height & ~15;
  __m128i lines[16];
  for (int y = 0; y < done; y += 16) {
    media::transposeByteTile(source + static_cast<ptrdiff_t>(y) * linesize + x,
                             static_cast<size_t>(linesize), lines);
    storeColumns(lines, plane, x, y, height);
  }
  return done;
}

// Packed RGB24, 16 pixels from x, in whole tiles: each tile's lines split into components, then
// transposed. Returns the lines done.
__attribute__((target("ssse3"))) int transposeRgbStrip(const uint8_t* source, int linesize, int x,
                                                       int height,
                                                       const std::array<uint8_t*, 3>& planes) {
  const int done = height & ~15;
  __m128i tiles[3][16];
  for (int y = 0; y < done; y += 16) {
#pragma GCC unroll 16
    for (int line = 0; line < 16; ++line) {
      __m128i components[3];
      splitSixteenPixels(source + static_cast<ptrdiff_t>(y + line) * linesize + 3 * x, components);
      for (int c = 0; c < 3; ++c) tiles[c][line] = components[c];
    }
    for (int c = 0; c < 3; ++c) {
      media::transposeLoadedByteTile(tiles[c]);
      storeColumns(tiles[c], planes[c], x, y, height);
    }
  }
  return done;
}
#endif

// Whole strips of 16 columns from begin, the lines under their tiles included; returns where they
// end (the rest is left to the caller).
int transposeStrips(const uint8_t* source, int linesize, int components, int begin, int end,
                    int height, const std::array<uint8_t*, 3>& planes) {
  int x = begin;
#if defined(AVREAD_TILE_TRANSPOSE)
  if (components == 3 && !hasSsse3()) return x;
  for (; x + 16 <= end; x += 16) {
    const int done = components == 3 ? transposeRgbStrip(source, linesize, x, height, planes)
                                     : transposePlaneStrip(source, linesize, x, height, planes[0]);
    copyColumns(source, linesize, components, x, x + 16, done, height, planes);
  }
#else
  (void)source, (void)linesize, (void)components, (void)end, (void)height, (void)planes;
#endif
  return x;
}

// The decoder keeps a thread a processor busy: a copy needs only a few more, and idle ones would
// spin beside the decoder's.
constexpr int kCopyThreads = 4;

}  // namespace

void forEachColumnStrip(int width, int height, const std::function<void(int, int)>& work) {
  constexpr int kTileColumns = 16;
  constexpr int kSamplesPerTask = 1 << 16;  // below this a task costs more than it saves
  const int tiles = (width + kTileColumns - 1) / kTileColumns;
  const int grain = std::max(1, kSamplesPerTask / (kTileColumns * std::max(1, height)));
  if (tiles <= grain) {
    work(0, width);
    return;
  }
  static tbb::task_arena arena(kCopyThreads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<int>(0, tiles, grain),
                      [&](const tbb::blocked_range<int>& r) {
                        work(r.begin() * kTileColumns, std::min(width, r.end() * kTileColumns));
                      });
  });
}

void transposeIntoColumns(const uint8_t* source, int linesize, int components, int width,
                          int height, const std::array<uint8_t*, 3>& planes) {
  forEachColumnStrip(width, height, [&](int begin, int end) {
    const int done = transposeStrips(source, linesize, components, begin, end, height, planes);
    copyColumns(source, linesize, components, done, end, 0, height, planes);
  });
}

}  // namespace avread
