// The reader's text tables, the override rule and the loop settings.
#include "reader_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "loop_counter.h"

namespace avsource {
namespace {

TEST(ReaderSettingsTest, DataTypeTextsAreExactAndCaseSensitive) {
  const struct {
    std::string text;
    int id;
  } cases[] = {
      {"double", 0},
      {"single", 1},
      {"int8", 2},
      {"uint8", 3},
      {"int16", 4},
      {"uint16", 5},
      {"int32", 6},
      {"uint32", 7},
      {"boolean", 8},
      {"Inherit from file", 3},
      {"Double", -1},
      {"uint8 ", -1},
      {"", -1},
      {"inherit from file", -1},
      {"int24", -1},
      {std::string(63, 'x'), -1},
      {"Inherit from file" + std::string(46, ' ') + "!", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(dataTypeFromText(c.text), c.id);
  }
  // Each id's own text names it back.
  for (int id = 0; id <= 8; ++id) EXPECT_EQ(dataTypeFromText(dataTypeText(id)), id);
  EXPECT_EQ(dataTypeText(3), "uint8");
  EXPECT_EQ(dataTypeText(-1), "");
}

TEST(ReaderSettingsTest, ColourFormatsAndStreams) {
  EXPECT_EQ(colourFormatFromText("RGB"), kRgb);
  EXPECT_EQ(colourFormatFromText("Intensity"), kIntensity);
  EXPECT_EQ(colourFormatFromText("YCbCr 4:2:2"), kYCbCr422);
  EXPECT_EQ(colourFormatFromText("rgb"), kOtherColour);
  EXPECT_EQ(colourFormatFromText("YCbCr"), kOtherColour);
  const struct {
    const char* streams;
    bool audio, video;
  } streams[] = {{"Video and audio", true, true}, {"Video only", false, true},
                 {"Audio only", true, false},     {"AUDIO", false, false},
                 {"xudioideo", true, true},       {"", false, false}};
  for (const auto& s : streams) {
    SCOPED_TRACE(s.streams);
    EXPECT_EQ(streamsIncludeAudio(s.streams), s.audio);
    EXPECT_EQ(streamsIncludeVideo(s.streams), s.video);
  }
}

TEST(ReaderSettingsTest, ScaledDoublesOverrideTurnsSingleIntoDouble) {
  const struct {
    int type, setting, appliesTo, expected;
  } cases[] = {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 1}, {1, 0, 0, 1},
               {1, 4, 0, 1}, {3, 1, 0, 3}, {0, 1, 0, 0}, {-1, 1, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.setting) + " " +
                 std::to_string(c.appliesTo));
    EXPECT_EQ(overriddenDataType(c.type, c.setting, c.appliesTo), c.expected);
  }
}

TEST(ReaderSettingsTest, LoopSettings) {
  const struct {
    bool repeatedly;
    double times;
    int repeatCount, forever;
  } cases[] = {{false, 3, 0, 0},          {true, 3, 2, 0},   {true, 1, 0, 0},
               {true, INFINITY, 0, 1},    {true, 2.9, 1, 0}, {false, INFINITY, 0, 0},
               {true, 4294967297.0, 0, 0}};  // 2^32 + 1 plays: 2^32 repeats, narrowed to 32 bits
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.repeatedly) + " " + std::to_string(c.times));
    const LoopSettings settings = loopSettings(c.repeatedly, c.times);
    EXPECT_EQ(settings.repeatCount, c.repeatCount);
    EXPECT_EQ(settings.playForever, c.forever);
  }
}

TEST(ReaderSettingsTest, ToInt64SaturatesWhereAPlainConversionIsUndefined) {
  EXPECT_EQ(toInt64(2.9), 2);
  EXPECT_EQ(toInt64(-2.9), -2);
  EXPECT_EQ(toInt64(NAN), 0);
  EXPECT_EQ(toInt64(1e30), INT64_MAX);
  EXPECT_EQ(toInt64(-1e30), INT64_MIN);
}

TEST(LoopCounterTest, FlagRisesWhenTheLastPlayEndsAndStays) {
  const struct {
    const char* what;
    bool repeatedly;
    double times;
    const char* endsOfFile;  // one character a step: 1 an end of file
    const char* flags;       // the expected end-of-loop output
  } cases[] = {
      {"three plays", true, 3, "0010010010010", "0000000011111"},
      {"one play", true, 1, "0100", "0111"},
      {"forever", true, INFINITY, "1111", "0000"},
      {"zero plays: the limit wraps to 0", true, 0, "0010", "0011"},
      {"2.5 plays count as 2", true, 2.5, "1010", "0011"},
      {"play repeatedly off: the first end of file, whatever the count", false, 3, "0010010",
       "0011111"},
      {"play repeatedly off with an infinite count: one play too", false, INFINITY, "0101", "0111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t count = 0;
    std::uint8_t flag = 0;
    std::string flags;
    for (const char* e = c.endsOfFile; *e; ++e) {
      flag = nextEndOfLoop(count, flag, *e == '1', loopSettings(c.repeatedly, c.times));
      flags += static_cast<char>('0' + flag);
    }
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
}  // namespace avsource
