#include "rgb_bands.h"

#include "column_planes.h"
#include "media/media_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace avread {

RgbBands::RgbBands(int width, int height, int linesize)
    : width_(width), height_(height), linesize_(linesize) {}

bool RgbBands::suits(const AVFrame& frame, int width, int height) {
  // swscale's unscaled YUV -> RGB path takes these formats at even heights only; elsewhere it
  // filters chroma across lines, and bands would differ at their edges.
  switch (frame.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return frame.width == width && frame.height == height && height % 2 == 0;
    default:
      return false;
  }
}

void RgbBands::hold(const AVFrame& frame) {
  if (!frame_) frame_ = media::allocateFrame();
  av_frame_unref(frame_.get());
  if (av_frame_ref(frame_.get(), &frame) < 0) {
    frame_.reset();
    throw media::MediaError("Out of memory for a picture");
  }
}

SwsContext* RgbBands::scalerFor(ThreadState& state, int lines) const {
  media::SwsContextPtr& scaler = state.scalers[lines == kBandLines ? 0 : 1];
  const auto format = static_cast<AVPixelFormat>(frame_->format);
  scaler.reset(sws_getCachedContext(scaler.release(), width_, lines, format, width_, lines,
                                    AV_PIX_FMT_RGB24, kConversionFlags, nullptr, nullptr, nullptr));
  if (!scaler) {
    throw media::MediaError(std::string("Pictures in ") +
                            (av_get_pix_fmt_name(format) ?: "this format") +
                            " cannot be converted");
  }
  return scaler.get();
}

void RgbBands::convert(const BandSink& sink) const {
  const AVFrame& frame = *frame_;
  const int chromaShift =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->log2_chroma_h;
  forEachLineBand(width_, height_, [&](int top, int lines) {
    ThreadState& state = threads_.local();
    state.rgb.resize(static_cast<size_t>(kBandLines) * linesize_);
    const uint8_t* source[3];
    for (int plane = 0; plane < 3; ++plane) {
      const int line = plane == 0 ? top : top >> chromaShift;
      source[plane] = frame.data[plane] + static_cast<ptrdiff_t>(line) * frame.linesize[plane];
    }
    uint8_t* target[1] = {state.rgb.data()};
    const int targetLinesize[1] = {linesize_};
    if (sws_scale(scalerFor(state, lines), source, frame.linesize, 0, lines, target,
                  targetLinesize) < 0) {
      throw media::MediaError("A picture cannot be converted");
    }
    sink(state.rgb.data(), linesize_, top, lines);
  });
}

}  // namespace avread
