// The split of the result into bands of whole columns that the four position tasks share, so that
// no two tasks ever write the same part of the result at once: a tile is held by one task at a
// time, and a task that finds a tile held moves on to another and comes back for it later.
//
//   ColumnTiles tiles(columns);
//   tiles.forEachTile([&](std::size_t first, std::size_t end) { fillColumns(first, end); });
//
// Positions of one column parity interleave their rows in the same words and cache lines: holding
// tiles alone lets a task store a word of its row and the other's row (unchanged) without a race,
// and keeps those lines with one core at a time. Taking the lowest free tile keeps the tasks
// sweeping the image together, so a tile's lines are still in cache when the next task comes.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace peloframekit::BayerUtil {

class ColumnTiles {
 public:
  // Even, so that every tile holds both column parities.
  static constexpr std::size_t kColumnsPerTile = 16;

  explicit ColumnTiles(std::size_t columns)
      : columns_(columns), held_((columns + kColumnsPerTile - 1) / kColumnsPerTile) {}

  std::size_t count() const { return held_.size(); }

  // Runs work(firstColumn, endColumn) once on every tile, each time holding that tile alone. Any
  // number of callers may run this at once; each visits every tile. Returns when all are done.
  template <class Work>
  void forEachTile(Work&& work) {
    std::vector<bool> done(count(), false);
    std::size_t firstPending = 0;
    while (firstPending < count()) {
      if (!visitLowestFreeTile(done, firstPending, work)) std::this_thread::yield();
      while (firstPending < count() && done[firstPending]) ++firstPending;
    }
  }

 private:
  template <class Work>
  bool visitLowestFreeTile(std::vector<bool>& done, std::size_t firstPending, Work& work) {
    for (std::size_t tile = firstPending; tile < count(); ++tile) {
      if (done[tile] || held_[tile].exchange(true, std::memory_order_acquire)) continue;
      const std::size_t first = tile * kColumnsPerTile;
      work(first, std::min(first + kColumnsPerTile, columns_));
      held_[tile].store(false, std::memory_order_release);
      done[tile] = true;
      return true;
    }
    return false;
  }

  std::size_t columns_;
  std::vector<std::atomic<bool>> held_;
};

}  // namespace peloframekit::BayerUtil
