#include "column_planes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace avread {
namespace {

// Sizes around the 16 x 16 tiles (none, one, several, with and without edges) and the bands of
// lines, lines padded beyond the picture, and pictures large enough to be split over several
// tasks; one plane and packed RGB24, the whole picture at once and band by band. Each plane has a
// guard byte after it that must stay untouched.
TEST(ColumnPlanes, EverySampleLandsInItsColumnAtAnySize) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1},
                        {15, 17},
                        {16, 16},
                        {17, 15},
                        {33, 32},
                        {48, 49},
                        {641, 6},
                        {700, 300},
                        {1926, 98},
                        {40, 2 * kBandLines},
                        {70, 3 * kBandLines + 17}};
  for (int components : {1, 3}) {
    for (const Size& size : sizes) {
      for (bool inBands : {false, true}) {
        const int width = size.width, height = size.height;
        SCOPED_TRACE(std::to_string(components) + " components, " + std::to_string(width) + " x " +
                     std::to_string(height) + (inBands ? " in bands" : ""));
        const int linesize = components * width + 5;
        std::vector<uint8_t> picture(static_cast<size_t>(linesize) * height);
        for (size_t i = 0; i < picture.size(); ++i) {
          picture[i] = static_cast<uint8_t>(i * 7 + i / 251);
        }
        const size_t plane = static_cast<size_t>(width) * height;
        std::vector<std::vector<uint8_t>> planes(components, std::vector<uint8_t>(plane + 1, 0xA5));
        std::array<uint8_t*, 3> targets{};
        for (int c = 0; c < components; ++c) targets[c] = planes[c].data();
        if (inBands) {
          forEachLineBand(width, height, [&](int top, int lines) {
            transposeBandIntoColumns(picture.data() + static_cast<size_t>(top) * linesize, linesize,
                                     components, width, top, lines, height, targets);
          });
        } else {
          transposeIntoColumns(picture.data(), linesize, components, width, height, targets);
        }
        for (int c = 0; c < components; ++c) {
          std::vector<uint8_t> expected(plane + 1, 0xA5);
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
              expected[static_cast<size_t>(x) * height + y] =
                  picture[static_cast<size_t>(y) * linesize + x * components + c];
            }
          }
          EXPECT_EQ(planes[c], expected) << "component " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace avread
