// The picture conversion on its own: full scale of every storage, clamping of out-of-range and
// NaN floating point, and scaled doubles read as the integer type their code names.
#include "video_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace avwrite {
namespace {

VideoInfo intensity(int width, int height, int dataType) {
  VideoInfo video{};
  video.hasVideo = 1;
  video.frameRate = 10;
  std::memcpy(video.fourcc, "RGB", 4);
  video.signalLayout = MM_LAYOUT_ONE_SIGNAL;
  video.numPlanes = 1;
  video.planeWidth[0] = width;
  video.planeHeight[0] = height;
  video.dataType = dataType;
  video.orientation = 1;
  return video;
}

TEST(VideoConverter, FloatingPointIsClampedAndScaledDoublesUseTheirIntegerRange) {
  struct Case {
    const char* name;
    uint8_t code;
    double value;
    uint8_t expected;
  };
  const Case cases[] = {
      {"above one", 0, 1.5, 255},
      {"below zero", 0, -0.2, 0},
      {"NaN", 0, NAN, 0},
      {"half", 0, 0.5, 128},
      {"unsigned 8-bit scaled", 1, 200, 200},
      {"unsigned 16-bit scaled", 2, 65535, 255},
      {"signed 8-bit scaled", 4, -128, 0},
      {"signed 16-bit scaled", 5, 0, 128},
      {"signed 32-bit scaled", 6, 2147483647.0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoConverter converter(VideoFormat::fromRecord(intensity(1, 1, MM_DTYPE_DOUBLE), c.code));
    const AVFrame* picture = converter.convert({&c.value, nullptr, nullptr});
    EXPECT_EQ(picture->format, AV_PIX_FMT_GRAY8);
    EXPECT_EQ(picture->data[0][0], c.expected);
  }
}

// 8-bit input with columns as picture lines is viewed in place, plane for plane what convert
// copies; any other input has no view.
TEST(VideoConverter, EightBitLinesAreViewedInPlaceAsConvertCopiesThem) {
  struct Case {
    const char* name;
    int signalLayout, numPlanes, dataType, orientation;
    const char* fourcc;
    bool viewed;
  };
  const Case cases[] = {
      {"RGB one signal", MM_LAYOUT_ONE_SIGNAL, 3, MM_DTYPE_UINT8, 0, "RGB", true},
      {"RGB three signals", MM_LAYOUT_SEPARATE_SIGNALS, 3, MM_DTYPE_UINT8, 0, "RGB", true},
      {"intensity", MM_LAYOUT_ONE_SIGNAL, 1, MM_DTYPE_UINT8, 0, "RGB", true},
      {"YCbCr 4:2:2", MM_LAYOUT_SEPARATE_SIGNALS, 3, MM_DTYPE_UINT8, 0, "YUY2", true},
      {"rows as lines", MM_LAYOUT_ONE_SIGNAL, 3, MM_DTYPE_UINT8, 1, "RGB", false},
      {"uint16", MM_LAYOUT_ONE_SIGNAL, 3, MM_DTYPE_UINT16, 0, "RGB", false},
  };
  const int width = 6, height = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoInfo video = intensity(width, height, c.dataType);
    std::memcpy(video.fourcc, c.fourcc, 4);
    video.signalLayout = c.signalLayout;
    video.numPlanes = c.numPlanes;
    video.orientation = c.orientation;
    const bool yuy2 = std::strcmp(c.fourcc, "YUY2") == 0;
    for (int p = 1; p < c.numPlanes; ++p) {
      video.planeWidth[p] = yuy2 ? width / 2 : width;
      video.planeHeight[p] = height;
    }
    const size_t element = c.dataType == MM_DTYPE_UINT16 ? 2 : 1;
    std::vector<std::vector<uint8_t>> inputs;
    for (int p = 0; p < 3; ++p) {
      const size_t samples = static_cast<size_t>(p > 0 && yuy2 ? width / 2 : width) * height;
      const size_t planes = c.signalLayout == MM_LAYOUT_ONE_SIGNAL ? c.numPlanes : 1;
      inputs.emplace_back(samples * planes * element);
      for (size_t i = 0; i < inputs.back().size(); ++i) {
        inputs.back()[i] = static_cast<uint8_t>(i * 13 + p * 101);
      }
    }
    const std::array<const void*, 3> buffers = {inputs[0].data(), inputs[1].data(),
                                                inputs[2].data()};
    VideoConverter converter(VideoFormat::fromRecord(video, 0));
    const AVFrame* view = converter.view(buffers);
    ASSERT_EQ(view != nullptr, c.viewed);
    if (!view) continue;
    const AVFrame* picture = converter.convert(buffers);
    EXPECT_EQ(view->format, picture->format);
    for (int p = 0; p < c.numPlanes; ++p) {
      const int planeWidth = p > 0 && yuy2 ? width / 2 : width;
      for (int y = 0; y < height; ++y) {
        EXPECT_EQ(std::memcmp(view->data[p] + y * view->linesize[p],
                              picture->data[p] + y * picture->linesize[p], planeWidth),
                  0)
            << "plane " << p << ", line " << y;
      }
    }
  }
}

TEST(VideoConverter, RecordsThatDescribeNoPictureAreRefused) {
  VideoInfo planes = intensity(4, 4, MM_DTYPE_UINT8);
  planes.numPlanes = 2;
  VideoInfo empty = intensity(0, 4, MM_DTYPE_UINT8);
  VideoInfo type = intensity(4, 4, 42);
  VideoInfo rate = intensity(4, 4, MM_DTYPE_UINT8);
  rate.frameRate = 0;
  for (const VideoInfo* video : {&planes, &empty, &type, &rate}) {
    EXPECT_THROW(VideoFormat::fromRecord(*video, 0), media::MediaError);
  }
  EXPECT_THROW(VideoFormat::fromRecord(intensity(4, 4, MM_DTYPE_UINT8), 7), media::MediaError);
}

}  // namespace
}  // namespace avwrite
