// .tif and .tiff files through libtiff: grey (or raw sensor samples) or RGB, 8 or 16 bits,
// unsigned, in strips. Saved without loss (Deflate) at the value's own depth.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image_raster.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

// libtiff's messages about one file; warnings are kept quiet.
// (The module name libtiff passes is mostly the file name, which the report gives already.)
int keepTiffError(TIFF*, void* text, const char*, const char* format, va_list arguments) {
  char message[512];
  std::vsnprintf(message, sizeof message, format, arguments);
  auto& error = *static_cast<std::string*>(text);
  if (error.empty()) error = std::string(message) + ".";
  return 1;
}
int ignoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// Opens a file with its messages going to error.
TiffFile openTiff(const std::filesystem::path& file, const char* mode, std::string& error) {
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) throw host_errors::qx::outOfMemoryLibrary("libtiff");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepTiffError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreTiffWarning, nullptr);
  return TiffFile(TIFFOpenExt(file.c_str(), mode, options.get()));
}

template <class T>
T field(TIFF* tiff, ttag_t tag) {
  T value{};
  TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

class TiffFormat : public ValueFileFormat {
 public:
  std::vector<std::string> extensions() const override { return {".tif", ".tiff"}; }

  quarix::Value load(const std::filesystem::path& file) const override {
    std::string error;
    TiffFile tiff = openTiff(file, "r", error);
    const auto bad = [&](const std::string& what) {
      return host_errors::qx::badFile(file.string(), what);
    };
    if (!tiff) {
      if (!std::filesystem::exists(file)) {
        throw host_errors::qx::cannotRead(file.string());
      }
      throw bad(error.empty() ? "not a TIFF file." : error);
    }
    if (TIFFIsTiled(tiff.get())) throw bad("tiled TIFF images are not supported.");
    if (field<std::uint16_t>(tiff.get(), TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_UINT) {
      throw bad("only unsigned integer samples are supported.");
    }
    // Rows and columns are taken as stored: another orientation would also move a raw image's
    // colour-filter phase.
    if (const auto orientation = field<std::uint16_t>(tiff.get(), TIFFTAG_ORIENTATION);
        orientation != ORIENTATION_TOPLEFT) {
      throw bad("orientation " + std::to_string(orientation) +
                " is not supported (only 1, rows top to bottom and columns left to right).");
    }
    if (field<std::uint16_t>(tiff.get(), TIFFTAG_PLANARCONFIG) != PLANARCONFIG_CONTIG) {
      throw bad("only interleaved (contiguous) samples are supported.");
    }
    // Samples are read as they stand: grey with black at 0, or RGB (not palette indices, inverted
    // grey or YCbCr).
    const auto channels = field<std::uint16_t>(tiff.get(), TIFFTAG_SAMPLESPERPIXEL);
    const auto photometric = field<std::uint16_t>(tiff.get(), TIFFTAG_PHOTOMETRIC);
    if (photometric != (channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)) {
      throw bad("only grey (black is zero) or RGB images are supported.");
    }
    const auto width = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGEWIDTH);
    const auto height = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGELENGTH);
    const auto bitDepth = field<std::uint16_t>(tiff.get(), TIFFTAG_BITSPERSAMPLE);
    checkClaimedSize(width, height, channels, bitDepth, file);
    Raster raster = makeRaster(width, height, channels, bitDepth, file);
    const std::size_t rowSamples = raster.width * raster.channels;
    if (static_cast<std::size_t>(TIFFScanlineSize64(tiff.get())) !=
        rowSamples * (raster.bitDepth / 8)) {
      throw bad("unexpected scanline size.");
    }
    std::vector<std::uint8_t> line(rowSamples * 2);
    for (std::size_t y = 0; y < raster.height; ++y) {
      stopIfInterrupted("while reading " + file.string());
      if (TIFFReadScanline(tiff.get(), line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
        throw bad(error.empty() ? "cannot read row " + std::to_string(y) + "." : error);
      }
      std::uint16_t* row = raster.row(y);
      if (raster.bitDepth == 8) {
        for (std::size_t k = 0; k < rowSamples; ++k) row[k] = line[k];
      } else {
        std::memcpy(row, line.data(), rowSamples * 2);  // libtiff gives native byte order
      }
    }
    return valueFromRaster(raster);
  }

  void save(const vqArray* value, const std::filesystem::path& file) const override {
    const Raster raster = rasterFromValue(value, file);
    writeReplacing(file, [&](const std::filesystem::path& temporary) {
      std::string error;
      TiffFile tiff = openTiff(temporary, "w", error);
      const auto failed = [&] {
        return error.empty() ? host_errors::qx::cannotWrite(file.string())
                             : host_errors::qx::cannotWriteBecause(file.string(), error);
      };
      if (!tiff) throw failed();
      TIFF* t = tiff.get();
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(raster.width));
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(raster.height));
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(raster.channels));
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(raster.bitDepth));
      TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
      TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                   raster.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
      const std::size_t rowSamples = raster.width * raster.channels;
      std::vector<std::uint8_t> line(rowSamples * 2);
      for (std::size_t y = 0; y < raster.height; ++y) {
        stopIfInterrupted("while writing " + file.string());
        const std::uint16_t* row = raster.row(y);
        if (raster.bitDepth == 8) {
          for (std::size_t k = 0; k < rowSamples; ++k) line[k] = static_cast<std::uint8_t>(row[k]);
        } else {
          std::memcpy(line.data(), row, rowSamples * 2);
        }
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) throw failed();
      }
      if (TIFFFlush(t) != 1) throw failed();
    });
  }
};

}  // namespace
}  // namespace qx

QX_REGISTER_VALUE_FORMAT(qx::TiffFormat);
