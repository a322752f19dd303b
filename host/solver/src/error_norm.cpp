#include "internal/error_norm.h"

#include <algorithm>
#include <cmath>

namespace quarix::solver::detail {

bool isFrozenBlock(const double* block, std::size_t blockSize) {
  bool frozen = false;
  for (std::size_t i = 0; i < blockSize; ++i) frozen |= !std::isfinite(block[i]);
  return frozen;
}

ErrorNorm::ErrorNorm(std::size_t n, std::size_t blockSize, double relTol, const double* absTol,
                     double absTolForAll)
    : n_(n),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      relTol_(relTol),
      absTol_(absTol),
      absTolForAll_(absTolForAll) {}

// The largest block's mean square first, one square root at the end: the same value as the largest
// block norm (division and square root are monotone and correctly rounded), for many small blocks
// at a fraction of the cost.
double ErrorNorm::operator()(const double* error, const double* y, const double* z) const {
  double largest = 0;
  for (std::size_t first = 0; first < n_; first += blockSize_) {
    if (isFrozenBlock(y + first, blockSize_)) continue;
    double sum = 0;
    for (std::size_t i = first; i < first + blockSize_; ++i) {
      const double atol = absTol_ != nullptr ? absTol_[i] : absTolForAll_;
      const double scaled =
          error[i] / (atol + relTol_ * std::max(std::fabs(y[i]), std::fabs(z[i])));
      sum += scaled * scaled;
    }
    if (std::isnan(sum)) return sum;
    largest = std::max(largest, sum);
  }
  return std::sqrt(largest / static_cast<double>(blockSize_));
}

}  // namespace quarix::solver::detail
