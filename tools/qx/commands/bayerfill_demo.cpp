// The bayerfill stop of the tour: a colour scene is sampled through a GRBG filter into a raw
// 16-bit PNG, qx demosaic turns it back into RGB, and the result is checked against the scene.
#include <cmath>
#include <cstdint>
#include <iostream>

#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

constexpr std::size_t kRows = 96;
constexpr std::size_t kColumns = 128;

// A smooth colour scene: the demosaic gives it back closely away from its edges.
std::uint16_t sceneSample(std::size_t row, std::size_t column, int channel) {
  const double phase = 0.05 * static_cast<double>(row) + 0.03 * static_cast<double>(column);
  return static_cast<std::uint16_t>(32767.5 + 30000.0 * std::sin(phase + 2.1 * channel));
}

// The channel a GRBG sensor measures at a pixel: green, red in even rows, blue in odd rows.
int grbgChannel(std::size_t row, std::size_t column) {
  if ((row + column) % 2 == 0) return 1;
  return row % 2 == 0 ? 0 : 2;
}

void runBayerfillDemo(Context& context, const std::filesystem::path& folder) {
  quarix::Value raw(vqCreateNumericMatrix(kRows, kColumns, vqUINT16_CLASS, vqREAL));
  auto* samples = static_cast<std::uint16_t*>(raw->data);
  for (std::size_t j = 0; j < kColumns; ++j) {
    for (std::size_t i = 0; i < kRows; ++i)
      samples[i + j * kRows] = sceneSample(i, j, grbgChannel(i, j));
  }
  const auto rawFile = folder / "sensor-grbg.png";
  const auto rgbFile = folder / "scene.tif";
  valueFormatFor(rawFile).save(raw.get(), rawFile);
  std::cout << "raw sensor image " << kRows << " x " << kColumns << " uint16 -> "
            << rawFile.string() << "\n";

  Script script(context);
  script.execute("raw = load(\"" + rawFile.string() + "\")");
  script.execute("rgb = bayerfill(raw, \"grbg\")");
  script.execute("save(rgb, \"" + rgbFile.string() + "\")");
  script.execute("back = load(\"" + rgbFile.string() + "\")");
  const vqArray* rgb = script.variable("back")->get();
  std::cout << "bayerfill(raw, \"grbg\") -> " << vqGetM(rgb) << " x " << vqGetDimensions(rgb)[1]
            << " x 3 " << vqGetClassName(rgb) << ", saved and reloaded as " << rgbFile.string()
            << "\n";

  const auto* planes = static_cast<const std::uint16_t*>(rgb->data);
  double worst = 0;
  for (std::size_t j = 2; j + 2 < kColumns; ++j) {
    for (std::size_t i = 2; i + 2 < kRows; ++i) {
      for (int c = 0; c < 3; ++c) {
        const double error = std::abs(double(planes[i + j * kRows + c * kRows * kColumns]) -
                                      double(sceneSample(i, j, c)));
        worst = std::max(worst, error);
      }
    }
  }
  std::cout << "largest difference from the scene inside the border: " << worst << " of 65535\n";
  if (worst > 1000) throw host_errors::demo::unexpected("the demosaic is far from the scene");
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(60, "bayerfill: demosaic a generated Bayer image", qx::runBayerfillDemo);
