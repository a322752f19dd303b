// The example writer models under examples/, run as a user runs them: `qx sim MODEL.json` in an
// empty folder, the file it writes then described by ffprobe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "media_files.h"
#include "quarix/testing.h"

namespace {

using quarix::testing::MediaFolder;
using quarix::testing::probeStream;
using quarix::testing::shellQuoted;

TEST(WriterExamplesTest, EachExampleWritesItsFileType) {
  const struct {
    const char* model;
    const char* file;
    const char* videoCodec;  // empty: no video stream
    const char* audioCodec;  // empty: no audio stream
  } cases[] = {
      {"write_avi.json", "pattern_and_tone.avi", "rawvideo", "pcm_s16le"},
      {"write_wav.json", "tone.wav", "", "pcm_s16le"},
      {"write_wmv.json", "pattern_and_tone.wmv", "wmv2", "wmav2"},
      {"write_wma.json", "tone.wma", "", "wmav2"},
      {"write_flac.json", "tone.flac", "", "flac"},
      {"write_ogg.json", "tone.ogg", "", "vorbis"},
      {"write_mp4.json", "pattern_and_tone.mp4", "h264", "aac"},
      {"write_mj2.json", "pattern.mj2", "jpeg2000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    MediaFolder folder;
    const std::string model = std::string(QUARIX_EXAMPLES_DIR) + "/" + c.model;
    const auto run =
        quarix::testing::runProgram("cd " + shellQuoted(folder.path().string()) + " && " +
                                    shellQuoted(QX_BINARY) + " sim " + shellQuoted(model));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto file = folder.path() / c.file;
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto video = probeStream(file, "v:0"), audio = probeStream(file, "a:0");
    if (*c.videoCodec != '\0') {
      ASSERT_FALSE(video.empty());
      EXPECT_EQ(video.at("codec_name"), c.videoCodec);
      EXPECT_EQ(video.at("width"), "160");
      EXPECT_EQ(video.at("height"), "120");
    } else {
      EXPECT_TRUE(video.empty());
    }
    if (*c.audioCodec != '\0') {
      ASSERT_FALSE(audio.empty());
      EXPECT_EQ(audio.at("codec_name"), c.audioCodec);
      EXPECT_EQ(audio.at("sample_rate"), "44100");
      EXPECT_EQ(audio.at("channels"), "2");
    } else {
      EXPECT_TRUE(audio.empty());
    }
  }
}

TEST(WriteTestMediaTest, OneCommandWritesAFileOfTheType) {
  const struct {
    const char* arguments;
    const char* file;
    const char* videoCodec;
    const char* audioCodec;
    const char* width;
  } cases[] = {
      {"clip.avi --seconds 0.2 --size 32x24", "clip.avi", "rawvideo", "pcm_s16le", "32"},
      {"clip.mp4 --seconds 0.2", "clip.mp4", "h264", "aac", "160"},
      {"sound.m4a --seconds 0.2", "sound.m4a", "", "aac", ""},
      {"Sound.M4a --seconds 0.2", "Sound.M4a", "", "aac", ""},  // audio alone, in any letter case
      {"sound --type wma --seconds 0.2", "sound", "", "wmav2", ""},  // WMA needs no extension
      {"sound.flac --seconds 0.2", "sound.flac", "", "flac", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    MediaFolder folder;
    const auto run =
        quarix::testing::runProgram("cd " + shellQuoted(folder.path().string()) + " && " +
                                    shellQuoted(QX_BINARY) + " write-test-media " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto file = folder.path() / c.file;
    const auto video = probeStream(file, "v:0"), audio = probeStream(file, "a:0");
    EXPECT_EQ(video.empty() ? "" : video.at("codec_name"), c.videoCodec);
    EXPECT_EQ(audio.empty() ? "" : audio.at("codec_name"), c.audioCodec);
    if (!video.empty()) {
      EXPECT_EQ(video.at("width"), c.width);
    }
  }
  // A name that names no type, and a size that is no size, are usage errors.
  for (const char* arguments : {"clip.mkv", "clip.avi --size 33x24", "clip.avi --type MOV"}) {
    SCOPED_TRACE(arguments);
    MediaFolder folder;
    const auto run =
        quarix::testing::runProgram("cd " + shellQuoted(folder.path().string()) + " && " +
                                    shellQuoted(QX_BINARY) + " write-test-media " + arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
}

// Ctrl-C while the file is being written (its hidden working copy holds steps; before the first
// step it would rightly hold none): qx stops with the interrupted status, and the file holds the
// frames written so far, whole and playable. The header alone may reach the working copy before
// any step (a few KB); frames follow in blocks of a megabyte, so more than 64 KB means frames.
TEST(WriteTestMediaTest, CtrlCKeepsAPlayableFileOfTheStepsWritten) {
  MediaFolder folder;
  const auto run = quarix::testing::runProgram(
      "cd " + shellQuoted(folder.path().string()) + " && { " + shellQuoted(QX_BINARY) +
      " write-test-media clip.avi --seconds 600 --size 32x24 & pid=$!; "
      "for i in $(seq 3000); do find . -name '*part' -size +64k | grep -q . && break; "
      "sleep 0.01; done; "
      "kill -INT $pid; wait $pid; "
      "echo \"status $?\"; }");
  EXPECT_EQ(run.out.substr(run.out.find("status")), "status 130\n") << run.err;
  const auto file = folder.path() / "clip.avi";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
  const auto video = probeStream(file, "v:0"), audio = probeStream(file, "a:0");
  ASSERT_FALSE(video.empty());
  const int frames = std::stoi(video.at("nb_frames"));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 600 * 25);
  const auto decoded = quarix::testing::runProgram("ffmpeg -v error -i " +
                                                   shellQuoted(file.string()) + " -f null - 2>&1");
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.out, "");
  EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
}

// A file-size limit stands in for a disk that fills: the run stops with the writer's error and
// neither the unfinished file nor its hidden working copy is left.
TEST(WriterExamplesTest, AFullDiskIsAClearErrorAndLeavesNoFile) {
  MediaFolder folder;
  const std::string model = std::string(QUARIX_EXAMPLES_DIR) + "/write_avi.json";
  const auto run = quarix::testing::runProgram(
      "cd " + shellQuoted(folder.path().string()) + " && trap '' XFSZ && ulimit -f 200 && " +
      shellQuoted(QX_BINARY) + " sim " + shellQuoted(model));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("error: dspshared:system:libUpdateAvWriteLib: "), std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A file-size limit above what the steps write but below the finished file (the writer gathers
// small writes, so the file is written out as it finishes): the writer's reason is the run's
// error, exit status 1, and the older file of the name stays as it was, alone in the folder.
TEST(WriterExamplesTest, AFileThatCannotBeFinishedIsTheRunsErrorAndTheOlderFileStays) {
  MediaFolder models;
  const auto model = models.write("small_avi.json",
                                  R"json({"blocks": [
           {"name": "writer", "type": "avsinkblock", "parameters": ["clip.avi",
            "None (uncompressed)", 2, "None (uncompressed)", "Video and audio", 1, "AVI",
            "inherit", "RGB", "plugins", "converters", "filters", 75, 1]},
           {"name": "pattern", "type": "TestPattern", "parameters": {"size": [24, 32], "rate": 25}},
           {"name": "tone", "type": "Tone", "parameters": {"sampleRate": 44100, "channels": 2,
            "frameLength": 1764, "dataType": "int16"}}],
          "lines": [{"from": "pattern:1", "to": "writer:1"}, {"from": "tone:1", "to": "writer:2"}],
          "steps": 5})json");
  const std::string commands[] = {
      "sim " + shellQuoted(model.string()),
      "write-test-media clip.avi --seconds 0.2 --size 32x24",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    MediaFolder folder;
    const auto older = folder.write("clip.avi", "the older file");
    const auto run = quarix::testing::runProgram("cd " + shellQuoted(folder.path().string()) +
                                                 " && trap '' XFSZ && ulimit -f 20 && " +
                                                 shellQuoted(QX_BINARY) + " " + command);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("error: dspshared:system:libTerminateAvWriteLib: The media writer "
                            "could not finish the file: Could not write 'clip.avi': File too "
                            "large",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    std::ifstream in(older);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the older file");
  }
}

// The longest legal name is written (its hidden working name is cut to the name limit), and a
// name that is a FIFO or a device (here behind a link) is refused and left as it is.
TEST(WriteTestMediaTest, AnyLegalNameIsWrittenAndOnlyRegularFilesAreReplaced) {
  const std::string longName = std::string(246, 'n') + ".avi";
  const struct {
    std::string name;
    const char* make;   // a shell command that puts something under the name first
    const char* error;  // or empty for a written file
  } cases[] = {
      {longName, "true", ""},
      {"pipe.avi", "mkfifo pipe.avi",
       "error: dspshared:system:libCreateAvWriteLib: The media writer could not be started: "
       "Could not create the file 'pipe.avi': it exists and is not a regular file"},
      {"null.avi", "ln -s /dev/null null.avi",
       "error: dspshared:system:libCreateAvWriteLib: The media writer could not be started: "
       "Could not create the file 'null.avi': it exists and is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    MediaFolder folder;
    const auto run = quarix::testing::runProgram(
        "cd " + shellQuoted(folder.path().string()) + " && " + c.make + " && " +
        shellQuoted(QX_BINARY) + " write-test-media " + c.name + " --seconds 0.2 --size 32x24");
    const auto file = folder.path() / c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    if (*c.error == '\0') {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(probeStream(file, "v:0").at("width"), "32");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::is_regular_file(file));
  }
}

// The folder is made unwritable by its permissions, or, for root (whom permissions do not stop),
// by a read-only file system mounted over it in a mount namespace of the run's own.
TEST(WriterExamplesTest, AnUnwritableFolderIsAClearErrorAtStart) {
  MediaFolder folder;
  const std::string model = std::string(QUARIX_EXAMPLES_DIR) + "/write_wav.json";
  const std::string inFolder = "cd " + shellQuoted(folder.path().string()) + " && " +
                               shellQuoted(QX_BINARY) + " sim " + shellQuoted(model);
  std::string command = inFolder;
  if (geteuid() == 0) {
    const std::string mount =
        "mount -t tmpfs -o ro,size=64k tmpfs " + shellQuoted(folder.path().string());
    if (quarix::testing::runProgram("unshare -m sh -c " + shellQuoted(mount)).status != 0) {
      GTEST_SKIP() << "root without a mount namespace of its own";
    }
    command = "unshare -m sh -c " + shellQuoted(mount + " && " + inFolder);
  } else {
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  const auto run = quarix::testing::runProgram(command);
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("error: dspshared:system:libCreateAvWriteLib: "), std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
