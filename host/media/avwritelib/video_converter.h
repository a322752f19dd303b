// Turns one step's video buffers into a picture of 8-bit samples in display order: the buffers are
// column-major planes of any input data type (one M x N or M x N x 3 signal, or three signals),
// with image rows or image columns as picture lines. RGB becomes GBRP, intensity GRAY8 and
// YCbCr 4:2:2 YUV422P, the formats from which the raw packer and the encoders take it.
//
//   VideoFormat format = VideoFormat::fromRecord(video, scaledDoubleCode);
//   VideoConverter converter(format);
//   const AVFrame* picture = converter.convert({buffer0, buffer1, buffer2});
#pragma once

#include <array>

#include "media/ffmpeg_owners.h"
#include "media/sample_type.h"
#include "mmrecords.h"
#include "picture_pool.h"

namespace avwrite {

struct VideoFormat {
  enum Colour { kRgb, kIntensity, kYCbCr };

  Colour colour;
  int width;  // of the picture (plane 0)
  int height;
  bool separateSignals;      // three buffers, else one
  bool rowsArePictureLines;  // the orientation field is 1
  media::SampleType sampleType;
  AVRational frameRate;

  // Checks the record and throws media::MediaError when it describes no picture this writer can
  // take.
  static VideoFormat fromRecord(const VideoInfo& video, uint8_t scaledDoubleCode);
  AVPixelFormat pixelFormat() const;  // GBRP, GRAY8 or YUV422P
  int planeCount() const { return colour == kIntensity ? 1 : 3; }
  int planeWidth(int plane) const { return colour == kYCbCr && plane > 0 ? width / 2 : width; }
};

class VideoConverter {
 public:
  explicit VideoConverter(const VideoFormat& format);

  // Returns the picture, owned by the converter and valid until the next call. One-signal input
  // is read from buffers[0] alone; separate signals need all three. Throws MediaError for a
  // missing buffer.
  const AVFrame* convert(const std::array<const void*, 3>& buffers);
  // The buffers themselves as the picture, without a copy, where they already hold it (8-bit
  // samples with columns as picture lines); null otherwise. The frame points into the buffers and
  // is valid while they are: for a conversion within the caller's step, never for an encoder
  // that may keep frames. Throws MediaError as convert does.
  const AVFrame* view(const std::array<const void*, 3>& buffers);

 private:
  void checkBuffers(const std::array<const void*, 3>& buffers) const;
  // Where plane `plane` of the input begins, for elements of that size.
  const uint8_t* planeBytes(const std::array<const void*, 3>& buffers, int plane,
                            size_t elementSize) const;
  int targetPlane(int plane) const;  // of the picture, for a plane of the input

  VideoFormat format_;
  PicturePool pictures_;
  media::FramePtr picture_;
  media::FramePtr view_;
};

}  // namespace avwrite
