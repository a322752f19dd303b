// The writer dialog by meaning: the file types that names stand for, the settings it decodes, and
// its parameters accepted by the real block, whose file FFmpeg reads back.
#include "avsinkblock/writer_dialog.h"

#include <gtest/gtest.h>

#include "media_readback.h"
#include "mmrecords.h"
#include "test_media.h"

namespace avsink {
namespace {

TEST(WriterDialogTest, FileTypesForNames) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"clip.avi", "AVI"}, {"a/b.WAV", "WAV"},   {"x.wmv", "WMV"},    {"x.wma", "WMA"},
      {"x.Flac", "FLAC"},  {"x.ogg", "OGG"},     {"x.oga", "OGG"},    {"clip.MP4", "MPEG4"},
      {"x.m4a", "MPEG4"},  {"x.m4v", "MPEG4"},   {"x.mj2", "MJ2000"}, {"x.mkv", ""},
      {"noextension", ""}, {"dir.avi/name", ""}, {".avi", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fileTypeForName(c.name), c.type) << c.name;
}

// Each row's name, alias and extensions, as a dialog and qx --type take them.
TEST(WriterDialogTest, EveryTypeOfTheTableByNameAndByExtension) {
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    SCOPED_TRACE(type.name);
    EXPECT_EQ(fileTypeCode(type.name), type.code);
    EXPECT_EQ(fileTypeForTyped(type.name), type.name);
    if (type.alias != nullptr) {
      EXPECT_EQ(fileTypeCode(type.alias), type.code);
    }
    for (const media::WriterExtension& extension : type.namedExtensions()) {
      SCOPED_TRACE(extension.text);
      EXPECT_EQ(fileTypeForName(std::string("clip.") + extension.text), type.name);
      EXPECT_EQ(fileTypeForTyped(extension.text), type.name);
      EXPECT_EQ(fileTypeForTyped(std::string(".") + extension.text), type.name);
    }
  }
}

TEST(WriterDialogTest, NamesSayWhichStreamsTheFileHolds) {
  using enum media::ExtensionStreams;
  const struct {
    const char* type;
    const char* name;
    media::ExtensionStreams streams;
  } cases[] = {
      {"MPEG4", "clip.M4A", kAudioAlone}, {"mpeg4", "clip.m4v", kVideoAlone},
      {"MPEG4", "clip.mp4", kAny},        {"MPEG4", "m4a", kAny},
      {"FLAC", "sound.m4a", kAny},        {"MKV", "clip.m4a", kAny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    EXPECT_EQ(streamsOfName(c.type, c.name), c.streams);
  }
}

TEST(WriterDialogTest, SettingsNumberThePorts) {
  const struct {
    const char* type;
    const char* streams;
    int videoPorts;
    int audioPort;
  } cases[] = {
      {"AVI", "Video and audio", 1, 1},
      {"avi", "Video only", 1, -1},
      {"MPEG4", "Audio only", 0, 0},
      {"WAV", "Video only", 0, 0},  // an audio-only type writes audio whatever the streams
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ", " + c.streams);
    WriterDialog dialog;
    dialog.fileType = c.type;
    dialog.streams = c.streams;
    const WriterSettings settings = dialog.settings();
    EXPECT_EQ(settings.videoPortCount(), c.videoPorts);
    EXPECT_EQ(settings.audioPort(), c.audioPort);
  }
}

TEST(WriterDialogTest, TheBlockTakesTheDialogsParameters) {
  const avwrite::testing::ScratchFolder folder;
  WriterDialog dialog;
  dialog.fileName = folder.file("pattern.avi");
  quarix::sim::Model model;
  const WriterSettings writer = addWriter(model, "writer", dialog);
  model.addBlock("pattern", "TestPattern", quarix::sim::NamedParameters{});
  quarix::sim::NamedParameters tone;
  tone.emplace_back("frameLength", quarix::Value(vqCreateDoubleScalar(44100 / 30)));  // a frame
  model.addBlock("tone", "Tone", std::move(tone));
  model.connect("pattern", 0, "writer", 0);
  model.connect("tone", 0, "writer", writer.audioPort());
  model.steps = 3;
  const quarix::sim::RunResult result = quarix::sim::run(model);
  ASSERT_TRUE(result.ok()) << result.error->identifier << ": " << result.error->text;
  const avwrite::testing::MediaReadback file = avwrite::testing::readMedia(dialog.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.container, "avi");
  EXPECT_EQ(file.video.width, 160);
  EXPECT_EQ(file.video.rgb.size(), 3u);
  EXPECT_EQ(file.audio.channels, 1);
}

}  // namespace
}  // namespace avsink
