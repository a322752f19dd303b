// The reader's sound output on its own: decoded double samples into integer outputs, rounded half
// away from zero and clamped to the type's range, NaN as silence.
#include "sound_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace avread {
namespace {

// One mono frame of planar doubles at 8 kHz.
media::FramePtr monoFrame(const std::vector<double>& samples) {
  media::FramePtr frame = media::allocateFrame();
  frame->format = AV_SAMPLE_FMT_DBLP;
  frame->sample_rate = 8000;
  av_channel_layout_default(&frame->ch_layout, 1);
  frame->nb_samples = static_cast<int>(samples.size());
  media::checkFfmpeg(av_frame_get_buffer(frame.get(), 0), "no memory");
  std::copy(samples.begin(), samples.end(), reinterpret_cast<double*>(frame->data[0]));
  return frame;
}

template <typename T>
std::vector<long long> played(int dataType, const std::vector<double>& samples) {
  AudioInfo audio{};
  audio.hasAudio = 1;
  audio.sampleRate = 8000;
  audio.numChannels = 1;
  audio.frameLength = static_cast<int>(samples.size());
  audio.dataType = dataType;
  SoundOutput output(SoundFormat::fromRecord(audio, 0));
  output.take(*monoFrame(samples));
  std::vector<T> out(samples.size());
  output.write(out.data());
  return std::vector<long long>(out.begin(), out.end());
}

TEST(SoundOutput, IntegersAreRoundedHalfAwayFromZeroAndClampedWithNanAsSilence) {
  const double step16 = 1.0 / 32768, step8 = 1.0 / 128;
  EXPECT_EQ(played<int16_t>(MM_DTYPE_INT16, {0.5 * step16, -0.5 * step16, 1.5 * step16,
                                             -2.5 * step16, 0.49 * step16, 2.0, -2.0, NAN}),
            (std::vector<long long>{1, -1, 2, -3, 0, 32767, -32768, 0}));
  EXPECT_EQ(played<uint8_t>(MM_DTYPE_UINT8, {0.5 * step8, -0.5 * step8, -1.0, 1.0, NAN}),
            (std::vector<long long>{129, 128, 0, 255, 128}));
  EXPECT_EQ(played<int32_t>(MM_DTYPE_INT32, {-1.0, 1.0, 0.25}),
            (std::vector<long long>{-2147483648LL, 2147483647LL, 536870912LL}));
}

}  // namespace
}  // namespace avread
