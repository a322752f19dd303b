#include "picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace avwrite {
namespace {

constexpr int kLineAlignment = 64;  // the widest vector loads of swscale and the encoders

}  // namespace

PicturePool::PicturePool(AVPixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height) {
  const int size = media::checkFfmpeg(
      av_image_get_buffer_size(format, width, height, kLineAlignment), "A picture cannot be held");
  pool_.reset(av_buffer_pool_init(static_cast<size_t>(size), nullptr));
  if (!pool_) throw media::MediaError("Out of memory for pictures");
}

void PicturePool::fill(AVFrame& frame) {
  AVBufferRef* buffer = av_buffer_pool_get(pool_.get());
  if (!buffer) throw media::MediaError("Out of memory for a picture");
  frame.buf[0] = buffer;
  frame.format = format_;
  frame.width = width_;
  frame.height = height_;
  media::checkFfmpeg(av_image_fill_arrays(frame.data, frame.linesize, buffer->data, format_, width_,
                                          height_, kLineAlignment),
                     "A picture cannot be held");
}

}  // namespace avwrite
