// Faults around the file: a folder that is missing or closed, a disk that fills, a run that stops
// in the middle. Each gives a clear text, and what is left under the file's name is either a
// playable file of what was written or nothing at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "media_readback.h"
#include "test_media.h"
#include "writer_library.h"

namespace avwrite::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

WriterLibrary& library() {
  static WriterLibrary instance;
  return instance;
}

Records smallVideo() {
  Records records;
  records.withVideo(160, 120, MM_DTYPE_UINT8, 25.0);
  records.withAudio(8000, 1, 320, MM_DTYPE_INT16, 16, false);
  return records;
}

struct Step {
  std::vector<uint8_t> picture = pictureBuffer(160, 120, 3, MM_DTYPE_UINT8, 0, false);
  std::vector<int16_t> sound = std::vector<int16_t>(320, 1234);
};

TEST(WriterFaults, AMissingFolderFailsAtStartAndLeavesNothing) {
  ScratchFolder folder;
  LibraryWriter writer(library(), folder.file("nowhere/clip.avi"), MM_FILE_AVI, smallVideo());
  ASSERT_EQ(writer.error(), "");
  EXPECT_THAT(writer.start(), HasSubstr("No such file or directory"));
  EXPECT_THAT(writer.error(), HasSubstr("nowhere/clip.avi"));
  Step step;
  EXPECT_EQ(writer.update(step.sound.data(), step.picture.data()), "");  // failed: nothing more
  EXPECT_EQ(writer.terminate(), "");
  EXPECT_THAT(folder.entries(), IsEmpty());
}

TEST(WriterFaults, AFolderWithoutWriteAccessFailsAtStart) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "closed");
  chmod((folder.path() / "closed").c_str(), 0555);
  std::string text = inChild([&] {
    if (geteuid() == 0 && setuid(65534) != 0) return std::string("cannot drop root");
    LibraryWriter writer(library(), (folder.path() / "closed" / "clip.avi").string(), MM_FILE_AVI,
                         smallVideo());
    std::string created = writer.error();
    return created + "|" + writer.start();
  });
  EXPECT_THAT(text,
              MatchesRegex("\\|Could not create the file '.*closed/clip.avi': Permission denied"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "closed"));
}

// Uncompressed frames are written on the caller's thread, compressed ones on the writer's
// encoding thread, whose failure comes back from a later update or from terminate.
TEST(WriterFaults, ADiskThatFillsGivesAClearErrorAndRemovesTheUnfinishedFile) {
  struct Case {
    const char* name;
    const char* compressor;  // null for none
    rlim_t limit;            // well below what 100 frames take
  };
  const Case cases[] = {{"uncompressed", nullptr, 3 << 20}, {"mjpeg", "mjpeg", 64 << 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::string path = folder.file("clip.avi");
    std::string text = inChild([&] {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      rlimit limit{c.limit, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
      Records records = smallVideo();
      if (c.compressor) records.withVideoCompressor(c.compressor);
      LibraryWriter writer(library(), path, MM_FILE_AVI, records);
      if (!writer.start().empty()) return "start: " + writer.error();
      Step step;
      for (int f = 0; f < 100; ++f) {  // 5.7 MB of uncompressed frames
        std::string error = writer.update(step.sound.data(), step.picture.data());
        // Then nothing more is written, and the end of the run says, once, that the file is lost.
        if (!error.empty()) {
          const std::string next = writer.update(step.sound.data(), step.picture.data());
          const std::string end = writer.terminate();
          return "update: " + error + "|" + next + "|" + end + "|" + writer.terminate();
        }
      }
      return "terminate: " + writer.terminate();
    });
    EXPECT_THAT(text, MatchesRegex("update: Could not write '.*clip.avi': File too large[^|]*\\|\\|"
                                   "'.*clip.avi' was not written: an earlier step failed\\||"
                                   "terminate: Could not write '.*clip.avi': File too large.*"));
    EXPECT_THAT(folder.entries(), IsEmpty());
  }
}

TEST(WriterFaults, ARunStoppedInTheMiddleIsAPlayableFileOfTheFramesWritten) {
  ScratchFolder folder;
  std::string path = folder.file("clip.avi");
  LibraryWriter writer(library(), path, MM_FILE_AVI, smallVideo());
  ASSERT_EQ(writer.start(), "");
  Step step;
  for (int f = 0; f < 3; ++f) ASSERT_EQ(writer.update(step.sound.data(), step.picture.data()), "");
  // The simulator stops the run (Ctrl-C) and terminates the block.
  ASSERT_EQ(writer.terminate(), "");
  MediaReadback file = readMedia(path);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.video.rgb.size(), 3u);
  EXPECT_EQ(file.audio.samples.size(), 3u * 320);
}

TEST(WriterFaults, ARunDestroyedWithoutTerminateLeavesNoFile) {
  ScratchFolder folder;
  std::string path = folder.file("clip.avi");
  {
    std::ofstream older(path);
    older << "older";
  }
  LibraryWriter writer(library(), path, MM_FILE_AVI, smallVideo());
  ASSERT_EQ(writer.start(), "");
  Step step;
  ASSERT_EQ(writer.update(step.sound.data(), step.picture.data()), "");
  EXPECT_EQ(folder.entries().size(), 2u);  // the older file stays until the new one is whole
  writer.destroy();
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"clip.avi"});
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "older");
}

TEST(WriterFaults, AProcessKilledInTheMiddleLeavesNoFileUnderTheName) {
  ScratchFolder folder;
  std::string path = folder.file("clip.avi");
  pid_t child = fork();
  if (child == 0) {
    LibraryWriter writer(library(), path, MM_FILE_AVI, smallVideo());
    writer.start();
    Step step;
    for (;;) {
      writer.update(step.sound.data(), step.picture.data());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (folder.entries().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  for (const std::string& name : folder.entries()) {
    EXPECT_THAT(name, MatchesRegex("\\.clip\\.avi\\..*\\.part"));  // hidden, and named unfinished
  }
}

}  // namespace
}  // namespace avwrite::testing
