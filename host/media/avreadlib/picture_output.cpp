/*
 * Brings each decoded frame to 8-bit samples of the described size and spreads those samples over
 * the caller's buffers in the layout and data type asked for. The format is checked first, because
 * the constructor sizes the picture, the level table and the RGB band converter from it. Showing a
 * frame normally converts it at once into picture_, which every later write reads. For uint8 RGB a
 * suitable frame is only held, and writing converts it, so picture_ is out of date until the
 * second write of that frame fills it.
 */
#include "picture_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "column_planes.h"
#include "media_source.h"
#include "rgb_line_split.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace avread {
namespace {

using media::SampleType;
using media::Storage;

constexpr int kTile = 32;  // lines a column strip takes at a time, both sides kept in cache

// The output element standing for an 8-bit sample: the inverse of the writer's mapping, so that
// every element written comes back exactly.
template <typename T>
T levelOf(int byte, const SampleType& type) {
  // A bool output splits the byte range in the middle: 127 gives false, 128 gives true.
  if constexpr (std::is_same_v<T, bool>) {
    return byte >= 128;
  } else {
    // With a range of 0 to 1, byte 51 gives 0.2. With -32768 to 32767 one step is 65535 / 255 =
    // 257, so byte 128 gives -32768 + 32896 = 128.
    double value = type.low + byte * (type.high - type.low) / 255.0;
    // The cast below cuts towards zero, so without rounding a quotient a hair under a whole number
    // would lose one.
    if (type.integerValued) value = std::round(value);
    return static_cast<T>(value);
  }
}

// One plane of width x height samples, pixelStep bytes apart within a line, into `target` through
// the level table: lines contiguous when the output's columns are picture lines, the samples of
// one picture column contiguous when its rows are.
template <typename T>
void writePlane(const uint8_t* source, int linesize, int pixelStep, int width, int height,
                bool rowsAreLines, const T* levels, T* target) {
  if (!rowsAreLines) {
    for (int y = 0; y < height; ++y) {
      // The source advances by linesize, which may include padding, while the target lines lie
      // directly behind one another. The widening comes before the product so that large pictures
      // do not overflow int.
      const uint8_t* line = source + static_cast<ptrdiff_t>(y) * linesize;
      T* out = target + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) out[x] = levels[line[x * pixelStep]];
    }
    return;
  }
  // A call writes only the columns begin to end - 1, each a run of height elements, so calls for
  // separate strips never touch the same element. In a 4 x 2 picture the sample at x 3, y 1 lands
  // at 3 * 2 + 1 = 7.
  forEachColumnStrip(width, height, [&](int begin, int end) {
    for (int y0 = 0; y0 < height; y0 += kTile) {
      // The last tile may be shorter: 70 lines are taken as 32, 32 and 6.
      const int y1 = std::min(height, y0 + kTile);
      for (int x = begin; x < end; ++x) {
        T* column = target + static_cast<size_t>(x) * height;
        const uint8_t* sample = source + static_cast<ptrdiff_t>(x) * pixelStep;
        for (int y = y0; y < y1; ++y) {
          column[y] = levels[sample[static_cast<ptrdiff_t>(y) * linesize]];
        }
      }
    }
  });
}

}  // namespace

PictureFormat PictureFormat::fromRecord(const VideoInfo& video, uint8_t colourFormat,
                                        uint8_t scaledDoubleCode) {
  PictureFormat format{};
  if (colourFormat < kRgb || colourFormat > kYCbCr) {
    throw media::MediaError("The colour format code " + std::to_string(colourFormat) +
                            " is none of 1 (RGB), 2 (intensity) and 3 (YCbCr 4:2:2)");
  }
  // The cast comes after the range check, so the enum holds one of its three named values from
  // here on.
  format.colour = static_cast<Colour>(colourFormat);
  if (video.signalLayout != MM_LAYOUT_ONE_SIGNAL &&
      video.signalLayout != MM_LAYOUT_SEPARATE_SIGNALS) {
    throw media::MediaError("The video signal layout " + std::to_string(video.signalLayout) +
                            " is neither 1 (one signal) nor 3 (separate colour signals)");
  }
  format.separateSignals = video.signalLayout == MM_LAYOUT_SEPARATE_SIGNALS;
  if (format.colour == kIntensity && format.separateSignals) {
    throw media::MediaError("Intensity video is one signal, not three");
  }
  // outputPlane spaces the planes of one signal by the full width, which half-width chroma planes
  // would not fill.
  if (format.colour == kYCbCr && !format.separateSignals) {
    throw media::MediaError("YCbCr 4:2:2 video comes as three separate signals");
  }
  format.pictureWidth = video.planeWidth[0];
  format.height = video.planeHeight[0];
  // Clearing the lowest bit makes 17 into 16, with chroma lines of 8. A width of 1 becomes 0 and
  // is refused below. pictureWidth keeps the 17, so the picture is scaled at its full width and
  // loses the column only when written.
  format.width = format.colour == kYCbCr ? format.pictureWidth & ~1 : format.pictureWidth;
  if (format.width <= 0 || format.height <= 0 || format.pictureWidth > 32768 ||
      format.height > 32768) {
    throw media::MediaError("A picture of " + std::to_string(format.pictureWidth) + " x " +
                            std::to_string(format.height) + " samples cannot be output");
  }
  format.packedPixels = video.orientation == MM_ORIENTATION_PACKED_PIXELS;
  if (format.packedPixels && (format.colour != kRgb || format.separateSignals)) {
    throw media::MediaError("Pixels side by side are one RGB signal, not another colour format");
  }
  if (video.orientation != 0 && video.orientation != 1 && !format.packedPixels) {
    throw media::MediaError("The video orientation " + std::to_string(video.orientation) +
                            " is none of 0, 1 and 2");
  }
  // Stays false for pixels side by side, whose lines are contiguous in the buffer and need no
  // transposing.
  format.rowsArePictureLines = video.orientation == 1;
  format.sampleType = SampleType::forPort(video.dataType, scaledDoubleCode, SampleType::kPicture);
  return format;
}

// Fixes the layout the write paths read: RGB24 keeps all three components in data[0], GRAY8 has
// one plane, and YUV422P has three planes of equal height.
AVPixelFormat PictureFormat::pixelFormat() const {
  switch (colour) {
    case kRgb:
      return AV_PIX_FMT_RGB24;
    case kIntensity:
      return AV_PIX_FMT_GRAY8;
    case kYCbCr:
      return AV_PIX_FMT_YUV422P;
  }
  return AV_PIX_FMT_NONE;
}

PictureOutput::PictureOutput(const PictureFormat& format)
    : format_(format), picture_(media::allocateFrame()) {
  picture_->format = format.pixelFormat();
  picture_->width = format.pictureWidth;
  picture_->height = format.height;
  // av_frame_get_buffer reads the format and size set above, so they must come first. It may pad
  // the lines, which is why linesize and not the width steps through the picture.
  media::checkFfmpeg(av_frame_get_buffer(picture_.get(), 0), "Out of memory for a picture");
  // Black until the first picture.
  for (int plane = 0; plane < (format.colour == PictureFormat::kYCbCr ? 3 : 1); ++plane) {
    // Limited-range YCbCr has its black at luma 16 with both chroma planes at the neutral 128;
    // zeros in all three would show green.
    int level = format.colour != PictureFormat::kYCbCr ? 0 : plane == 0 ? 16 : 128;
    std::memset(picture_->data[plane], level,
                static_cast<size_t>(picture_->linesize[plane]) * format.height);
  }
  media::withStorage(format.sampleType.storage, [&](auto zero) {
    using T = decltype(zero);
    // The table is kept as raw bytes and read back as T under the same storage type, so the sample
    // type must not change after construction.
    levels_.resize(256 * sizeof(T));
    T* levels = reinterpret_cast<T*>(levels_.data());
    for (int b = 0; b < 256; ++b) levels[b] = levelOf<T>(b, format.sampleType);
  });
  // writeRgbBytes uses bands_ without testing it, so this condition must stay the same as the one
  // that sends write there.
  if (format.colour == PictureFormat::kRgb && format.sampleType.storage == Storage::Uint8) {
    bands_.emplace(format.width, format.height, picture_->linesize[0]);
  }
}

void PictureOutput::show(const AVFrame& frame) {
  if (bands_ && RgbBands::suits(frame, format_.width, format_.height)) {
    // The conversion is put off until write. Clearing the count makes the next write the first of
    // this frame.
    bands_->hold(frame);
    heldWrites_ = 0;
    shown_ = true;
    return;
  }
  // A frame still held from before would win over picture_ in writeRgbBytes, and the older picture
  // would be output.
  if (bands_) bands_->release();
  // sws_getCachedContext reuses the context it is given or frees it and makes another, so
  // ownership is released to it and the result is taken back. Frames that change size or format
  // midway therefore need no extra handling.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                     static_cast<AVPixelFormat>(frame.format), format_.pictureWidth,
                                     format_.height, format_.pixelFormat(), kConversionFlags,
                                     nullptr, nullptr, nullptr));
  if (!scaler_) {
    throw media::MediaError(
        std::string("Pictures in ") +
        (av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)) ?: "an unknown format") +
        " cannot be converted");
  }
  media::checkFfmpeg(sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height,
                               picture_->data, picture_->linesize),
                     "A picture cannot be converted");
  shown_ = true;
}

void PictureOutput::write(const std::array<void*, 3>& buffers) {
  // One signal needs only buffers[0], so the other two may be null there.
  for (int b = 0; b < (format_.separateSignals ? 3 : 1); ++b) {
    if (!buffers[b])
      throw media::MediaError("The video output " + std::to_string(b) + " is missing");
  }
  bool identity = format_.sampleType.storage == Storage::Uint8;
  bool packed = format_.colour == PictureFormat::kRgb;
  // Must come before the test for packed pixels: writeRgbBytes serves that layout too, and it is
  // the only path that can output a held frame.
  if (identity && packed) {
    writeRgbBytes(buffers);
    return;
  }
  if (format_.packedPixels) {
    writePackedLines(buffers[0]);
    return;
  }
  if (identity) {
    writePlaneBytes(buffers);
    return;
  }
  media::withStorage(format_.sampleType.storage, [&](auto zero) {
    using T = decltype(zero);
    const T* levels = reinterpret_cast<const T*>(levels_.data());
    for (int plane = 0; plane < format_.planeCount(); ++plane) {
      // RGB24 holds the three components of a pixel side by side.
      const uint8_t* source = packed ? picture_->data[0] + plane : picture_->data[plane];
      // For RGB the source starts at the component's own byte and steps by 3, so plane 1 reads the
      // bytes 1, 4, 7 of a line.
      writePlane(source, picture_->linesize[packed ? 0 : plane], packed ? 3 : 1,
                 format_.planeWidth(plane), format_.height, format_.rowsArePictureLines, levels,
                 static_cast<T*>(outputPlane(buffers, plane, sizeof(T))));
    }
  });
}

// The RGB24 lines with each sample through the level table.
void PictureOutput::writePackedLines(void* buffer) const {
  const size_t lineSamples = static_cast<size_t>(format_.width) * 3;
  media::withStorage(format_.sampleType.storage, [&](auto zero) {
    using T = decltype(zero);
    const T* levels = reinterpret_cast<const T*>(levels_.data());
    for (int y = 0; y < format_.height; ++y) {
      const uint8_t* line = picture_->data[0] + static_cast<ptrdiff_t>(y) * picture_->linesize[0];
      T* out = static_cast<T*>(buffer) + y * lineSamples;
      for (size_t i = 0; i < lineSamples; ++i) out[i] = levels[line[i]];
    }
  });
}

void* PictureOutput::outputPlane(const std::array<void*, 3>& buffers, int plane,
                                 size_t elementSize) const {
  if (format_.separateSignals) return buffers[plane];
  // The planes of one signal follow each other without gaps: for 16 x 8 doubles a plane is 1024
  // bytes, so plane 2 begins at byte 2048.
  const size_t planeBytes = static_cast<size_t>(format_.width) * format_.height * elementSize;
  return static_cast<uint8_t*>(buffers[0]) + plane * planeBytes;
}

// 8-bit RGB band by band, on the copy threads: the pixels side by side as they are, or split into
// planes (and transposed for rows as lines). The bands come straight from a held frame, or from the
// converted picture. A frame held for more steps than one (steps shorter than frames) is kept
// converted on its second, and copied from there on.
void PictureOutput::writeRgbBytes(const std::array<void*, 3>& buffers) {
  const int width = format_.width, height = format_.height;
  std::array<uint8_t*, 3> planes{};
  for (int plane = 0; plane < 3; ++plane) {
    planes[plane] = static_cast<uint8_t*>(outputPlane(buffers, plane, 1));
  }
  const auto writeBand = [&](const uint8_t* rgb, int linesize, int top, int lines) {
    if (format_.rowsArePictureLines) {
      transposeBandIntoColumns(rgb, linesize, 3, width, top, lines, height, planes);
      return;
    }
    for (int y = 0; y < lines; ++y) {
      const uint8_t* line = rgb + static_cast<ptrdiff_t>(y) * linesize;
      // Counted in pixels from the top of the whole picture, since a band knows only its own
      // lines. With width 16, top 4 and y 1 it is 80, which is byte 240 when the pixels are side
      // by side.
      const size_t offset = static_cast<size_t>(top + y) * width;
      if (format_.packedPixels) {
        std::memcpy(static_cast<uint8_t*>(buffers[0]) + 3 * offset, line, size_t{3} * width);
      } else {
        splitRgbLine(line, width, {planes[0] + offset, planes[1] + offset, planes[2] + offset});
      }
    }
  };
  if (bands_->holdsPicture()) {
    // False on the first write, so a frame shown for a single step is spared the extra copy; true
    // on the second.
    const bool keep = heldWrites_++ > 0;
    uint8_t* kept = picture_->data[0];
    bands_->convert([&](const uint8_t* rgb, int linesize, int top, int lines) {
      writeBand(rgb, linesize, top, lines);
      if (keep) {
        // Copies whole lines with their padding. This relies on the bands having the linesize of
        // picture_, which the constructor handed to them.
        std::memcpy(kept + static_cast<ptrdiff_t>(top) * linesize, rgb,
                    static_cast<size_t>(lines) * linesize);
      }
    });
    // Only now is every band in picture_. With the frame released, the third and later writes take
    // the path below.
    if (keep) bands_->release();
    return;
  }
  forEachLineBand(width, height, [&](int top, int lines) {
    writeBand(picture_->data[0] + static_cast<ptrdiff_t>(top) * picture_->linesize[0],
              picture_->linesize[0], top, lines);
  });
}

// 8-bit planes of intensity and YCbCr, transposed or copied line by line.
void PictureOutput::writePlaneBytes(const std::array<void*, 3>& buffers) const {
  std::array<uint8_t*, 3> planes{};
  for (int plane = 0; plane < format_.planeCount(); ++plane) {
    planes[plane] = static_cast<uint8_t*>(outputPlane(buffers, plane, 1));
  }
  const int height = format_.height;
  for (int plane = 0; plane < format_.planeCount(); ++plane) {
    const int width = format_.planeWidth(plane);
    const uint8_t* source = picture_->data[plane];
    const int linesize = picture_->linesize[plane];
    if (format_.rowsArePictureLines) {
      // A plane has one component per sample, hence the step of 1 and a single target.
      transposeIntoColumns(source, linesize, 1, width, height, {planes[plane], nullptr, nullptr});
      continue;
    }
    for (int y = 0; y < height; ++y) {
      // Copies the output width alone, leaving out padding and the column dropped from an odd
      // width: of 17 luma samples it takes 16.
      std::memcpy(planes[plane] + static_cast<size_t>(y) * width,
                  source + static_cast<ptrdiff_t>(y) * linesize, width);
    }
  }
}

}  // namespace avread
