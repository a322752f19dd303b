#include "avsinkblock/writer_settings.h"

#include <gtest/gtest.h>

#include "mmrecords.h"

namespace avsink {
namespace {

TEST(WriterSettingsTest, TextsBecomeCodesIgnoringLetterCase) {
  EXPECT_EQ(fileTypeCode("avi"), MM_FILE_AVI);
  EXPECT_EQ(fileTypeCode("Mpeg4"), MM_FILE_MPEG4);
  EXPECT_EQ(fileTypeCode("m4a"), MM_FILE_MPEG4);
  EXPECT_TRUE(isM4a("M4a"));
  EXPECT_EQ(fileTypeCode("MJ2000"), MM_FILE_MJ2000);
  EXPECT_EQ(fileTypeCode("AVI "), 0);
  EXPECT_EQ(fileTypeCode(""), 0);
  EXPECT_EQ(streamsCode("video AND audio"), kVideoAndAudio);
  EXPECT_EQ(streamsCode("Audio only"), kAudioOnly);
  EXPECT_EQ(streamsCode("Audio"), kInvalidStreams);
  EXPECT_EQ(colourFormatCode("ycbcr 4:2:2", MM_FILE_AVI), kYCbCr422);
  EXPECT_EQ(colourFormatCode("rgb", MM_FILE_AVI), kRgb);
  EXPECT_EQ(colourFormatCode("Intensity", MM_FILE_AVI), kIntensity);
  EXPECT_EQ(colourFormatCode("RGB", MM_FILE_WAV), kIntensity);  // audio-only: always 0
}

TEST(WriterSettingsTest, AudioDataTypesByEitherName) {
  const struct {
    const char* text;
    std::optional<int> code;
  } cases[] = {
      {"uint8", 3},           {"8-bit integer", 3},
      {"INT16", 4},           {"16-bit integer", 4},
      {"int24", 9},           {"24-bit integer", 9},
      {"int32", 6},           {"32-bit integer", 6},
      {"single", 1},          {"32-bit float", 1},
      {"double", 0},          {"64-bit float", 0},
      {"inherit", 8},         {"Determine from input data type", 8},
      {"int8", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(audioDataTypeCode(c.text), c.code);
  }
}

TEST(WriterSettingsTest, PortsForEveryImageSignalAndColourFormat) {
  const struct {
    int fileType, streams, imageSignal, colourFormat;
    int videoPorts, audioPort, ports;
    bool separate;
  } cases[] = {
      {MM_FILE_AVI, kVideoAndAudio, kOneSignal, kRgb, 1, 1, 2, false},
      {MM_FILE_AVI, kVideoAndAudio, kSeparateSignals, kRgb, 3, 3, 4, true},
      {MM_FILE_AVI, kVideoAndAudio, kOneSignal, kYCbCr422, 3, 3, 4, true},
      {MM_FILE_AVI, kVideoAndAudio, kSeparateSignals, kIntensity, 1, 1, 2, false},
      {MM_FILE_AVI, kVideoOnly, kOneSignal, kIntensity, 1, -1, 1, false},
      {MM_FILE_AVI, kVideoOnly, kSeparateSignals, kRgb, 3, -1, 3, true},
      {MM_FILE_AVI, kAudioOnly, kSeparateSignals, kRgb, 0, 0, 1, true},
      {MM_FILE_MPEG4, kAudioOnly, kOneSignal, kRgb, 0, 0, 1, false},
      // Audio-only file types write audio whatever the streams say, and never video.
      {MM_FILE_WAV, kVideoOnly, kOneSignal, kIntensity, 0, 0, 1, false},
      {MM_FILE_FLAC, kVideoAndAudio, kSeparateSignals, kIntensity, 0, 0, 1, false},
      {MM_FILE_WMV, kVideoAndAudio, kOneSignal, kYCbCr422, 3, 3, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.fileType << " streams " << c.streams
                                    << " signal " << c.imageSignal << " colour " << c.colourFormat);
    const WriterSettings s{c.fileType, c.streams, c.imageSignal, c.colourFormat};
    EXPECT_EQ(s.videoPortCount(), c.videoPorts);
    EXPECT_EQ(s.audioPort(), c.audioPort);
    EXPECT_EQ(s.portCount(), c.ports);
    EXPECT_EQ(s.separateColourSignals(), c.separate);
  }
}

}  // namespace
}  // namespace avsink
