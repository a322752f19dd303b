// Turns decoded pictures into the reader's video outputs: the colour format asked for (RGB,
// intensity or YCbCr 4:2:2 with half-width chroma, an odd width losing its last column), one
// M x N x 3 signal or three planes, rows or columns as picture lines (or, for one RGB signal,
// pixels side by side as row-major arrays hold them), and the output data type
// (double and single in [0, 1], integers over their full range, scaled doubles as their integer
// type). Pictures of another size than the described one are scaled to it.
//
//   PictureFormat format = PictureFormat::fromRecord(video, colourFormat, scaledDoubleCode);
//   PictureOutput output(format);
//   output.show(*decodedFrame);                 // converted once, or held for 8-bit RGB
//   output.write({video0, video1, video2});     // every step
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/ffmpeg_owners.h"
#include "media/sample_type.h"
#include "mmrecords.h"
#include "rgb_bands.h"

namespace avread {

struct PictureFormat {
  enum Colour { kRgb = 1, kIntensity = 2, kYCbCr = 3 };

  Colour colour;
  int width;  // of the luma or RGB outputs
  int height;
  int pictureWidth;  // as described (before an odd YCbCr width loses a column)
  bool separateSignals;
  bool rowsArePictureLines;
  bool packedPixels;  // one RGB signal, row-major: MM_ORIENTATION_PACKED_PIXELS
  media::SampleType sampleType;

  // Throws MediaError when the record and colour format describe no output this reader gives.
  static PictureFormat fromRecord(const VideoInfo& video, uint8_t colourFormat,
                                  uint8_t scaledDoubleCode);
  AVPixelFormat pixelFormat() const;  // RGB24 (which swscale reaches fastest), GRAY8 or YUV422P
  int planeCount() const { return colour == kIntensity ? 1 : 3; }
  int planeWidth(int plane) const { return colour == kYCbCr && plane > 0 ? width / 2 : width; }
};

class PictureOutput {
 public:
  explicit PictureOutput(const PictureFormat& format);

  // Converts the frame (borrowed for the call) into the picture the outputs show from now on.
  // Throws MediaError when FFmpeg cannot convert it.
  void show(const AVFrame& frame);
  bool hasPicture() const { return shown_; }
  // Fills the outputs with the shown picture (black before the first). One signal fills
  // buffers[0] alone; separate signals need all three.
  void write(const std::array<void*, 3>& buffers);

 private:
  void writeRgbBytes(const std::array<void*, 3>& buffers);          // uint8 RGB outputs
  void writePlaneBytes(const std::array<void*, 3>& buffers) const;  // uint8 intensity and YCbCr
  // Where plane `plane` of the outputs begins, for elements of that size.
  void* outputPlane(const std::array<void*, 3>& buffers, int plane, size_t elementSize) const;
  void writePackedLines(void* buffer) const;  // RGB pixels side by side

  PictureFormat format_;
  media::FramePtr picture_;
  media::SwsContextPtr scaler_;
  // 8-bit RGB outputs: frames that suit it are held and converted band by band into the outputs.
  std::optional<RgbBands> bands_;
  int heldWrites_ = 0;           // of the held frame
  std::vector<uint8_t> levels_;  // the output element of each 8-bit sample, 256 elements
  bool shown_ = false;
};

}  // namespace avread
