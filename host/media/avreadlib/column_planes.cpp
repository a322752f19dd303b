#include "column_planes.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include "media/byte_transpose.h"
#endif

namespace avread {
namespace {

// Where the source's lines land: the rows from `top` of columns `height` samples long.
struct ColumnRows {
  int top;
  int height;
};

// The columns [begin, end) of source lines [first, lines), sample by sample.
void copyColumns(const uint8_t* source, int linesize, int components, int begin, int end, int first,
                 int lines, ColumnRows rows, const std::array<uint8_t*, 3>& planes) {
  for (int c = 0; c < components; ++c) {
    for (int x = begin; x < end; ++x) {
      uint8_t* column = planes[c] + static_cast<size_t>(x) * rows.height + rows.top;
      const uint8_t* sample = source + static_cast<ptrdiff_t>(x) * components + c;
      for (int y = first; y < lines; ++y) column[y] = sample[static_cast<ptrdiff_t>(y) * linesize];
    }
  }
}

#if defined(__SSE2__)
#define AVREAD_TILE_TRANSPOSE 1

void storeColumns(const __m128i* lines, uint8_t* plane, int x, int y, ColumnRows rows) {
  for (int i = 0; i < 16; ++i) {
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(plane + static_cast<size_t>(x + i) * rows.height + rows.top + y),
        lines[i]);
  }
}

// One plane, 16 columns from x, in whole tiles; returns the lines done.
int transposePlaneStrip(const uint8_t* source, int linesize, int x, int lines, ColumnRows rows,
                        uint8_t* plane) {
  const int done = lines & ~15;
  __m128i tile[16];
  for (int y = 0; y < done; y += 16) {
    media::transposeByteTile(source + static_cast<ptrdiff_t>(y) * linesize + x,
                             static_cast<size_t>(linesize), tile);
    storeColumns(tile, plane, x, y, rows);
  }
  return done;
}

// Packed RGB24, 16 pixels from x, in whole tiles. The 16 lines of 48 bytes are transposed as three
// byte tiles: byte j of every line then holds component j % 3 of pixel j / 3, a piece of a picture
// column of that plane, so the split into components costs nothing. Stored plane by plane, which
// the processor's store buffers take faster. Returns the lines done.
int transposeRgbStrip(const uint8_t* source, int linesize, int x, int lines, ColumnRows rows,
                      const std::array<uint8_t*, 3>& planes) {
  const int done = lines & ~15;
  __m128i bytes[48];
  for (int y = 0; y < done; y += 16) {
    for (int third = 0; third < 3; ++third) {
      media::transposeByteTile(source + static_cast<ptrdiff_t>(y) * linesize + 3 * x + 16 * third,
                               static_cast<size_t>(linesize), bytes + 16 * third);
    }
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 16; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(
                             planes[c] + static_cast<size_t>(x + i) * rows.height + rows.top + y),
                         bytes[3 * i + c]);
      }
    }
  }
  return done;
}
#endif

// Pieces of columns at most this long fit in two cache lines, their first and last bytes'.
constexpr int kShortPiece = 64;
static_assert(kBandLines <= kShortPiece);

// Whole strips of 16 columns from begin, the lines under their tiles included; returns where they
// end (the rest is left to the caller).
int transposeStrips(const uint8_t* source, int linesize, int components, int begin, int end,
                    int lines, ColumnRows rows, const std::array<uint8_t*, 3>& planes) {
  int x = begin;
#if defined(AVREAD_TILE_TRANSPOSE)
  for (; x + 16 <= end; x += 16) {
    // The next strip's short pieces of RGB columns, fetched ahead for writing. The pieces of a
    // band lie too far apart for the processor to see them coming, and each store into a column
    // out of the cache would wait for its line: a 1080p picture's band transposes into outputs
    // out of the cache took 1.9 ms without, 1.2 ms with. (Written out here: a function that only
    // prefetches counts as one without effects, and its calls are dropped.)
    if (components == 3 && lines <= kShortPiece && x + 32 <= end) {
      for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 16; ++i) {
          const uint8_t* piece =
              planes[c] + static_cast<size_t>(x + 16 + i) * rows.height + rows.top;
          _mm_prefetch(reinterpret_cast<const char*>(piece), _MM_HINT_T0);
          _mm_prefetch(reinterpret_cast<const char*>(piece + lines - 1), _MM_HINT_T0);
        }
      }
    }
    const int done = components == 3
                         ? transposeRgbStrip(source, linesize, x, lines, rows, planes)
                         : transposePlaneStrip(source, linesize, x, lines, rows, planes[0]);
    copyColumns(source, linesize, components, x, x + 16, done, lines, rows, planes);
  }
#else
  (void)source, (void)linesize, (void)components, (void)end, (void)lines, (void)rows, (void)planes;
#endif
  return x;
}

// The columns [begin, end) of `lines` source lines.
void transposeColumns(const uint8_t* source, int linesize, int components, int begin, int end,
                      int lines, ColumnRows rows, const std::array<uint8_t*, 3>& planes) {
  const int done = transposeStrips(source, linesize, components, begin, end, lines, rows, planes);
  copyColumns(source, linesize, components, done, end, 0, lines, rows, planes);
}

// The decoder keeps a thread a processor busy: a copy needs only a few more, and idle ones would
// spin beside the decoder's.
constexpr int kCopyThreads = 4;

// Below this many samples a task costs more than it saves.
constexpr int kSamplesPerTask = 1 << 16;

// work(r) over ranges r of [0, count), on the copy threads when there are more than `grain`.
template <typename Work>
void forEachRange(int count, int grain, const Work& work) {
  if (count <= grain) {
    work(tbb::blocked_range<int>(0, count));
    return;
  }
  // No more than the machine has: TBB warns on standard error of a request past its limit.
  static tbb::task_arena arena(std::min(kCopyThreads, tbb::info::default_concurrency()));
  arena.execute([&] { tbb::parallel_for(tbb::blocked_range<int>(0, count, grain), work); });
}

}  // namespace

void forEachColumnStrip(int width, int height, const std::function<void(int, int)>& work) {
  constexpr int kTileColumns = 16;
  const int tiles = (width + kTileColumns - 1) / kTileColumns;
  const int grain = std::max(1, kSamplesPerTask / (kTileColumns * std::max(1, height)));
  forEachRange(tiles, grain, [&](const tbb::blocked_range<int>& r) {
    work(r.begin() * kTileColumns, std::min(width, r.end() * kTileColumns));
  });
}

void forEachLineBand(int width, int height, const std::function<void(int, int)>& work) {
  const int bands = (height + kBandLines - 1) / kBandLines;
  const int grain = std::max(1, kSamplesPerTask / (kBandLines * std::max(1, width)));
  forEachRange(bands, grain, [&](const tbb::blocked_range<int>& r) {
    for (int band = r.begin(); band < r.end(); ++band) {
      const int top = band * kBandLines;
      work(top, std::min(kBandLines, height - top));
    }
  });
}

void transposeIntoColumns(const uint8_t* source, int linesize, int components, int width,
                          int height, const std::array<uint8_t*, 3>& planes) {
  forEachColumnStrip(width, height, [&](int begin, int end) {
    transposeColumns(source, linesize, components, begin, end, height, {0, height}, planes);
  });
}

void transposeBandIntoColumns(const uint8_t* band, int linesize, int components, int width, int top,
                              int lines, int height, const std::array<uint8_t*, 3>& planes) {
  transposeColumns(band, linesize, components, 0, width, lines, {top, height}, planes);
}

}  // namespace avread
