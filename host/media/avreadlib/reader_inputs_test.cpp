// avreadlib opens local regular files only: a name is never an FFmpeg URL, a FIFO or a device is
// refused rather than waited on, and the host's Ctrl-C ends an open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "avi/riff_builder.h"
#include "quarix/extension.h"
#include "reader_media.h"
#include "reader_run.h"
#include "test_media.h"

namespace avread::testing {
namespace {

using avwrite::testing::ScratchFolder;

constexpr int kWidth = 16, kHeight = 8;

VideoInfo clipVideo() { return videoRecord(kWidth, kHeight, MM_DTYPE_UINT8, 1, 1, 10.0); }

std::string writeList(const ScratchFolder& folder, const std::string& name,
                      const std::string& text) {
  const std::string path = folder.file(name);
  writeBytes(path, text);
  return path;
}

TEST(AvreadlibInputs, NamesOfNoLocalRegularFileAreRefusedAtCreate) {
  ScratchFolder folder;
  const std::string clip = folder.file("clip.avi");
  ASSERT_EQ(writeVideo(clip, kLayouts[0], MM_DTYPE_UINT8, kWidth, kHeight, 3), "");
  const std::string fifo = folder.file("fifo.avi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string name;
    const char* why;
  } cases[] = {
      // Each of these protocols would read the clip, or the network, or standard input.
      {"http://127.0.0.1:9/clip.avi", "No such file or directory"},
      {"pipe:0", "No such file or directory"},
      {"cache:" + clip, "No such file or directory"},
      {"subfile:,start,0,end,0,:" + clip, "No such file or directory"},
      {"concat:" + clip + "|" + clip, "No such file or directory"},
      {"file:" + clip, "No such file or directory"},
      {fifo, "not a regular file"},
      // Lists whose demuxers open the files they name: none may wait on the FIFO.
      {writeList(folder, "list.ffconcat", "ffconcat version 1.0\nfile fifo.avi\n"),
       "Invalid argument"},
      {writeList(folder, "list.m3u8",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfifo.avi\n#EXT-X-ENDLIST\n"),
       "Invalid data found when processing input"},
      {"/dev/zero", "not a regular file"},
      {folder.file(""), "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(c.name, AudioInfo{}, clipVideo());
    EXPECT_FALSE(run.created());
    EXPECT_EQ(run.error(), "Could not open '" + c.name + "': " + c.why);
  }
}

TEST(AvreadlibInputs, CtrlCInTheHostEndsTheOpen) {
  ScratchFolder folder;
  const std::string clip = folder.file("clip.avi");
  ASSERT_EQ(writeVideo(clip, kLayouts[0], MM_DTYPE_UINT8, kWidth, kHeight, 3), "");
  quarix::setInterruptPending(true);
  std::string interrupted;
  {
    ReaderRun run(clip, AudioInfo{}, clipVideo());
    interrupted = run.error();
  }
  quarix::setInterruptPending(false);
  EXPECT_EQ(interrupted, "Could not open '" + clip + "': interrupted");
  ReaderRun run(clip, AudioInfo{}, clipVideo());
  EXPECT_EQ(run.error(), "");
}

// A clip larger than FFmpeg's read buffer, so that later steps read from the file again.
TEST(AvreadlibInputs, CtrlCInTheHostEndsAReadUnderWay) {
  ScratchFolder folder;
  const std::string clip = folder.file("long.avi");
  const int width = 64, height = 48, frames = 40;
  ASSERT_EQ(writeVideo(clip, kLayouts[0], MM_DTYPE_UINT8, width, height, frames), "");
  ReaderRun run(clip, AudioInfo{}, videoRecord(width, height, MM_DTYPE_UINT8, 1, 1, 10.0));
  ASSERT_EQ(run.error(), "");
  std::vector<std::uint8_t> picture(width * height * 3);
  ASSERT_EQ(run.step(nullptr, nullptr, picture.data()), "");
  quarix::setInterruptPending(true);
  std::string error;
  for (int k = 1; k < frames && error.empty(); ++k)
    error = run.step(nullptr, nullptr, picture.data());
  quarix::setInterruptPending(false);
  EXPECT_NE(error.find("Could not read '" + clip + "': Immediate exit requested"),
            std::string::npos)
      << error;
}

// A 29 KB header of 10 MHz sound beside a picture every 200 s, as qx transcode plays it: steps
// of 2 000 000 000 samples. Counting two steps of them once overflowed a signed int.
TEST(AvreadlibInputs, AnAudioFrameOfTwoBillionSamplesIsRefusedWithoutOverflow) {
  using namespace avi::testing;
  ScratchFolder folder;
  const std::string path = folder.file("10 MHz.avi");
  std::string avi =
      riffAvi({list("hdrl", {mainHeader(), list("strl", {streamHeader("auds", 1, 10000000),
                                                         waveFormat(1, 1, 10000000, 16)})}),
               list("movi", {chunk("00wb", std::string(100, '\0'))})});
  avi.resize(29 * 1024);
  writeBytes(path, avi);
  ReaderRun run(path, audioRecord(1e7, 1, 16, false, 2000000000, MM_DTYPE_INT16), VideoInfo{});
  EXPECT_FALSE(run.created());
  EXPECT_EQ(run.error(), "Out of memory for queued audio");
}

}  // namespace
}  // namespace avread::testing
