#include "video_converter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include "media/byte_transpose.h"
#endif

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace avwrite {
namespace {

// The simplest fraction within a part in 10^12 of the rate: a rate a file states as a fraction
// (30000/1001, 599997/40000) comes back as that fraction after its trip through a sample time.
AVRational statedFrameRate(double rate) {
  int64_t num = 1, den = 0, previousNum = 0, previousDen = 1;  // convergents of the fraction
  double rest = rate;
  for (int term = 0; term < 64; ++term) {
    const double whole = std::floor(rest);
    const double nextNum = whole * num + previousNum, nextDen = whole * den + previousDen;
    if (nextNum > INT_MAX || nextDen > INT_MAX) break;
    previousNum = std::exchange(num, static_cast<int64_t>(nextNum));
    previousDen = std::exchange(den, static_cast<int64_t>(nextDen));
    if (num > 0 && std::abs(static_cast<double>(num) / den - rate) <= 1e-12 * rate) break;
    if (rest - whole <= 0) break;
    rest = 1 / (rest - whole);
  }
  if (num <= 0 || den <= 0) return av_d2q(rate, INT_MAX);
  return {static_cast<int>(num), static_cast<int>(den)};
}

constexpr int kTile = 32;  // square tiles keep both sides of a transposing copy in cache

// Maps one element to its 8-bit sample. Floating point is clamped (NaN is dark); integer types
// spread their full range over 0 to 255.
template <typename T>
struct ToByte {
  double offset;
  double scale;

  explicit ToByte(const media::SampleType& type)
      : offset(-type.low), scale(255.0 / (type.high - type.low)) {}

  uint8_t operator()(T value) const {
    double v = (static_cast<double>(value) + offset) * scale;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v + 0.5);
  }
};

template <>
struct ToByte<uint8_t> {
  explicit ToByte(const media::SampleType&) {}
  uint8_t operator()(uint8_t value) const { return value; }
};

template <>
struct ToByte<bool> {
  explicit ToByte(const media::SampleType&) {}
  uint8_t operator()(bool value) const { return value ? 255 : 0; }
};

#if defined(__SSE2__)
void transposeTile(const uint8_t* source, size_t sourceStep, uint8_t* target, ptrdiff_t linesize) {
  __m128i lines[16];
  media::transposeByteTile(source, sourceStep, lines);
  for (int i = 0; i < 16; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * linesize), lines[i]);
  }
}

// The common case of 8-bit pictures with rows as lines, tile by tile; edges fall through to the
// element loop.
void transposeBytes(const uint8_t* source, int width, int height, uint8_t* target, int linesize,
                    int& doneWidth, int& doneHeight) {
  doneWidth = width & ~15;
  doneHeight = height & ~15;
  // Strips of 16 columns read as 16 sequential streams, which the prefetcher follows.
  for (int x = 0; x < doneWidth; x += 16) {
    for (int y = 0; y < doneHeight; y += 16) {
      transposeTile(source + static_cast<size_t>(x) * height + y, height,
                    target + static_cast<ptrdiff_t>(y) * linesize + x, linesize);
    }
  }
}
#endif

// One plane: `source` holds width x height elements, lines contiguous when the input's columns are
// picture lines, samples of one column contiguous when its rows are.
template <typename T>
void convertPlane(const T* source, int width, int height, bool rowsAreLines, const ToByte<T>& map,
                  uint8_t* target, int linesize) {
  if (!rowsAreLines) {
    for (int y = 0; y < height; ++y) {
      const T* line = source + static_cast<size_t>(y) * width;
      uint8_t* out = target + static_cast<size_t>(y) * linesize;
      // Bytes as they are: a copy, which the element loop would do a byte at a time.
      if constexpr (std::is_same_v<T, uint8_t>) {
        std::memcpy(out, line, static_cast<size_t>(width));
      } else {
        for (int x = 0; x < width; ++x) out[x] = map(line[x]);
      }
    }
    return;
  }
  int doneWidth = 0, doneHeight = 0;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<T, uint8_t>) {
    transposeBytes(source, width, height, target, linesize, doneWidth, doneHeight);
  }
#endif
  auto convertBlock = [&](int xBegin, int xEnd, int yBegin, int yEnd) {
    for (int y0 = yBegin; y0 < yEnd; y0 += kTile) {
      int y1 = std::min(yEnd, y0 + kTile);
      for (int x0 = xBegin; x0 < xEnd; x0 += kTile) {
        int x1 = std::min(xEnd, x0 + kTile);
        for (int x = x0; x < x1; ++x) {
          const T* column = source + static_cast<size_t>(x) * height;
          for (int y = y0; y < y1; ++y) {
            target[static_cast<size_t>(y) * linesize + x] = map(column[y]);
          }
        }
      }
    }
  };
  convertBlock(doneWidth, width, 0, height);       // right edge, every line
  convertBlock(0, doneWidth, doneHeight, height);  // bottom edge under the tiles
}

}  // namespace

VideoFormat VideoFormat::fromRecord(const VideoInfo& video, uint8_t scaledDoubleCode) {
  VideoFormat format{};
  bool yuy2 = std::memcmp(video.fourcc, "YUY2", 4) == 0;
  if (video.signalLayout != MM_LAYOUT_ONE_SIGNAL &&
      video.signalLayout != MM_LAYOUT_SEPARATE_SIGNALS) {
    throw media::MediaError("The video signal layout " + std::to_string(video.signalLayout) +
                            " is neither 1 (one signal) nor 3 (separate colour signals)");
  }
  if (video.numPlanes != 1 && video.numPlanes != 3) {
    throw media::MediaError("A picture has 1 or 3 planes, not " + std::to_string(video.numPlanes));
  }
  format.separateSignals = video.signalLayout == MM_LAYOUT_SEPARATE_SIGNALS;
  if (format.separateSignals && video.numPlanes != 3) {
    throw media::MediaError("Separate colour signals need 3 planes");
  }
  format.colour = yuy2 ? kYCbCr : video.numPlanes == 1 ? kIntensity : kRgb;
  if (format.colour == kYCbCr && !format.separateSignals) {
    throw media::MediaError("YCbCr 4:2:2 video comes as three separate signals");
  }
  format.width = video.planeWidth[0];
  format.height = video.planeHeight[0];
  if (format.width <= 0 || format.height <= 0 || format.width > 32768 || format.height > 32768) {
    throw media::MediaError("A picture of " + std::to_string(format.width) + " x " +
                            std::to_string(format.height) + " samples cannot be written");
  }
  for (int plane = 1; plane < format.planeCount(); ++plane) {
    if (video.planeWidth[plane] != format.planeWidth(plane) ||
        video.planeHeight[plane] != format.height) {
      throw media::MediaError("Plane " + std::to_string(plane) + " of the picture is " +
                              std::to_string(video.planeWidth[plane]) + " x " +
                              std::to_string(video.planeHeight[plane]) + ", not " +
                              std::to_string(format.planeWidth(plane)) + " x " +
                              std::to_string(format.height));
    }
  }
  if (format.colour == kYCbCr && format.width % 2 != 0) {
    throw media::MediaError("YCbCr 4:2:2 video needs an even picture width, not " +
                            std::to_string(format.width));
  }
  if (video.orientation != 0 && video.orientation != 1) {
    throw media::MediaError("The video orientation " + std::to_string(video.orientation) +
                            " is neither 0 nor 1");
  }
  format.rowsArePictureLines = video.orientation == 1;
  format.sampleType =
      media::SampleType::forPort(video.dataType, scaledDoubleCode, media::SampleType::kPicture);
  if (!(video.frameRate > 0.0) || !std::isfinite(video.frameRate)) {
    throw media::MediaError("The video frame rate must be a positive number");
  }
  format.frameRate = statedFrameRate(video.frameRate);
  return format;
}

AVPixelFormat VideoFormat::pixelFormat() const {
  switch (colour) {
    case kRgb:
      return AV_PIX_FMT_GBRP;
    case kIntensity:
      return AV_PIX_FMT_GRAY8;
    case kYCbCr:
      return AV_PIX_FMT_YUV422P;
  }
  return AV_PIX_FMT_NONE;
}

VideoConverter::VideoConverter(const VideoFormat& format)
    : format_(format),
      pictures_(format.pixelFormat(), format.width, format.height),
      picture_(media::allocateFrame()),
      view_(media::allocateFrame()) {
  pictures_.fill(*picture_);
}

const AVFrame* VideoConverter::convert(const std::array<const void*, 3>& buffers) {
  checkBuffers(buffers);
  // An encoder may still hold the last picture; this one then goes into another buffer, whose
  // old contents are overwritten anyway.
  if (!av_frame_is_writable(picture_.get())) {
    av_frame_unref(picture_.get());
    pictures_.fill(*picture_);
  }
  media::withStorage(format_.sampleType.storage, [&](auto zero) {
    using T = decltype(zero);
    ToByte<T> map(format_.sampleType);
    for (int plane = 0; plane < format_.planeCount(); ++plane) {
      const int target = targetPlane(plane);
      convertPlane(reinterpret_cast<const T*>(planeBytes(buffers, plane, sizeof(T))),
                   format_.planeWidth(plane), format_.height, format_.rowsArePictureLines, map,
                   picture_->data[target], picture_->linesize[target]);
    }
  });
  return picture_.get();
}

const AVFrame* VideoConverter::view(const std::array<const void*, 3>& buffers) {
  if (format_.sampleType.storage != media::Storage::Uint8 || format_.rowsArePictureLines)
    return nullptr;
  checkBuffers(buffers);
  av_frame_unref(view_.get());
  view_->format = format_.pixelFormat();
  view_->width = format_.width;
  view_->height = format_.height;
  for (int plane = 0; plane < format_.planeCount(); ++plane) {
    const int target = targetPlane(plane);
    view_->data[target] = const_cast<uint8_t*>(planeBytes(buffers, plane, 1));
    view_->linesize[target] = format_.planeWidth(plane);
  }
  // A reference that frees nothing, so that FFmpeg takes the frame as counted instead of copying
  // it; the buffers stay the caller's.
  view_->buf[0] = av_buffer_create(
      view_->data[targetPlane(0)], static_cast<size_t>(format_.width) * format_.height,
      [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
  if (!view_->buf[0]) throw media::MediaError("Out of memory for a picture");
  return view_.get();
}

void VideoConverter::checkBuffers(const std::array<const void*, 3>& buffers) const {
  for (int plane = 0; plane < (format_.separateSignals ? 3 : 1); ++plane) {
    if (!buffers[plane])
      throw media::MediaError("The video input " + std::to_string(plane) + " is missing");
  }
}

const uint8_t* VideoConverter::planeBytes(const std::array<const void*, 3>& buffers, int plane,
                                          size_t elementSize) const {
  if (format_.separateSignals) return static_cast<const uint8_t*>(buffers[plane]);
  const size_t planeBytes = static_cast<size_t>(format_.width) * format_.height * elementSize;
  return static_cast<const uint8_t*>(buffers[0]) + plane * planeBytes;
}

// GBRP keeps its planes in the order G, B, R.
int VideoConverter::targetPlane(int plane) const {
  static const int rgbTarget[] = {2, 0, 1};
  return format_.colour == VideoFormat::kRgb ? rgbTarget[plane] : plane;
}

}  // namespace avwrite
