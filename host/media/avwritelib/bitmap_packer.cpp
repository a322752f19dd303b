#include "bitmap_packer.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

#include "media/byte_transpose.h"
#endif

namespace avwrite {
namespace {

int bitmapStride(int width) { return (3 * width + 3) & ~3; }

// Pixel (x, line y) of plane k of one M x N x 3 signal, or of signal k, with rows as lines.
struct ColumnPlanes {
  const uint8_t* plane[3];  // R, G, B
  int height;
  uint8_t at(int k, int x, int y) const { return plane[k][static_cast<size_t>(x) * height + y]; }
};

void packPixels(const ColumnPlanes& in, int x0, int x1, int y0, int y1, uint8_t* target, int stride,
                int height) {
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = target + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = x0; x < x1; ++x) {
      out[3 * x] = in.at(2, x, y);
      out[3 * x + 1] = in.at(1, x, y);
      out[3 * x + 2] = in.at(0, x, y);
    }
  }
}

#if defined(__x86_64__)
// A BGR line is one byte transpose away: byte r of line y is sample y of column r / 3 of plane
// B, G or R (r % 3 = 0, 1, 2), so 16 such columns transposed give 16 bytes of 16 lines. Bands of
// lines are finished one by one, across the whole width, so each output cache line is written
// whole while it is in the cache.
struct BgrColumns {
  const uint8_t* column[16];
  BgrColumns(const ColumnPlanes& in, int r0) {
    for (int i = 0; i < 16; ++i) {
      int r = r0 + i;
      column[i] = in.plane[2 - r % 3] + static_cast<size_t>(r / 3) * in.height;
    }
  }
};

// The columns' next cache lines, which the band after this one reads, are fetched meanwhile: the
// hardware prefetcher cannot follow thousands of short streams.
inline void prefetchNextLines(const BgrColumns& rows, int y) {
  for (const uint8_t* column : rows.column) {
    _mm_prefetch(reinterpret_cast<const char*>(column + y + 64), _MM_HINT_T0);
  }
}

// Lines [yBegin, yEnd) in bands of 16, bytes [0, 3 x tilesWidth) of each.
void packTiles(const ColumnPlanes& in, int tilesWidth, int yBegin, int yEnd, uint8_t* target,
               int stride, int height) {
  for (int y = yBegin; y < yEnd; y += 16) {
    for (int r0 = 0; r0 < 3 * tilesWidth; r0 += 16) {
      BgrColumns rows(in, r0);
      if (y % 64 == 0) prefetchNextLines(rows, y);
      __m128i lines[16];
      for (int i = 0; i < 16; ++i) {
        lines[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.column[i] + y));
      }
      media::transposeLoadedByteTile(lines);
      uint8_t* out = target + static_cast<size_t>(height - 1 - y) * stride + r0;
      for (int i = 0; i < 16; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out - static_cast<ptrdiff_t>(i) * stride),
                         lines[i]);
      }
    }
  }
}

// The same with 256-bit registers and bands of 32 lines: each of the two lanes transposes its own
// 16 x 16 tile (lines y to y + 15 and y + 16 to y + 31) in the same instructions.
__attribute__((target("avx2"))) inline void interleaveWide(const __m256i* from, __m256i* to) {
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    to[2 * i] = _mm256_unpacklo_epi8(from[i], from[i + 8]);
    to[2 * i + 1] = _mm256_unpackhi_epi8(from[i], from[i + 8]);
  }
}

__attribute__((target("avx2"))) void packWideTiles(const ColumnPlanes& in, int tilesWidth, int yEnd,
                                                   uint8_t* target, int stride, int height) {
  for (int y = 0; y < yEnd; y += 32) {
    for (int r0 = 0; r0 < 3 * tilesWidth; r0 += 16) {
      BgrColumns rows(in, r0);
      if (y % 64 == 0) prefetchNextLines(rows, y);
      __m256i lines[16], next[16];
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) {
        lines[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.column[i] + y));
      }
      // Four rounds, back and forth between the two arrays, end in lines.
      interleaveWide(lines, next);
      interleaveWide(next, lines);
      interleaveWide(lines, next);
      interleaveWide(next, lines);
      uint8_t* low = target + static_cast<size_t>(height - 1 - y) * stride + r0;
      uint8_t* high = low - static_cast<ptrdiff_t>(16) * stride;  // line y + 16
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) {
        const ptrdiff_t line = static_cast<ptrdiff_t>(i) * stride;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low - line), _mm256_castsi256_si128(lines[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high - line),
                         _mm256_extracti128_si256(lines[i], 1));
      }
    }
  }
}

// Byte shuffles that interleave 16 samples of each of B, G and R into 48 bytes of BGR.
struct BgrMasks {
  alignas(16) int8_t mask[3][3][16];  // [output register][colour B, G, R][lane]
  constexpr BgrMasks() : mask{} {
    for (int o = 0; o < 3; ++o)
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 16; ++j) {
          int q = 16 * o + j;
          mask[o][c][j] = static_cast<int8_t>(q % 3 == c ? q / 3 : -128);
        }
  }
};
constexpr BgrMasks kBgrMasks;

// 16 pixels at a time of one line of three planes into BGR; returns the pixels done.
__attribute__((target("ssse3"))) int packLineSsse3(const uint8_t* r, const uint8_t* g,
                                                   const uint8_t* b, int width, uint8_t* out) {
  __m128i masks[3][3];
  for (int o = 0; o < 3; ++o)
    for (int c = 0; c < 3; ++c)
      masks[o][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBgrMasks.mask[o][c]));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i colours[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x))};
    for (int o = 0; o < 3; ++o) {
      __m128i bgr = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(colours[0], masks[o][0]),
                                              _mm_shuffle_epi8(colours[1], masks[o][1])),
                                 _mm_shuffle_epi8(colours[2], masks[o][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16 * o), bgr);
    }
  }
  return x;
}
#endif

// Planes whose picture lines are contiguous (R, G, B, each line `lineStep` bytes after the one
// above) into the bitmap: bottom line first, padding zeroed.
void packLines(const std::array<const uint8_t*, 3>& rgb, const std::array<ptrdiff_t, 3>& lineStep,
               int width, int height, uint8_t* target, int stride) {
#if defined(__x86_64__)
  const bool ssse3 = __builtin_cpu_supports("ssse3");
#endif
  for (int y = 0; y < height; ++y) {
    uint8_t* out = target + static_cast<size_t>(height - 1 - y) * stride;
    const uint8_t* r = rgb[0] + y * lineStep[0];
    const uint8_t* g = rgb[1] + y * lineStep[1];
    const uint8_t* b = rgb[2] + y * lineStep[2];
    int x = 0;
#if defined(__x86_64__)
    if (ssse3) x = packLineSsse3(r, g, b, width, out);
#endif
    for (; x < width; ++x) {
      out[3 * x] = b[x];
      out[3 * x + 1] = g[x];
      out[3 * x + 2] = r[x];
    }
    std::memset(out + 3 * width, 0, stride - 3 * width);
  }
}

}  // namespace

BitmapPacker::BitmapPacker(const VideoFormat& format)
    : format_(format),
      direct_(format.colour == VideoFormat::kRgb &&
              format.sampleType.storage == media::Storage::Uint8) {}

AVPixelFormat BitmapPacker::pixelFormat() const {
  return format_.colour == VideoFormat::kYCbCr ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGR24;
}

int BitmapPacker::frameSize() const {
  if (format_.colour == VideoFormat::kYCbCr) return 2 * format_.width * format_.height;
  return bitmapStride(format_.width) * format_.height;
}

void BitmapPacker::pack(const AVFrame& picture, uint8_t* target) const {
  int width = picture.width;
  int height = picture.height;
  if (picture.format == AV_PIX_FMT_YUV422P) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* luma = picture.data[0] + y * picture.linesize[0];
      const uint8_t* cb = picture.data[1] + y * picture.linesize[1];
      const uint8_t* cr = picture.data[2] + y * picture.linesize[2];
      uint8_t* out = target + static_cast<size_t>(y) * 2 * width;
      for (int x = 0; x < width / 2; ++x) {
        out[4 * x] = luma[2 * x];
        out[4 * x + 1] = cb[x];
        out[4 * x + 2] = luma[2 * x + 1];
        out[4 * x + 3] = cr[x];
      }
    }
    return;
  }
  bool grey = picture.format == AV_PIX_FMT_GRAY8;
  // GBRP keeps its planes in the order G, B, R; grey repeats its one plane.
  const int g = 0, b = grey ? 0 : 1, r = grey ? 0 : 2;
  packLines({picture.data[r], picture.data[g], picture.data[b]},
            {picture.linesize[r], picture.linesize[g], picture.linesize[b]}, width, height, target,
            bitmapStride(width));
}

bool BitmapPacker::packDirectly(const std::array<const void*, 3>& buffers, uint8_t* target) const {
  if (!direct_) return false;
  for (int k = 0; k < (format_.separateSignals ? 3 : 1); ++k) {
    if (!buffers[k])
      throw media::MediaError("The video input " + std::to_string(k) + " is missing");
  }
  int width = format_.width, height = format_.height, stride = bitmapStride(width);
  size_t plane = static_cast<size_t>(width) * height;
  const auto* first = static_cast<const uint8_t*>(buffers[0]);
  ColumnPlanes in{{first, first + plane, first + 2 * plane}, height};
  if (format_.separateSignals) {
    for (int k = 0; k < 3; ++k) in.plane[k] = static_cast<const uint8_t*>(buffers[k]);
  }
  if (!format_.rowsArePictureLines) {
    // Columns are picture lines: each plane holds its lines one after the other.
    packLines({in.plane[0], in.plane[1], in.plane[2]}, {width, width, width}, width, height, target,
              stride);
    return true;
  }
  int tilesWidth = 0, tilesHeight = 0;
#if defined(__x86_64__)
  tilesWidth = width & ~15;
  tilesHeight = height & ~15;
  int wideHeight = __builtin_cpu_supports("avx2") ? height & ~31 : 0;
  if (wideHeight > 0) packWideTiles(in, tilesWidth, wideHeight, target, stride, height);
  packTiles(in, tilesWidth, wideHeight, tilesHeight, target, stride, height);
#endif
  packPixels(in, tilesWidth, width, 0, height, target, stride, height);
  packPixels(in, 0, tilesWidth, tilesHeight, height, target, stride, height);
  for (int y = 0; y < height; ++y) {
    std::memset(target + static_cast<size_t>(y) * stride + 3 * width, 0, stride - 3 * width);
  }
  return true;
}

}  // namespace avwrite
