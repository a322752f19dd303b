#include "bayer_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace peloframekit::BayerUtil {

namespace {

// Every kernel weight is a multiple of 0.5, so twice a weighted sum is an integer: the weights
// below are the doubled ones, and S / 8 = (2S) / 16 floors to (2S) >> 4 exactly. Clamping that
// integer to the sample range gives what clamping the double and truncating it gives.
//
// Doubled sums stay within 28 * max and -12 * max, so 8-bit samples fit 16-bit lanes and 16-bit
// samples 32-bit lanes.
template <class T>
using Lane = std::conditional_t<sizeof(T) == 1, std::int16_t, std::int32_t>;

template <class T>
inline T toSample(Lane<T> doubledSum) {
  constexpr Lane<T> kZero = 0;
  constexpr Lane<T> kMax = std::numeric_limits<T>::max();
  return static_cast<T>(std::min(std::max(static_cast<Lane<T>>(doubledSum >> 4), kZero), kMax));
}

// The five padded columns around one output column, each shifted so that index i is the padded
// row of output row i; taps reach from index -2 to rows + 1.
template <class T>
struct ColumnWindow {
  const T* farLeft;
  const T* left;
  const T* centre;
  const T* right;
  const T* farRight;
};

// A pass reads the samples of two neighbouring rows as one word, so that the rows of its own parity
// and those of the other parity come apart without shuffles: the low half is the upper row (x86 is
// little-endian). A word is as wide as a lane.
template <class T>
using RowPair = std::make_unsigned_t<Lane<T>>;

template <class T>
struct SplitPair {
  Lane<T> upper;
  Lane<T> lower;
};

template <class T>
inline SplitPair<T> rowPairAt(const T* first) {
  RowPair<T> pair;
  std::memcpy(&pair, first, sizeof pair);
  constexpr unsigned kBits = 8 * sizeof(T);
  return {static_cast<Lane<T>>(pair & ((RowPair<T>{1} << kBits) - 1)),
          static_cast<Lane<T>>(pair >> kBits)};
}

// The 21 taps of the kernels around output row i, named by where they lie from it.
template <class T>
struct Neighbourhood {
  Lane<T> sample;
  Lane<T> above, below;           // rows i - 1, i + 1 of the column
  Lane<T> farAbove, farBelow;     // rows i - 2, i + 2
  Lane<T> leftOf, rightOf;        // row i of the neighbour columns
  Lane<T> farLeftOf, farRightOf;  // row i two columns away
  Lane<T> diagonals;              // rows i - 1 and i + 1 of the neighbour columns, summed
};

// Every word read lies inside its padded column: rows -2 ... rows + 1 of the window.
template <class T>
[[gnu::always_inline]] inline Neighbourhood<T> neighbourhoodOf(const ColumnWindow<T>& w,
                                                               std::ptrdiff_t i) {
  using L = Lane<T>;
  const SplitPair<T> upCentre = rowPairAt(w.centre + i - 2);
  const SplitPair<T> atCentre = rowPairAt(w.centre + i);
  const SplitPair<T> downCentre = rowPairAt(w.centre + i + 1);
  const SplitPair<T> upLeft = rowPairAt(w.left + i - 1);
  const SplitPair<T> downLeft = rowPairAt(w.left + i + 1);
  const SplitPair<T> upRight = rowPairAt(w.right + i - 1);
  const SplitPair<T> downRight = rowPairAt(w.right + i + 1);
  return {atCentre.upper,
          upCentre.lower,
          atCentre.lower,
          upCentre.upper,
          downCentre.lower,
          upLeft.lower,
          upRight.lower,
          rowPairAt(w.farLeft + i).upper,
          rowPairAt(w.farRight + i).upper,
          static_cast<L>(upLeft.upper + downLeft.upper + upRight.upper + downRight.upper)};
}

// The two interpolated colours of a site, as doubled sums.
template <class T>
struct SiteSums {
  Lane<T> first;
  Lane<T> second;
};

// Green site: ROW gives the colour of the row neighbours, COL (ROW transposed) the colour of the
// column neighbours.
template <class T>
[[gnu::always_inline]] inline SiteSums<T> greenSiteSums(const Neighbourhood<T>& n) {
  using L = Lane<T>;
  const L farVertical = static_cast<L>(n.farAbove + n.farBelow);
  const L farHorizontal = static_cast<L>(n.farLeftOf + n.farRightOf);
  const L common = static_cast<L>(10 * n.sample - 2 * n.diagonals);
  return {static_cast<L>(common + 8 * (n.leftOf + n.rightOf) - 2 * farHorizontal + farVertical),
          static_cast<L>(common + 8 * (n.above + n.below) - 2 * farVertical + farHorizontal)};
}

// Red or blue site: G gives green, DIAG the other of red and blue.
template <class T>
[[gnu::always_inline]] inline SiteSums<T> redBlueSiteSums(const Neighbourhood<T>& n) {
  using L = Lane<T>;
  const L cross = static_cast<L>(n.above + n.below + n.leftOf + n.rightOf);
  const L farCross = static_cast<L>(n.farAbove + n.farBelow + n.farLeftOf + n.farRightOf);
  return {static_cast<L>(8 * n.sample + 4 * cross - 2 * farCross),
          static_cast<L>(12 * n.sample + 4 * n.diagonals - 3 * farCross)};
}

// Stores of target[2k] = values[k] for k < count that write no element between, a vector at a
// time with byte-masked stores: each value widened to twice its width lands on its element, and
// the mask keeps the upper halves, the other pass's elements, from being written.
struct MaskedStores {
  [[gnu::target("arch=x86-64-v4")]] static void everyOtherRow(const std::uint8_t* __restrict values,
                                                              std::ptrdiff_t count,
                                                              std::uint8_t* __restrict target) {
    constexpr std::ptrdiff_t kPerStore = 32;
    constexpr std::uint64_t kLowBytes = 0x5555555555555555;
    std::ptrdiff_t k = 0;
    for (; k + kPerStore <= count; k += kPerStore) {
      const __m256i narrow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + k));
      _mm512_mask_storeu_epi8(target + 2 * k, kLowBytes, widenBytes(narrow));
    }
    if (k == count) return;
    alignas(32) std::uint8_t rest[kPerStore] = {};
    std::memcpy(rest, values + k, static_cast<std::size_t>(count - k));
    const __m256i narrow = _mm256_load_si256(reinterpret_cast<const __m256i*>(rest));
    _mm512_mask_storeu_epi8(target + 2 * k, firstElements(count - k, kLowBytes),
                            widenBytes(narrow));
  }

  [[gnu::target("arch=x86-64-v4")]] static void everyOtherRow(
      const std::uint16_t* __restrict values, std::ptrdiff_t count,
      std::uint16_t* __restrict target) {
    constexpr std::ptrdiff_t kPerStore = 16;
    constexpr std::uint64_t kLowHalves = 0x55555555;
    std::ptrdiff_t k = 0;
    for (; k + kPerStore <= count; k += kPerStore) {
      const __m256i narrow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + k));
      _mm512_mask_storeu_epi16(target + 2 * k, kLowHalves, widenHalves(narrow));
    }
    if (k == count) return;
    alignas(32) std::uint16_t rest[kPerStore] = {};
    std::memcpy(rest, values + k, static_cast<std::size_t>(count - k) * sizeof(std::uint16_t));
    const __m256i narrow = _mm256_load_si256(reinterpret_cast<const __m256i*>(rest));
    _mm512_mask_storeu_epi16(target + 2 * k,
                             static_cast<__mmask32>(firstElements(count - k, kLowHalves)),
                             widenHalves(narrow));
  }

 private:
  // Every value zero-extended (the masked forms: the others leave lanes undefined first, which the
  // compiler takes for a read of an uninitialised value).
  [[gnu::target("arch=x86-64-v4")]] static __m512i widenBytes(__m256i narrow) {
    return _mm512_maskz_cvtepu8_epi16(~__mmask32{0}, narrow);
  }
  [[gnu::target("arch=x86-64-v4")]] static __m512i widenHalves(__m256i narrow) {
    return _mm512_maskz_cvtepu16_epi32(~__mmask16{0}, narrow);
  }

  // The mask of a vector's first count values: 2 count - 1 elements of the full mask all.
  static constexpr std::uint64_t firstElements(std::ptrdiff_t count, std::uint64_t all) {
    return all & ((std::uint64_t{1} << (2 * count - 1)) - 1);
  }
};

// Rows first, first + 2, ... below rows of one column, with byte-masked stores: the kernel's two
// colours into firstColour and secondColour, the sample into measured; no other row is written.
// The rows are computed a chunk at a time into contiguous buffers, where the arithmetic
// vectorises, and then stored.
template <class T, class Kernel>
[[gnu::always_inline]] inline void fillColumnRowsMasked(ColumnWindow<T> w, std::ptrdiff_t first,
                                                        std::ptrdiff_t rows, T* firstColour,
                                                        T* secondColour, T* measured,
                                                        Kernel kernel) {
  constexpr std::ptrdiff_t kChunk = 256;
  T firstChunk[kChunk];
  T secondChunk[kChunk];
  T measuredChunk[kChunk];
  for (std::ptrdiff_t start = first; start < rows; start += 2 * kChunk) {
    const std::ptrdiff_t count = std::min(kChunk, (rows - start + 1) / 2);
    for (std::ptrdiff_t k = 0; k < count; ++k) {
      const Neighbourhood<T> n = neighbourhoodOf(w, start + 2 * k);
      const SiteSums<T> sums = kernel(n);
      firstChunk[k] = toSample<T>(sums.first);
      secondChunk[k] = toSample<T>(sums.second);
      measuredChunk[k] = static_cast<T>(n.sample);
    }
    MaskedStores::everyOtherRow(firstChunk, count, firstColour + start);
    MaskedStores::everyOtherRow(secondChunk, count, secondColour + start);
    MaskedStores::everyOtherRow(measuredChunk, count, measured + start);
  }
}

// target[0] = value, as the lower half of the word of target[0] and target[1]: the other half,
// the other pass's element, is written back as it was read.
template <class T>
[[gnu::always_inline]] inline void storeLowerHalf(T* target, T value) {
  constexpr unsigned kBits = 8 * sizeof(T);
  constexpr RowPair<T> kUpperHalf = static_cast<RowPair<T>>(~RowPair<T>{0} << kBits);
  RowPair<T> word;
  std::memcpy(&word, target, sizeof word);
  word = static_cast<RowPair<T>>((word & kUpperHalf) | value);
  std::memcpy(target, &word, sizeof word);
}

// The same rows without byte masks: each row is stored with the row below it as one word, which
// the compiler vectorises together with the arithmetic. Writing the other pass's element back is
// sound only while no other pass can write this column, which holding its tile alone (ColumnTiles)
// guarantees. A last row with no row below it in the column takes an element store, as its word
// would reach into the next column, which may be in another task's tile.
template <class T, class Kernel>
[[gnu::always_inline]] inline void fillColumnRowsPaired(ColumnWindow<T> w, std::ptrdiff_t first,
                                                        std::ptrdiff_t rows,
                                                        T* __restrict firstColour,
                                                        T* __restrict secondColour,
                                                        T* __restrict measured, Kernel kernel) {
  const auto pairedEnd = first + 2 * ((rows - first) / 2);
#pragma GCC ivdep
  for (std::ptrdiff_t i = first; i < pairedEnd; i += 2) {
    const Neighbourhood<T> n = neighbourhoodOf(w, i);
    const SiteSums<T> sums = kernel(n);
    storeLowerHalf(firstColour + i, toSample<T>(sums.first));
    storeLowerHalf(secondColour + i, toSample<T>(sums.second));
    storeLowerHalf(measured + i, static_cast<T>(n.sample));
  }
  if (pairedEnd < rows) {
    const Neighbourhood<T> n = neighbourhoodOf(w, pairedEnd);
    const SiteSums<T> sums = kernel(n);
    firstColour[pairedEnd] = toSample<T>(sums.first);
    secondColour[pairedEnd] = toSample<T>(sums.second);
    measured[pairedEnd] = static_cast<T>(n.sample);
  }
}

// The column kernels, built for two levels of processor: with byte-masked stores (the whole
// x86-64-v4 level), and for the widest of the rest, which the loader picks.
template <class T, SiteSums<T> (*kernel)(const Neighbourhood<T>&)>
[[gnu::target("arch=x86-64-v4")]] void siteColumnMasked(ColumnWindow<T> w, std::ptrdiff_t first,
                                                        std::ptrdiff_t rows, T* firstColour,
                                                        T* secondColour, T* measured) {
  fillColumnRowsMasked(w, first, rows, firstColour, secondColour, measured, kernel);
}

#define BAYER_CLONES [[gnu::target_clones("avx2", "default")]]

BAYER_CLONES void greenSiteColumn8(ColumnWindow<std::uint8_t> w, std::ptrdiff_t first,
                                   std::ptrdiff_t rows, std::uint8_t* rowColour,
                                   std::uint8_t* columnColour, std::uint8_t* measured) {
  fillColumnRowsPaired(w, first, rows, rowColour, columnColour, measured,
                       greenSiteSums<std::uint8_t>);
}
BAYER_CLONES void greenSiteColumn16(ColumnWindow<std::uint16_t> w, std::ptrdiff_t first,
                                    std::ptrdiff_t rows, std::uint16_t* rowColour,
                                    std::uint16_t* columnColour, std::uint16_t* measured) {
  fillColumnRowsPaired(w, first, rows, rowColour, columnColour, measured,
                       greenSiteSums<std::uint16_t>);
}
BAYER_CLONES void redBlueSiteColumn8(ColumnWindow<std::uint8_t> w, std::ptrdiff_t first,
                                     std::ptrdiff_t rows, std::uint8_t* green,
                                     std::uint8_t* opposite, std::uint8_t* measured) {
  fillColumnRowsPaired(w, first, rows, green, opposite, measured, redBlueSiteSums<std::uint8_t>);
}
BAYER_CLONES void redBlueSiteColumn16(ColumnWindow<std::uint16_t> w, std::ptrdiff_t first,
                                      std::ptrdiff_t rows, std::uint16_t* green,
                                      std::uint16_t* opposite, std::uint16_t* measured) {
  fillColumnRowsPaired(w, first, rows, green, opposite, measured, redBlueSiteSums<std::uint16_t>);
}

#undef BAYER_CLONES

bool hasMaskedStores() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("x86-64-v4") != 0);
  return has;
}

// The column kernels of each sample type for this processor.
template <class T>
struct ColumnKernels;
template <>
struct ColumnKernels<std::uint8_t> {
  static constexpr auto greenSite = greenSiteColumn8;
  static constexpr auto redBlueSite = redBlueSiteColumn8;
};
template <>
struct ColumnKernels<std::uint16_t> {
  static constexpr auto greenSite = greenSiteColumn16;
  static constexpr auto redBlueSite = redBlueSiteColumn16;
};

template <class T>
struct ColumnKernelsFor {
  using Column = void (*)(ColumnWindow<T>, std::ptrdiff_t, std::ptrdiff_t, T*, T*, T*);
  static Column greenSite() {
    return hasMaskedStores() ? siteColumnMasked<T, greenSiteSums<T>> : ColumnKernels<T>::greenSite;
  }
  static Column redBlueSite() {
    return hasMaskedStores() ? siteColumnMasked<T, redBlueSiteSums<T>>
                             : ColumnKernels<T>::redBlueSite;
  }
};

}  // namespace

template <class T>
void fillCellPosition(const PaddedRawImage<T>& padded, BayerSiteKind kind, CellPosition position,
                      std::size_t firstColumn, std::size_t endColumn, const RgbPlanes<T>& planes) {
  const std::size_t rows = padded.rows();
  const std::size_t border = PaddedRawImage<T>::kBorder;
  const auto firstRow = static_cast<std::ptrdiff_t>(position.rowParity);
  std::size_t column = firstColumn + ((firstColumn & 1) != position.columnParity ? 1 : 0);
  for (; column < endColumn; column += 2) {
    // Output column j is padded column j + 2, so its window is padded columns j ... j + 4.
    const auto at = [&](std::size_t paddedColumn) { return padded.column(paddedColumn) + border; };
    const ColumnWindow<T> window{at(column), at(column + 1), at(column + 2), at(column + 3),
                                 at(column + 4)};
    const std::size_t offset = column * rows;
    T* red = planes.red + offset;
    T* green = planes.green + offset;
    T* blue = planes.blue + offset;
    const auto n = static_cast<std::ptrdiff_t>(rows);
    switch (kind) {
      case BayerSiteKind::GreenInRedRow:
        ColumnKernelsFor<T>::greenSite()(window, firstRow, n, red, blue, green);
        break;
      case BayerSiteKind::GreenInBlueRow:
        ColumnKernelsFor<T>::greenSite()(window, firstRow, n, blue, red, green);
        break;
      case BayerSiteKind::RedSite:
        ColumnKernelsFor<T>::redBlueSite()(window, firstRow, n, green, blue, red);
        break;
      case BayerSiteKind::BlueSite:
        ColumnKernelsFor<T>::redBlueSite()(window, firstRow, n, green, red, blue);
        break;
    }
  }
}

template void fillCellPosition(const PaddedRawImage<std::uint8_t>&, BayerSiteKind, CellPosition,
                               std::size_t, std::size_t, const RgbPlanes<std::uint8_t>&);
template void fillCellPosition(const PaddedRawImage<std::uint16_t>&, BayerSiteKind, CellPosition,
                               std::size_t, std::size_t, const RgbPlanes<std::uint16_t>&);

}  // namespace peloframekit::BayerUtil
