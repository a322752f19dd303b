// qx write-test-media as a user runs it: the real binary, its files judged by ffprobe.
#include <gtest/gtest.h>

#include <string>

#include "media/writer_file_types.h"
#include "media_files.h"
#include "quarix/testing.h"

namespace {

using quarix::testing::probeStream;
using quarix::testing::shellQuoted;

// Runs qx write-test-media in a folder made for each test and lets ffprobe judge the files. One
// test fixes the codecs of chosen types by hand; another walks the writer's own type table, so a
// row added there is tested without a change here. Both tell an absent stream by the empty result
// of its probe. The others cover a refused type and the progress display.
class WriteTestMediaCommandTest : public ::testing::Test {
 protected:
  quarix::testing::ProgramRun writeTestMedia(const std::string& arguments) {
    return quarix::testing::runProgram("cd " + shellQuoted(folder_.path().string()) + " && " +
                                       QX_BINARY + " write-test-media " + arguments);
  }
  // A full path, since ffprobe is not started from within the folder as qx is.
  std::filesystem::path file(const std::string& name) const { return folder_.path() / name; }

  quarix::testing::MediaFolder folder_;
};

TEST_F(WriteTestMediaCommandTest, TypesAreTakenAsPeopleTypeThemAndWavIsSixteenBitPcm) {
  // The type is given by extension or by name, in mixed case and once with a leading dot. The
  // names differ from row to row, so no probe can see an earlier row's file.
  const struct {
    const char* arguments;
    const char* file;
    const char* videoCodec;  // "" for none
    const char* audioCodec;
  } cases[] = {
      {"tone.wav", "tone.wav", "", "pcm_s16le"},
      {"tone.WAV --type wav", "tone.WAV", "", "pcm_s16le"},
      {"loud.wav --type .WAV", "loud.wav", "", "pcm_s16le"},
      {"clip.mp4 --type mp4", "clip.mp4", "h264", "aac"},
      {"tune.m4a --type M4A", "tune.m4a", "", "aac"},
      {"clip.mj2 --type Mj2", "clip.mj2", "jpeg2000", "pcm_f64le"},
      {"film.mp4 --type mpeg4", "film.mp4", "h264", "aac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = writeTestMedia(std::string(c.arguments) + " --seconds 0.2");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto video = probeStream(file(c.file), "v:0");
    const auto audio = probeStream(file(c.file), "a:0");
    EXPECT_EQ(video.empty() ? "" : video.at("codec_name"), c.videoCodec);
    EXPECT_EQ(audio.empty() ? "" : audio.at("codec_name"), c.audioCodec);
  }
}

// Every row of the type table, under each of its extensions: a file of the row's container that
// holds the streams the row and the extension allow.
TEST_F(WriteTestMediaCommandTest, EveryFileTypeIsWrittenUnderEachOfItsExtensions) {
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    for (const media::WriterExtension& extension : type.namedExtensions()) {
      const std::string name = std::string("clip.") + extension.text;
      SCOPED_TRACE(std::string(type.name) + " as " + name);
      // Short and small, because this runs once for every extension of every type.
      const auto run = writeTestMedia(name + " --seconds 0.1 --size 32x24");
      ASSERT_EQ(run.status, 0) << run.err;
      const auto format = quarix::testing::runProgram(
          "ffprobe -v error -show_entries format=format_name -of csv=p=0 " +
          shellQuoted(file(name).string()));
      // A search and not an equality, because ffprobe gives one comma-separated list of names for
      // the whole MP4 family; it shows the family, not the exact member.
      EXPECT_NE(format.out.find(type.muxer), std::string::npos) << format.out;
      // Both the type and the extension must allow pictures: MPEG4 takes video, but under .m4a it
      // holds sound alone.
      const bool video =
          type.takesVideo() && extension.streams != media::ExtensionStreams::kAudioAlone;
      // Every type is expected to hold sound, so only the extension can rule it out, as .m4v does.
      const bool audio = extension.streams != media::ExtensionStreams::kVideoAlone;
      EXPECT_EQ(!probeStream(file(name), "v:0").empty(), video);
      EXPECT_EQ(!probeStream(file(name), "a:0").empty(), audio);
    }
  }
}

TEST_F(WriteTestMediaCommandTest, ATypeThatIsNoneIsAUsageError) {
  const auto run = writeTestMedia("clip.avi --type mkv");
  // Status 2 marks a usage error, where qx transcode ends with 1 for an unknown type. The .avi
  // extension is valid, so the test also shows that a bad --type does not fall back to it.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("'mkv' is not a file type"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(file("clip.avi")));
}

// On a terminal (script gives it one) a long write shows how far it is of the whole.
TEST_F(WriteTestMediaCommandTest, ALongWriteShowsItsProgressOfTheTotal) {
  const auto run = quarix::testing::runProgram(
      "cd " + shellQuoted(folder_.path().string()) + " && script -qec " +
      shellQuoted(std::string(QX_BINARY) + " write-test-media long.mj2 --seconds 30") +
      " /dev/null");
  ASSERT_EQ(run.status, 0) << run.err;
  // The total is the length asked for by --seconds; the seconds done so far vary, so they are left
  // out of the search.
  EXPECT_NE(run.out.find(" s of 30.0 s ("), std::string::npos) << run.out;
}

}  // namespace
