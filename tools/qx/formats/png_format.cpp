// .png files through libpng: grey or RGB, 8 or 16 bits (palette images load as RGB, lower grey
// depths as 8 bits, alpha is dropped). Saved without loss at the value's own depth.
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

#include "image_raster.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::filesystem::path& file, const char* mode) {
  File opened(std::fopen(file.c_str(), mode));
  if (!opened) {
    const bool reading = mode[0] == 'r';
    throw reading ? host_errors::qx::cannotRead(file.string())
                  : host_errors::qx::cannotWriteOpen(file.string());
  }
  return opened;
}

// libpng reports errors by long-jumping out of itself; the text goes here first.
void keepPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void ignorePngWarning(png_structp, png_const_charp) {}

// The libpng read or write state of one file, destroyed with libpng's own call.
class PngSession {
 public:
  explicit PngSession(bool reading) : reading_(reading) {
    png_ = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, keepPngError,
                                            ignorePngWarning)
                   : png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, keepPngError,
                                             ignorePngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ == nullptr) throw host_errors::qx::outOfMemoryLibrary("libpng");
  }
  ~PngSession() {
    if (reading_) {
      png_destroy_read_struct(&png_, &info_, nullptr);
    } else {
      png_destroy_write_struct(&png_, &info_);
    }
  }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }
  const std::string& error() const { return error_; }

 private:
  bool reading_;
  std::string error_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// 16-bit samples are big-endian in the file; libpng swaps them on the way.
std::vector<png_bytep> rowPointers(Raster& raster) {
  std::vector<png_bytep> rows(raster.height);
  for (std::size_t y = 0; y < raster.height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(raster.row(y));
  }
  return rows;
}

// libpng decodes 8-bit samples into bytes: spread them out to the raster's 16-bit slots, last
// first so that nothing is overwritten before it is read.
void widenEightBitRows(Raster& raster) {
  for (std::size_t y = 0; y < raster.height; ++y) {
    std::uint16_t* row = raster.row(y);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (std::size_t k = raster.width * raster.channels; k-- > 0;) row[k] = bytes[k];
  }
}

void narrowToEightBitRows(Raster& raster) {
  for (std::size_t y = 0; y < raster.height; ++y) {
    std::uint16_t* row = raster.row(y);
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    for (std::size_t k = 0; k < raster.width * raster.channels; ++k) {
      bytes[k] = static_cast<std::uint8_t>(row[k]);
    }
  }
}

class PngFormat : public ValueFileFormat {
 public:
  std::vector<std::string> extensions() const override { return {".png"}; }

  quarix::Value load(const std::filesystem::path& file) const override {
    File in = openFile(file, "rb");
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, in.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
      throw host_errors::qx::badFileNotPng(file.string());
    }
    PngSession session(true);
    Raster raster;
    std::vector<png_bytep> rows;
    png_structp png = session.png();
    png_infop info = session.info();
    // Everything the jump back may meet is made above; below, only libpng calls and assignments.
    if (setjmp(png_jmpbuf(png))) {
      throw host_errors::qx::badFile(file.string(), session.error());
    }
    png_init_io(png, in.get());
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_palette_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    checkClaimedSize(png_get_image_width(png, info), png_get_image_height(png, info),
                     png_get_channels(png, info), png_get_bit_depth(png, info), file);
    raster = makeRaster(png_get_image_width(png, info), png_get_image_height(png, info),
                        png_get_channels(png, info), png_get_bit_depth(png, info), file);
    rows = rowPointers(raster);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    if (raster.bitDepth == 8) widenEightBitRows(raster);
    return valueFromRaster(raster);
  }

  void save(const vqArray* value, const std::filesystem::path& file) const override {
    Raster raster = rasterFromValue(value, file);
    if (raster.bitDepth == 8) narrowToEightBitRows(raster);
    std::vector<png_bytep> rows = rowPointers(raster);
    writeReplacing(file, [&](const std::filesystem::path& temporary) {
      File out = openFile(temporary, "wb");
      PngSession session(false);
      png_structp png = session.png();
      png_infop info = session.info();
      if (setjmp(png_jmpbuf(png))) {
        throw host_errors::qx::cannotWriteBecause(file.string(), session.error());
      }
      png_init_io(png, out.get());
      png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width),
                   static_cast<png_uint_32>(raster.height), raster.bitDepth,
                   raster.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      png_set_swap(png);
      png_write_image(png, rows.data());
      png_write_end(png, nullptr);
      if (std::fflush(out.get()) != 0) {
        throw host_errors::qx::cannotWrite(file.string());
      }
    });
  }
};

}  // namespace
}  // namespace qx

QX_REGISTER_VALUE_FORMAT(qx::PngFormat);
