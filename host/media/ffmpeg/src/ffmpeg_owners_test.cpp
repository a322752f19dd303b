#include "media/ffmpeg_owners.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg's own printing is silenced, so that what the capture does not keep stays off the test's
// output.
class FfmpegErrors : public ::testing::Test {
 protected:
  void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
  void TearDown() override { av_log_set_level(AV_LOG_INFO); }
};

TEST_F(FfmpegErrors, ANegativeCodeThrowsWhatFailedWithFfmpegsText) {
  EXPECT_EQ(media::checkFfmpeg(0, "unused"), 0);
  EXPECT_EQ(media::checkFfmpeg(17, "unused"), 17);
  try {
    media::checkFfmpeg(AVERROR(ENOENT), "Could not open 'clip.avi'");
    ADD_FAILURE() << "no error";
  } catch (const media::MediaError& error) {
    EXPECT_STREQ(error.what(), "Could not open 'clip.avi': No such file or directory");
  }
}

TEST_F(FfmpegErrors, TheLastErrorFfmpegLoggedIsAddedOnceAndWarningsAreNot) {
  media::FfmpegLogCapture capture;
  av_log(nullptr, AV_LOG_ERROR, "first fault\n");
  av_log(nullptr, AV_LOG_ERROR, "second fault  \n");
  av_log(nullptr, AV_LOG_WARNING, "only a warning\n");
  EXPECT_EQ(media::ffmpegErrorText("Could not read", AVERROR_INVALIDDATA),
            "Could not read: Invalid data found when processing input (second fault)");
  EXPECT_EQ(media::ffmpegErrorText("Could not read", AVERROR_EOF), "Could not read: End of file");
}

TEST_F(FfmpegErrors, ErrorsLoggedOutsideACaptureAreNotKept) {
  { media::FfmpegLogCapture capture; }
  av_log(nullptr, AV_LOG_ERROR, "after the capture\n");
  EXPECT_EQ(media::ffmpegErrorText("Could not read", AVERROR_EOF), "Could not read: End of file");
}

}  // namespace
