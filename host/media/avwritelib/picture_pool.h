// Pictures of one pixel format and size whose buffers return for reuse once every reference to
// them is gone. A picture handed to the encoding thread stays out while the caller fills the next,
// and a fresh allocation for each would be fresh pages (page faults) for each.
//
//   PicturePool pool(AV_PIX_FMT_YUV420P, 640, 480);
//   media::FramePtr picture = media::allocateFrame();
//   pool.fill(*picture);  // picture holds a reference to a pooled buffer
#pragma once

#include "media/ffmpeg_owners.h"

namespace avwrite {

class PicturePool {
 public:
  // Throws MediaError when the size has no buffer or no memory is left for the pool.
  PicturePool(AVPixelFormat format, int width, int height);

  // Gives the blank frame its format, size and a buffer of the pool (the frame holds the one
  // reference; buffers out when the pool goes are freed when they come back). Throws MediaError
  // when out of memory.
  void fill(AVFrame& frame);

 private:
  AVPixelFormat format_;
  int width_;
  int height_;
  media::BufferPoolPtr pool_;
};

}  // namespace avwrite
