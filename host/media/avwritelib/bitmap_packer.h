// The frames of uncompressed AVI: BGR24 bitmaps, bottom line first with each line padded to four
// bytes, or YUY2 lines top first for YCbCr 4:2:2. Pictures come from the VideoConverter; 8-bit RGB,
// the usual input, is also packed straight from the block's buffers in one pass (rows as picture
// lines in transposed tiles, columns as lines line by line), which keeps uncompressed writing close
// to the speed of the disk.
//
//   BitmapPacker packer(format);
//   std::vector<uint8_t> frame(packer.frameSize());
//   if (!packer.packDirectly(buffers, frame.data())) {
//     packer.pack(*converter.convert(buffers), frame.data());
//   }
#pragma once

#include <array>
#include <cstdint>

#include "media/ffmpeg_owners.h"
#include "video_converter.h"

namespace avwrite {

class BitmapPacker {
 public:
  explicit BitmapPacker(const VideoFormat& format);

  AVPixelFormat pixelFormat() const;  // BGR24 or YUYV422
  int frameSize() const;

  // Packs a picture of the converter's formats (GBRP, GRAY8, YUV422P) into `target`.
  void pack(const AVFrame& picture, uint8_t* target) const;
  // Packs the input buffers straight into `target` and returns true, when the format allows it;
  // returns false, untouched, otherwise.
  bool packDirectly(const std::array<const void*, 3>& buffers, uint8_t* target) const;

 private:
  VideoFormat format_;
  bool direct_;
};

}  // namespace avwrite
