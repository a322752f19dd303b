// bayerfill as the host calls it, checked against a plain computation of the interpolation: one
// 5x5 double sum per pixel and plane, over a border mirrored by an explicit table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "quarix/testing.h"

namespace {

using quarix::testing::outcome;
using quarix::testing::scalar;
using quarix::testing::text;
using quarix::testing::values;

// ---- The reference computation ------------------------------------------------------------

enum Kind { GreenInRedRow, GreenInBlueRow, RedSite, BlueSite };

// Weights w(dr, dc), dr = -2..2 top to bottom, dc = -2..2 left to right.
using Kernel = std::array<std::array<double, 5>, 5>;
constexpr Kernel kGreen = {
    {{0, 0, -1, 0, 0}, {0, 0, 2, 0, 0}, {-1, 2, 4, 2, -1}, {0, 0, 2, 0, 0}, {0, 0, -1, 0, 0}}};
constexpr Kernel kRow = {{{0, 0, 0.5, 0, 0},
                          {0, -1, 0, -1, 0},
                          {-1, 4, 5, 4, -1},
                          {0, -1, 0, -1, 0},
                          {0, 0, 0.5, 0, 0}}};
constexpr Kernel kColumn = {{{0, 0, -1, 0, 0},
                             {0, -1, 4, -1, 0},
                             {0.5, 0, 5, 0, 0.5},
                             {0, -1, 4, -1, 0},
                             {0, 0, -1, 0, 0}}};
constexpr Kernel kDiagonal = {{{0, 0, -1.5, 0, 0},
                               {0, 2, 0, 2, 0},
                               {-1.5, 0, 6, 0, -1.5},
                               {0, 2, 0, 2, 0},
                               {0, 0, -1.5, 0, 0}}};

// Kernel of each plane (red, green, blue) at each kind of site; null for the measured colour.
constexpr std::array<std::array<const Kernel*, 3>, 4> kPlaneKernels = {{
    {&kRow, nullptr, &kColumn},      // GreenInRedRow
    {&kColumn, nullptr, &kRow},      // GreenInBlueRow
    {nullptr, &kGreen, &kDiagonal},  // RedSite
    {&kDiagonal, &kGreen, nullptr},  // BlueSite
}};

struct Alignment {
  std::string name;
  std::array<Kind, 4> kinds;  // at (even, even), (even, odd), (odd, even), (odd, odd)
};
const Alignment kAlignments[] = {
    {"bggr", {BlueSite, GreenInBlueRow, GreenInRedRow, RedSite}},
    {"rggb", {RedSite, GreenInRedRow, GreenInBlueRow, BlueSite}},
    {"gbrg", {GreenInBlueRow, BlueSite, RedSite, GreenInRedRow}},
    {"grbg", {GreenInRedRow, RedSite, BlueSite, GreenInBlueRow}},
};

template <class T>
struct Image {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<T> samples;  // column-major
  T at(std::size_t i, std::size_t j) const { return samples[i + j * rows]; }
};

// The raw row (or column) that padded row I copies, by the mirror table.
std::size_t rawSourceOf(std::size_t padded, std::size_t n) {
  if (padded == 0) return 2;
  if (padded == 1) return 1;
  if (padded == n + 2) return n - 2;
  if (padded == n + 3) return n - 3;
  return padded - 2;
}

template <class T>
std::vector<T> referenceDemosaic(const Image<T>& raw, const Alignment& alignment) {
  const std::size_t m = raw.rows;
  const std::size_t n = raw.columns;
  const auto padded = [&](std::size_t I, std::size_t J) {
    return static_cast<double>(raw.at(rawSourceOf(I, m), rawSourceOf(J, n)));
  };
  const double upper = sizeof(T) == 1 ? 255.0 : 65535.0;
  std::vector<T> result(m * n * 3);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < m; ++i) {
      const Kind kind = alignment.kinds[(i % 2) * 2 + j % 2];
      for (int plane = 0; plane < 3; ++plane) {
        T& out = result[i + j * m + plane * m * n];
        const Kernel* kernel = kPlaneKernels[kind][plane];
        if (kernel == nullptr) {
          out = raw.at(i, j);
          continue;
        }
        double sum = 0;
        for (int dr = -2; dr <= 2; ++dr) {
          for (int dc = -2; dc <= 2; ++dc) {
            sum += (*kernel)[dr + 2][dc + 2] * padded(i + 2 + dr, j + 2 + dc);
          }
        }
        double value = sum * 0.125;
        if (value >= upper) {
          value = upper;
        } else if (value < 0.0) {
          value = 0.0;
        }
        out = static_cast<T>(std::trunc(value));
      }
    }
  }
  return result;
}

// ---- Calling the module ---------------------------------------------------------------------

template <class T>
constexpr vqClassID classOf() {
  return sizeof(T) == 1 ? vqUINT8_CLASS : vqUINT16_CLASS;
}

template <class T>
quarix::Value hostImage(const Image<T>& image, std::size_t pages = 1) {
  const std::size_t dims[] = {image.rows, image.columns, pages};
  quarix::Value value(vqCreateNumericArray(3, dims, classOf<T>(), vqREAL));
  std::memcpy(value->data, image.samples.data(), image.samples.size() * sizeof(T));
  return value;
}

class BayerfillTest : public ::testing::Test {
 public:
  quarix::CallResult call(std::vector<quarix::Value> args, int nargout = 1) {
    return host_.call("bayerfill", args, nargout);
  }

  // The demosaic of image, checked to be an M x N x 3 array of the image's class.
  template <class T>
  std::vector<T> demosaic(const Image<T>& image, const std::string& alignment) {
    auto result = call(values(hostImage(image), text(alignment)));
    EXPECT_TRUE(result.ok()) << outcome(result);
    if (!result.ok()) return {};
    const vqArray* rgb = result.outputs[0].get();
    EXPECT_EQ(vqGetClassID(rgb), classOf<T>());
    EXPECT_EQ(vqGetNumberOfDimensions(rgb), 3u);
    const std::size_t* dims = vqGetDimensions(rgb);
    EXPECT_EQ(dims[0], image.rows);
    EXPECT_EQ(dims[1], image.columns);
    EXPECT_EQ(dims[2], 3u);
    const T* data = static_cast<const T*>(vqGetData(rgb));
    return std::vector<T>(data, data + image.rows * image.columns * 3);
  }

  // The identifier of a failed call.
  std::string failure(std::vector<quarix::Value> args) {
    auto result = call(std::move(args));
    EXPECT_FALSE(result.ok());
    return result.ok() ? "ok" : result.error->identifier;
  }

  quarix::Host host_;
};

// ---- Images ---------------------------------------------------------------------------------

template <class T>
using Pattern = std::function<T(std::size_t i, std::size_t j, std::mt19937&)>;

template <class T>
Image<T> makeImage(std::size_t rows, std::size_t columns, const Pattern<T>& pattern) {
  std::mt19937 random(static_cast<unsigned>(rows * 1000 + columns));
  Image<T> image{rows, columns, std::vector<T>(rows * columns)};
  for (std::size_t j = 0; j < columns; ++j) {
    for (std::size_t i = 0; i < rows; ++i) image.samples[i + j * rows] = pattern(i, j, random);
  }
  return image;
}

template <class T>
std::vector<std::pair<std::string, Pattern<T>>> patterns() {
  constexpr T kMax = std::numeric_limits<T>::max();
  return {
      {"flat", [](auto, auto, auto&) { return T(kMax / 3); }},
      {"random", [](auto, auto, auto& r) { return T(r() % (kMax + 1u)); }},
      // Lone bright and dark samples drive the sums past both ends of the range.
      {"salt and pepper", [](auto, auto, auto& r) { return r() % 2 ? kMax : T(0); }},
      {"ramps", [](auto i, auto j, auto&) { return T((i * 37 + j * 11) % (kMax + 1u)); }},
  };
}

template <class T>
void expectMatchesReference(BayerfillTest& test) {
  const std::pair<std::size_t, std::size_t> sizes[] = {{3, 3}, {4, 4}, {3, 8},   {8, 3},  {5, 7},
                                                       {6, 9}, {7, 6}, {17, 33}, {12, 50}};
  for (const auto& [name, pattern] : patterns<T>()) {
    for (const auto& [rows, columns] : sizes) {
      const Image<T> image = makeImage<T>(rows, columns, pattern);
      for (const Alignment& alignment : kAlignments) {
        SCOPED_TRACE(name + ", " + std::to_string(rows) + "x" + std::to_string(columns) + ", " +
                     alignment.name);
        const auto expected = referenceDemosaic(image, alignment);
        const auto actual = test.demosaic(image, alignment.name);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
          const std::size_t plane = k / (rows * columns);
          const std::size_t pixel = k % (rows * columns);
          ASSERT_EQ(+actual[k], +expected[k])
              << "row " << pixel % rows << ", column " << pixel / rows << ", plane " << plane;
        }
      }
    }
  }
}

TEST_F(BayerfillTest, EightBitResultsEqualTheReferenceSums) {
  expectMatchesReference<std::uint8_t>(*this);
}

TEST_F(BayerfillTest, SixteenBitResultsEqualTheReferenceSums) {
  expectMatchesReference<std::uint16_t>(*this);
}

TEST_F(BayerfillTest, LargeImageEqualsTheReference) {
  // Several tiles of columns, worked on by the four tasks at once, in columns long enough for
  // whole vectors of rows of either sample size.
  const Image<std::uint16_t> wide = makeImage<std::uint16_t>(
      301, 257, [](auto, auto, auto& r) { return std::uint16_t(r() % 65536); });
  EXPECT_EQ(demosaic(wide, "grbg"), referenceDemosaic(wide, kAlignments[3]));
  const Image<std::uint8_t> narrow = makeImage<std::uint8_t>(
      301, 257, [](auto, auto, auto& r) { return std::uint8_t(r() % 256); });
  EXPECT_EQ(demosaic(narrow, "rggb"), referenceDemosaic(narrow, kAlignments[1]));
}

TEST_F(BayerfillTest, LongColumnsEqualTheReference) {
  // Columns are worked in chunks or vectors of rows; odd and even lengths end one at either parity.
  for (const std::size_t rows : {1027, 1030}) {
    const Image<std::uint8_t> image = makeImage<std::uint8_t>(
        rows, 5, [](auto, auto, auto& r) { return std::uint8_t(r() % 256); });
    for (const Alignment& alignment : kAlignments) {
      SCOPED_TRACE(std::to_string(rows) + " rows, " + alignment.name);
      EXPECT_EQ(demosaic(image, alignment.name), referenceDemosaic(image, alignment));
    }
  }
}

// ---- Worked cases -----------------------------------------------------------------------------

TEST_F(BayerfillTest, WorkedCases) {
  struct Case {
    std::string name;
    std::string alignment;
    Image<std::uint8_t> image;
    std::size_t row, column, plane;  // plane 0 red, 1 green, 2 blue
    int expected;
  };
  // A flat 100 with one far tap of a blue site lowered: red there is 807.5 / 8 = 100.9375.
  Image<std::uint8_t> fraction = makeImage<std::uint8_t>(
      7, 7, [](auto i, auto j, auto&) { return std::uint8_t(i == 0 && j == 2 ? 95 : 100); });
  // Rows 10, 20, 30 of a 3x3 image: below row 2 the border copies rows 1 and 0, so blue at the
  // green (2, 1) of RGGB is (6 * 30 + 4 * 20 - 2 * 10) / 8.
  Image<std::uint8_t> rows3 =
      makeImage<std::uint8_t>(3, 3, [](auto i, auto, auto&) { return std::uint8_t(10 * (i + 1)); });
  const Case cases[] = {
      {"truncated, not rounded", "bggr", fraction, 2, 2, 0, 100},
      {"3x3 bottom border", "rggb", rows3, 2, 1, 2, 30},
      {"3x3 top border", "rggb", rows3, 0, 1, 2, (6 * 10 + 4 * 20 - 2 * 30) / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rgb = demosaic(c.image, c.alignment);
    const std::size_t m = c.image.rows;
    EXPECT_EQ(rgb[c.row + c.column * m + c.plane * m * c.image.columns], c.expected);
  }
}

TEST_F(BayerfillTest, GrbgWithGreen100AndRedBlue200GivesFlatColours) {
  const Image<std::uint8_t> image = makeImage<std::uint8_t>(
      4, 4, [](auto i, auto j, auto&) { return std::uint8_t((i + j) % 2 == 0 ? 100 : 200); });
  const auto rgb = demosaic(image, "grbg");
  for (std::size_t k = 0; k < rgb.size(); ++k) {
    EXPECT_EQ(rgb[k], k / 16 == 1 ? 100 : 200) << "element " << k;
  }
}

// ---- The gateway ------------------------------------------------------------------------------

TEST_F(BayerfillTest, AlignmentsAreReadFromTheirFirstTwoLowerCaseCharacters) {
  const Image<std::uint8_t> image =
      makeImage<std::uint8_t>(6, 5, [](auto, auto, auto& r) { return std::uint8_t(r() % 256); });
  const std::pair<std::string, std::string> sameAs[] = {
      {"b", "bggr"},  {"r", "rggb"},    {"xr", "grbg"},
      {"gb", "gbrg"}, {"bxyz", "bggr"}, {"grbg and more", "grbg"},
  };
  for (const auto& [alignment, layout] : sameAs) {
    SCOPED_TRACE(alignment);
    EXPECT_EQ(demosaic(image, alignment), demosaic(image, layout));
  }
  // A NUL ends the text as it would end a C string.
  const std::u16string nulFirst(u"\0r", 2);
  std::vector<quarix::Value> refused;
  for (const char* name : {"BGGR", "gx", "", "g", "Rggb"}) refused.push_back(text(name));
  refused.emplace_back(vqCreateStringFromUtf16(nulFirst.data(), nulFirst.size()));
  for (const quarix::Value& alignment : refused) {
    SCOPED_TRACE("'" + quarix::testing::textOf(alignment.get()) + "'");
    EXPECT_EQ(failure(values(hostImage(image), alignment.clone())),
              "images:bayerfill:invalidSensorAlignment");
  }
}

TEST_F(BayerfillTest, BadArgumentsAreRefusedAlignmentFirst) {
  const Image<std::uint8_t> small =
      makeImage<std::uint8_t>(2, 5, [](auto, auto, auto&) { return std::uint8_t(1); });
  const auto doubles = [] {
    return quarix::testing::doubleMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  };
  const auto typed = [](vqClassID classId) {
    return quarix::Value(vqCreateNumericMatrix(4, 4, classId, vqREAL));
  };
  struct Case {
    std::string name;
    std::vector<quarix::Value> args;
    std::string identifier;
  };
  std::vector<Case> cases;
  cases.push_back({"double", values(doubles(), text("rggb")), "images:bayerfill:invalidInput"});
  cases.push_back({"double, bad alignment", values(doubles(), text("RGGB")),
                   "images:bayerfill:invalidSensorAlignment"});
  cases.push_back(
      {"int16", values(typed(vqINT16_CLASS), text("rggb")), "images:bayerfill:invalidInput"});
  cases.push_back(
      {"uint32", values(typed(vqUINT32_CLASS), text("rggb")), "images:bayerfill:invalidInput"});
  cases.push_back(
      {"text image", values(text("abcdef"), text("rggb")), "images:bayerfill:invalidInput"});
  cases.push_back(
      {"two rows", values(hostImage(small), text("rggb")), "images:bayerfill:invalidInput"});
  cases.push_back(
      {"two columns",
       values(hostImage(Image<std::uint8_t>{5, 2, std::vector<std::uint8_t>(10)}), text("rggb")),
       "images:bayerfill:invalidInput"});
  cases.push_back(
      {"empty",
       values(quarix::Value(vqCreateNumericMatrix(0, 0, vqUINT8_CLASS, vqREAL)), text("rggb")),
       "images:bayerfill:invalidInput"});
  const std::size_t noPage[] = {5, 5, 0};
  cases.push_back(
      {"5 x 5 x 0",
       values(quarix::Value(vqCreateNumericArray(3, noPage, vqUINT8_CLASS, vqREAL)), text("rggb")),
       "images:bayerfill:invalidInput"});
  cases.push_back({"numeric alignment", values(hostImage(small), scalar(1)),
                   "images:bayerfill:invalidSensorAlignment"});
  cases.push_back(
      {"no alignment", values(typed(vqUINT8_CLASS)), "images:bayerfill:invalidSensorAlignment"});
  cases.push_back({"nothing", {}, "images:bayerfill:invalidSensorAlignment"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure(std::move(c.args)), c.identifier);
  }
}

TEST_F(BayerfillTest, HigherDimensionalInputIsReadAsItsFirstPage) {
  const Image<std::uint16_t> page = makeImage<std::uint16_t>(
      5, 6, [](auto, auto, auto& r) { return std::uint16_t(r() % 65536); });
  Image<std::uint16_t> twoPages = page;
  twoPages.samples.resize(twoPages.samples.size() * 2, 7);
  auto result = call(values(hostImage(twoPages, 2), text("gbrg")));
  ASSERT_TRUE(result.ok()) << outcome(result);
  const vqArray* rgb = result.outputs[0].get();
  ASSERT_EQ(vqGetNumberOfElements(rgb), 5u * 6 * 3);
  const auto* data = static_cast<const std::uint16_t*>(vqGetData(rgb));
  EXPECT_EQ(std::vector<std::uint16_t>(data, data + 90), demosaic(page, "gbrg"));
}

TEST_F(BayerfillTest, AResultIsGivenWhenNoneIsAskedForAndAfterReloading) {
  const Image<std::uint8_t> image =
      makeImage<std::uint8_t>(9, 9, [](auto, auto, auto& r) { return std::uint8_t(r() % 256); });
  auto first = call(values(hostImage(image), text("bggr")), 0);
  ASSERT_TRUE(first.ok()) << outcome(first);
  ASSERT_TRUE(host_.unload("bayerfill"));
  auto second = call(values(hostImage(image), text("bggr")), 0);
  ASSERT_TRUE(second.ok()) << outcome(second);
  EXPECT_TRUE(quarix::testing::equalValues(first.outputs[0].get(), second.outputs[0].get()));
}

TEST_F(BayerfillTest, NoMemoryForTheResultIsReported) {
  auto image =
      hostImage(makeImage<std::uint8_t>(40, 40, [](auto, auto, auto&) { return std::uint8_t(0); }));
  quarix::setArrayByteLimit(40 * 40 * 2);
  auto result = call(values(std::move(image), text("rggb")));
  quarix::setArrayByteLimit(quarix::kUnlimitedArrayBytes);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->identifier, "Quarix:extension:outOfMemory");
}

}  // namespace
