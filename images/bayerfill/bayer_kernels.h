// The demosaic arithmetic: the gradient-corrected linear interpolation of Malvar, He and Cutler
// (2004), one pass per cell position, over the bordered copy of the raw image.
//
//   fillCellPosition(padded, BayerSiteKind::RedSite, {0, 1}, 0, columns, planes);
//
// A pass gives values to the three planes at the pixels of its position only, in the output
// columns it is given; it cannot fail. Results equal, bit for bit, the double-precision weighted
// sums scaled by 1/8, clamped to the sample range and truncated.
#pragma once

#include <cstddef>

#include "bayer_layout.h"
#include "padded_raw_image.h"

namespace peloframekit::BayerUtil {

// The result's three planes of rows x columns samples each, column-major; borrowed, not owned.
template <class T>
struct RgbPlanes {
  T* red;
  T* green;
  T* blue;
};

// Fills the pixels of position in output columns [firstColumn, endColumn), and no others.
//
// The other position of the same column parity has its pixels between this one's. Without
// byte-masked stores a pass stores the two as one word, the other's as it read it, so two passes
// must never work in the same columns at once (ColumnTiles sees to it).
template <class T>
void fillCellPosition(const PaddedRawImage<T>& padded, BayerSiteKind kind, CellPosition position,
                      std::size_t firstColumn, std::size_t endColumn, const RgbPlanes<T>& planes);

}  // namespace peloframekit::BayerUtil
