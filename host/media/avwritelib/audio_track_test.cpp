// The sample conversion on its own: integer types map their full range exactly onto each other,
// floating point beyond full scale is clamped, NaN is silence, 24 bits sit in the top of S32.
#include "audio_track.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace avwrite {
namespace {

AudioFormat monoOf(int dataType, uint8_t code, int length) {
  AudioInfo audio{};
  audio.hasAudio = 1;
  audio.sampleRate = 8000;
  audio.bitsPerSample = 16;
  audio.numChannels = 1;
  audio.dataType = dataType;
  audio.frameLength = length;
  std::string warning;
  return AudioFormat::fromRecord(audio, code, warning);
}

TEST(ConvertSamples, FullScaleClampingAndTopAlignedTwentyFourBits) {
  double input[] = {1.5, -1.0, NAN, 0.5, -2.0};
  int16_t s16[5];
  uint8_t* planes[] = {reinterpret_cast<uint8_t*>(s16)};
  convertSamples(input, monoOf(MM_DTYPE_DOUBLE, 0, 5), AV_SAMPLE_FMT_S16, 0, planes);
  EXPECT_EQ(std::vector<int16_t>(s16, s16 + 5),
            (std::vector<int16_t>{32767, -32768, 0, 16384, -32768}));

  int32_t s24[5];
  planes[0] = reinterpret_cast<uint8_t*>(s24);
  convertSamples(input, monoOf(MM_DTYPE_DOUBLE, 0, 5), AV_SAMPLE_FMT_S32, 24, planes);
  EXPECT_EQ(s24[0], 8388607 * 256);
  EXPECT_EQ(s24[1], -8388608 * 256);
  EXPECT_EQ(s24[3], 4194304 * 256);

  uint8_t u8[2];
  uint16_t unsignedInput[] = {0, 65535};
  planes[0] = u8;
  convertSamples(unsignedInput, monoOf(MM_DTYPE_UINT16, 0, 2), AV_SAMPLE_FMT_U8, 0, planes);
  EXPECT_EQ(u8[0], 0);
  EXPECT_EQ(u8[1], 255);

  // A scaled double of a signed 16-bit type: the doubles hold int16 values.
  double scaled[] = {-32768, 32767, 100};
  planes[0] = reinterpret_cast<uint8_t*>(s16);
  convertSamples(scaled, monoOf(MM_DTYPE_INT16, 5, 3), AV_SAMPLE_FMT_S16, 0, planes);
  EXPECT_EQ(std::vector<int16_t>(s16, s16 + 3), (std::vector<int16_t>{-32768, 32767, 100}));
}

AudioFormat stereoOf(int dataType, int length) {
  AudioFormat format = monoOf(dataType, 0, length);
  format.channels = 2;
  return format;
}

// Stereo input of a type into packed and planar formats: samples of the encoder's own type come
// through value for value, interleaved or planar; 24-bit S32 still takes the top-aligned form.
TEST(ConvertSamples, SamplesOfTheEncodersTypeComeThroughUnchangedPackedOrPlanar) {
  const int16_t s16[] = {-32768, -1, 0, 32767, 1, 2};  // left 3 samples, then right
  const int32_t s32[] = {INT32_MIN, -256, 0, INT32_MAX, 511, 256};
  const uint8_t u8[] = {0, 127, 128, 255, 1, 254};
  const float f32[] = {1.5f, -1.0f, 0.25f, -2.0f, 0.0f, 1e-8f};
  struct Case {
    const char* name;
    int dataType;
    const void* input;
    AVSampleFormat format;
    int rawBits;
    std::vector<int64_t> expected;  // left, right of each sample (packed); planar: left then right
  };
  const Case cases[] = {
      {"int16 into S16", MM_DTYPE_INT16, s16, AV_SAMPLE_FMT_S16, 0, {-32768, 32767, -1, 1, 0, 2}},
      {"int16 into S16P", MM_DTYPE_INT16, s16, AV_SAMPLE_FMT_S16P, 0, {-32768, -1, 0, 32767, 1, 2}},
      {"int32 into S32",
       MM_DTYPE_INT32,
       s32,
       AV_SAMPLE_FMT_S32,
       0,
       {INT32_MIN, INT32_MAX, -256, 511, 0, 256}},
      {"int32 into 24 bits of S32P",
       MM_DTYPE_INT32,
       s32,
       AV_SAMPLE_FMT_S32P,
       24,
       {INT32_MIN, -256, 0, INT32_MAX - 255, 512, 256}},
      {"uint8 into U8", MM_DTYPE_UINT8, u8, AV_SAMPLE_FMT_U8, 0, {0, 255, 127, 1, 128, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioFormat format = stereoOf(c.dataType, 3);
    std::vector<int64_t> out(6);
    std::vector<uint8_t> bytes(6 * 4 + 8, 0xA5);
    const int size = av_get_bytes_per_sample(c.format);
    uint8_t* planes[] = {bytes.data(), bytes.data() + 3 * size};
    convertSamples(c.input, format, c.format, c.rawBits, planes);
    for (size_t i = 0; i < 6; ++i) {
      const uint8_t* at = bytes.data() + i * size;
      out[i] = size == 1   ? *at
               : size == 2 ? *reinterpret_cast<const int16_t*>(at)
                           : *reinterpret_cast<const int32_t*>(at);
    }
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(bytes[6 * size], 0xA5);  // nothing written beyond the samples
  }
  // Floating point as it is, beyond full scale too.
  float flt[6];
  uint8_t* planes[] = {reinterpret_cast<uint8_t*>(flt)};
  convertSamples(f32, stereoOf(MM_DTYPE_SINGLE, 3), AV_SAMPLE_FMT_FLT, 0, planes);
  EXPECT_EQ(std::vector<float>(flt, flt + 6),
            (std::vector<float>{1.5f, -2.0f, -1.0f, 0.0f, 0.25f, 1e-8f}));
}

TEST(AudioFormat, RecordsThatDescribeNoSoundAreRefused) {
  AudioInfo audio{};
  audio.sampleRate = 8000;
  audio.numChannels = 1;
  audio.frameLength = 10;
  audio.bitsPerSample = 12;
  std::string warning;
  EXPECT_THROW(AudioFormat::fromRecord(audio, 0, warning), media::MediaError);
  audio.bitsPerSample = 16;
  audio.numChannels = 0;
  EXPECT_THROW(AudioFormat::fromRecord(audio, 0, warning), media::MediaError);
  audio.numChannels = 1;
  audio.sampleRate = 8000.5;
  EXPECT_NO_THROW(AudioFormat::fromRecord(audio, 0, warning));
  EXPECT_NE(warning.find("8001"), std::string::npos);
}

}  // namespace
}  // namespace avwrite
