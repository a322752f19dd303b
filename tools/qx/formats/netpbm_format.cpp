// .pgm and .ppm files: binary Netpbm (P5 grey, P6 RGB), maxval up to 255 loading as uint8 and up
// to 65535 as uint16, samples kept as stored. Written by hand: the format is a short text header
// and the raw samples, big-endian when wider than a byte.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fl/ascii.h"
#include "image_raster.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

// Reads the header's next number, skipping white space and comments; -1 when there is none.
long readHeaderNumber(std::istream& in) {
  int c = in.get();
  while (c == '#' || std::isspace(c)) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = in.get();
    }
    c = in.get();
  }
  long value = 0;
  if (!std::isdigit(c)) return -1;
  for (; std::isdigit(c); c = in.get()) {
    value = value * 10 + (c - '0');
    if (value > 65535L * 65536L) return -1;
  }
  if (!std::isspace(c)) return -1;  // exactly one white-space character ends the header
  return value;
}

class NetpbmFormat : public ValueFileFormat {
 public:
  std::vector<std::string> extensions() const override { return {".pgm", ".ppm"}; }

  quarix::Value load(const std::filesystem::path& file) const override {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      throw host_errors::qx::cannotRead(file.string());
    }
    const auto bad = [&](const std::string& what) {
      return host_errors::qx::badFile(file.string(), what);
    };
    char magic[2] = {};
    in.read(magic, 2);
    if (!in || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6')) {
      throw bad("not a binary PGM (P5) or PPM (P6) file.");
    }
    const long width = readHeaderNumber(in);
    const long height = readHeaderNumber(in);
    const long maxval = readHeaderNumber(in);
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535) {
      throw bad("bad header (width, height and a maxval of 1 to 65535 expected).");
    }
    const std::size_t channels = magic[1] == '5' ? 1 : 3, bytesPerSample = maxval < 256 ? 1 : 2;
    // A header can claim any size: the samples must be in the file before room is made for them.
    std::size_t needed = 0;
    std::error_code sizeError;
    const std::uintmax_t fileBytes = std::filesystem::file_size(file, sizeError);
    const auto start = static_cast<std::uintmax_t>(in.tellg());
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                               &needed) ||
        __builtin_mul_overflow(needed, channels * bytesPerSample, &needed) || sizeError ||
        fileBytes < start || fileBytes - start < needed) {
      throw bad("the file is truncated.");
    }
    Raster raster = makeRaster(width, height, channels, bytesPerSample * 8, file);
    std::vector<unsigned char> bytes(raster.samples.size() * bytesPerSample);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::size_t>(in.gcount()) != bytes.size()) throw bad("the file is truncated.");
    for (std::size_t k = 0; k < raster.samples.size(); ++k) {
      raster.samples[k] = bytesPerSample == 1
                              ? bytes[k]
                              : static_cast<std::uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    }
    return valueFromRaster(raster);
  }

  void save(const vqArray* value, const std::filesystem::path& file) const override {
    const Raster raster = rasterFromValue(value, file);
    const bool grey = fl::ascii::lowerCase(file.extension().string()) == ".pgm";
    if (grey != (raster.channels == 1)) {
      throw host_errors::qx::badArgumentPlanes(file.string());
    }
    const std::size_t bytesPerSample = raster.bitDepth / 8;
    std::vector<unsigned char> bytes(raster.samples.size() * bytesPerSample);
    for (std::size_t k = 0; k < raster.samples.size(); ++k) {
      if (bytesPerSample == 1) {
        bytes[k] = static_cast<unsigned char>(raster.samples[k]);
      } else {
        bytes[2 * k] = static_cast<unsigned char>(raster.samples[k] >> 8);
        bytes[2 * k + 1] = static_cast<unsigned char>(raster.samples[k]);
      }
    }
    writeReplacing(file, [&](const std::filesystem::path& temporary) {
      std::ofstream out(temporary, std::ios::binary);
      out << (grey ? "P5\n" : "P6\n") << raster.width << " " << raster.height << "\n"
          << (raster.bitDepth == 8 ? 255 : 65535) << "\n";
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) throw host_errors::qx::cannotWrite(file.string());
    });
  }
};

}  // namespace
}  // namespace qx

QX_REGISTER_VALUE_FORMAT(qx::NetpbmFormat);
