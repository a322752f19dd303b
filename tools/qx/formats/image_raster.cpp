#include "image_raster.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "qx_errors.h"
#include "registry.h"

namespace qx {

namespace {

// Far beyond any sensor, and small enough that sizes never overflow.
constexpr std::size_t kMaxSide = std::size_t{1} << 20;
// Deflate stays below 1032:1 and LZW below 2730:1.
constexpr std::uintmax_t kBestCompression = 4096;

}  // namespace

Raster makeRaster(std::size_t width, std::size_t height, std::size_t channels, int bitDepth,
                  const std::filesystem::path& file) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      (channels != 1 && channels != 3) || (bitDepth != 8 && bitDepth != 16)) {
    throw host_errors::qx::badFileImageShape(file.string(), kMaxSide, width, height, channels,
                                             bitDepth);
  }
  Raster raster{width, height, channels, bitDepth, {}};
  try {
    raster.samples.resize(width * height * channels);
  } catch (const std::bad_alloc&) {
    throw host_errors::qx::outOfMemoryImageFile(file.string());
  }
  return raster;
}

void checkClaimedSize(std::size_t width, std::size_t height, std::size_t channels, int bitDepth,
                      const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
  std::uintmax_t claimed = 0;
  if (error || __builtin_mul_overflow(std::uintmax_t{width}, height, &claimed) ||
      __builtin_mul_overflow(claimed, channels * static_cast<std::size_t>(bitDepth) / 8,
                             &claimed) ||
      claimed / kBestCompression > fileBytes) {
    throw host_errors::qx::badFileImageData(file.string());
  }
}

quarix::Value valueFromRaster(const Raster& raster) {
  const std::size_t dims[] = {raster.height, raster.width, raster.channels};
  const vqClassID classId = raster.bitDepth == 8 ? vqUINT8_CLASS : vqUINT16_CLASS;
  quarix::Value value(vqCreateNumericArray(raster.channels == 1 ? 2 : 3, dims, classId, vqREAL));
  if (!value) throw host_errors::qx::outOfMemoryImage();
  const std::size_t plane = raster.height * raster.width;
  const auto fill = [&](auto* data) {
    using T = std::remove_pointer_t<decltype(data)>;
    for (std::size_t y = 0; y < raster.height; ++y) {
      const std::uint16_t* row = raster.row(y);
      for (std::size_t x = 0; x < raster.width; ++x) {
        for (std::size_t c = 0; c < raster.channels; ++c) {
          data[y + x * raster.height + c * plane] = static_cast<T>(row[x * raster.channels + c]);
        }
      }
    }
  };
  if (raster.bitDepth == 8) {
    fill(static_cast<std::uint8_t*>(value->data));
  } else {
    fill(static_cast<std::uint16_t*>(value->data));
  }
  return value;
}

Raster rasterFromValue(const vqArray* value, const std::filesystem::path& file) {
  const vqClassID classId = vqGetClassID(value);
  const std::size_t ndims = vqGetNumberOfDimensions(value);
  const std::size_t* dims = vqGetDimensions(value);
  const std::size_t channels = ndims == 2 ? 1 : dims[2];
  if ((classId != vqUINT8_CLASS && classId != vqUINT16_CLASS) || vqIsComplex(value) ||
      vqIsEmpty(value) || ndims > 3 || (channels != 1 && channels != 3)) {
    throw host_errors::qx::badArgumentImage(file.string());
  }
  Raster raster = makeRaster(dims[1], dims[0], channels, classId == vqUINT8_CLASS ? 8 : 16, file);
  const std::size_t plane = raster.height * raster.width;
  const auto take = [&](const auto* data) {
    for (std::size_t y = 0; y < raster.height; ++y) {
      std::uint16_t* row = raster.row(y);
      for (std::size_t x = 0; x < raster.width; ++x) {
        for (std::size_t c = 0; c < channels; ++c) {
          row[x * channels + c] = data[y + x * raster.height + c * plane];
        }
      }
    }
  };
  if (raster.bitDepth == 8) {
    take(static_cast<const std::uint8_t*>(value->data));
  } else {
    take(static_cast<const std::uint16_t*>(value->data));
  }
  return raster;
}

}  // namespace qx
