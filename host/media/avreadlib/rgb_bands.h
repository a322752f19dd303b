// Decoded YUV pictures of the output's own size converted to packed RGB24 band by band on the copy
// threads (forEachLineBand), each band handed on while it is still in the processor's cache: the
// whole RGB24 picture never goes through memory. swscale's unscaled YUV -> RGB conversion makes
// every line from its own luma and chroma lines alone, so each band holds exactly the samples a
// conversion of the whole picture gives; frames it would scale, or filter across lines, are left
// to the whole-picture conversion (suits).
//
//   RgbBands bands(width, height, rgbLinesize);
//   if (RgbBands::suits(*frame, width, height)) bands.hold(*frame);
//   bands.convert([&](const uint8_t* rgb, int linesize, int top, int lines) { ... });
#pragma once

#include <tbb/enumerable_thread_specific.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "media/ffmpeg_owners.h"

namespace avread {

// How every picture is converted: the ffmpeg tool's default scaler.
constexpr int kConversionFlags = SWS_BICUBIC;

class RgbBands {
 public:
  // Lines [top, top + lines) of the picture as RGB24, `linesize` bytes apart; borrowed for the
  // call.
  using BandSink = std::function<void(const uint8_t* rgb, int linesize, int top, int lines)>;

  // RGB24 lines are `linesize` bytes apart, as in the whole converted picture: swscale's vector
  // paths decide by the line length how many pixels of a line they convert.
  RgbBands(int width, int height, int linesize);

  static bool suits(const AVFrame& frame, int width, int height);

  // Holds a reference to the frame (one that suits) for convert. Throws MediaError without memory.
  void hold(const AVFrame& frame);
  void release() { frame_.reset(); }
  bool holdsPicture() const { return frame_ != nullptr; }

  // Converts the held frame; sink runs once a band, on several threads at once. Throws MediaError
  // when FFmpeg cannot convert it.
  void convert(const BandSink& sink) const;

 private:
  // What one copy thread keeps between bands: a converter for whole bands and one for the last,
  // shorter band, and the band's RGB24 lines.
  struct ThreadState {
    media::SwsContextPtr scalers[2];
    std::vector<uint8_t> rgb;
  };

  SwsContext* scalerFor(ThreadState& state, int lines) const;

  int width_;
  int height_;
  int linesize_;
  media::FramePtr frame_;
  mutable tbb::enumerable_thread_specific<ThreadState> threads_;
};

}  // namespace avread
