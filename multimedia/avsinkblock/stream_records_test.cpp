/*
 * Checks the name rule, the record filling, the FLAC rule, the compressor buffer and the file
 * registry without a simulator. Rules with many cases are tables run in a loop, where SCOPED_TRACE
 * names the row that failed. The tests of fillRecords start from videoAndAudio(), change the
 * inputs they are about and pass in zeroed records, since filling leaves unused fields alone. The
 * registry tests build their own SameFileRegistry instead of using process(), so no name carries
 * over from one test to another.
 */
#include "stream_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace avsink {
namespace {

// The rows pair each name with the streams written, because the same ".m4a" passes with audio
// alone and fails once video is written. "/tmp/a.wav/sound" shows that a dot in a directory does
// not count, and "sound." that a final dot gives an empty extension, which is a mismatch and not a
// missing one. The type codes 0 and 9 have no row in the type table.
TEST(FileNameCheckTest, TheExtensionRulesOfEachFileType) {
  using enum FileNameCheck;
  const struct {
    const char* name;
    int fileType, streams;
    bool audioCompressor;
    FileNameCheck expected;
  } cases[] = {
      {"clip.MP4", MM_FILE_MPEG4, kVideoAndAudio, false, kOk},
      {"clip.m4a", MM_FILE_MPEG4, kVideoAndAudio, false, kExtensionMismatch},
      {"clip.m4a", MM_FILE_MPEG4, kAudioOnly, false, kOk},
      {"clip.m4v", MM_FILE_MPEG4, kVideoOnly, false, kOk},
      {"clip.m4v", MM_FILE_MPEG4, kVideoAndAudio, false, kExtensionMismatch},
      {"clip.m4a", MM_FILE_MPEG4, kVideoOnly, false, kExtensionMismatch},
      {"sound.oga", MM_FILE_OGG, kAudioOnly, false, kOk},
      {"sound.OGG", MM_FILE_OGG, kAudioOnly, false, kOk},
      {"sound.opus", MM_FILE_OGG, kAudioOnly, false, kExtensionMismatch},
      {"sound", MM_FILE_FLAC, kAudioOnly, false, kNoExtension},
      {"sound", MM_FILE_WMA, kAudioOnly, false, kOk},
      {"clip", MM_FILE_AVI, kVideoAndAudio, false, kOk},
      {"clip.mov", MM_FILE_WMV, kVideoAndAudio, false, kOk},
      {"sound.flac", MM_FILE_FLAC, kAudioOnly, false, kOk},
      {"sound.wav", MM_FILE_WAV, kAudioOnly, false, kOk},
      {"sound.bin", MM_FILE_WAV, kAudioOnly, false, kExtensionMismatch},
      {"sound.bin", MM_FILE_WAV, kAudioOnly, true, kOk},  // a compressed WAV is not tested
      {"/tmp/a.wav/sound", MM_FILE_WAV, kAudioOnly, false, kNoExtension},
      {".flac", MM_FILE_FLAC, kAudioOnly, false, kOk},  // a name that is only an extension
      {"/tmp/.WAV", MM_FILE_WAV, kAudioOnly, false, kOk},
      {"sound.", MM_FILE_FLAC, kAudioOnly, false, kExtensionMismatch},
      {"film.MJ2", MM_FILE_MJ2000, kVideoOnly, false, kOk},
      {"film.jp2", MM_FILE_MJ2000, kVideoOnly, false, kExtensionMismatch},
      {"clip.avi", 0, kVideoAndAudio, false, kFileTypeInvalid},
      {"clip.avi", 9, kVideoAndAudio, false, kFileTypeInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " type " << c.fileType << " streams " << c.streams);
    // Filled by position: file type, streams, image signal, colour format. All four members are
    // int, so a change of their order would still compile and give wrong settings.
    const WriterSettings settings{c.fileType, c.streams, kOneSignal, kRgb};
    EXPECT_EQ(checkFileName(c.name, settings, c.audioCompressor), c.expected);
  }
}

// Every extension of the type table passes for its type with the streams it allows.
TEST(FileNameCheckTest, EveryExtensionOfTheTableFitsItsType) {
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    for (const media::WriterExtension& extension : type.namedExtensions()) {
      SCOPED_TRACE(std::string(type.name) + " ." + extension.text);
      // An extension that allows any streams is tried with both; the other two kinds need exactly
      // their own stream, or fitsStreams refuses them.
      int streams = kVideoAndAudio;
      if (extension.streams == media::ExtensionStreams::kAudioAlone) streams = kAudioOnly;
      if (extension.streams == media::ExtensionStreams::kVideoAlone) streams = kVideoOnly;
      const WriterSettings settings{type.code, streams, kOneSignal, kRgb};
      // No audio compressor is passed, so that WAV's extension is really compared. Types that
      // accept any name pass before their extensions are looked at.
      EXPECT_EQ(checkFileName(std::string("clip.") + extension.text, settings, false),
                FileNameCheck::kOk);
    }
  }
}

// A tenth of a second of input: 800 rows of two int16 channels, and one 48 by 64 picture with its
// three colours in one signal. What is not set keeps its default: the audio type is inherited, the
// orientation is 2 and there are no compressors.
RecordInputs videoAndAudio(int fileType) {
  RecordInputs in;
  in.settings = {fileType, kVideoAndAudio, kOneSignal, kRgb};
  in.sampleTime = 0.1;
  in.audio = {true, {800, 2}, MM_DTYPE_INT16};
  in.video = {true, {48, 64, 3}, MM_DTYPE_UINT8};
  return in;
}

TEST(StreamRecordsTest, SampleRateChannelsAndPicturePlanes) {
  RecordInputs in = videoAndAudio(MM_FILE_AVI);
  AudioInfo audio{};
  VideoInfo video{};
  ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
  EXPECT_EQ(audio.hasAudio, 1);
  // 800 rows / 0.1 s; the frame rate below is 1 / 0.1 s.
  EXPECT_DOUBLE_EQ(audio.sampleRate, 8000.0);
  EXPECT_EQ(audio.numChannels, 2);
  EXPECT_EQ(audio.frameLength, 800);
  EXPECT_EQ(audio.bitsPerSample, 16);
  EXPECT_EQ(audio.dataType, MM_DTYPE_INT16);
  EXPECT_EQ(audio.compressor, nullptr);
  EXPECT_EQ(video.hasVideo, 1);
  EXPECT_DOUBLE_EQ(video.frameRate, 10.0);
  // Four bytes are compared, so the NUL after "RGB" has to be there as well.
  EXPECT_EQ(std::memcmp(video.fourcc, "RGB", 4), 0);
  EXPECT_EQ(video.signalLayout, MM_LAYOUT_ONE_SIGNAL);
  EXPECT_EQ(video.numPlanes, 3);
  // The popup value 2 less 1. Rows are picture lines, so the width of 64 comes from the columns
  // and the height of 48 from the rows.
  EXPECT_EQ(video.orientation, 1);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(video.planeWidth[p], 64);
    EXPECT_EQ(video.planeHeight[p], 48);
  }
  EXPECT_EQ(video.useMMPlugin, 0);
}

TEST(StreamRecordsTest, AMonoFrameAndAVectorHaveOneChannel) {
  RecordInputs in = videoAndAudio(MM_FILE_WAV);
  // One dimension only: the missing second one counts as one channel, and 441 rows / 0.1 s give
  // 4410 Hz.
  in.audio.dims = {441};
  AudioInfo audio{};
  VideoInfo video{};
  ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
  EXPECT_EQ(audio.numChannels, 1);
  EXPECT_EQ(audio.frameLength, 441);
  EXPECT_DOUBLE_EQ(audio.sampleRate, 4410.0);
  EXPECT_EQ(video.hasVideo, 0);  // WAV holds no video
  // The flag sits in the video record but speaks for sound here: a WAV file without a compressor
  // uses the plug-in.
  EXPECT_EQ(video.useMMPlugin, 1);
}

TEST(StreamRecordsTest, TwoSecondsAFrameIsWrittenAtHalfAFramePerSecond) {
  RecordInputs in = videoAndAudio(MM_FILE_AVI);
  in.sampleTime = 2.0;
  AudioInfo audio{};
  VideoInfo video{};
  // The outcome reports the low rate, yet the record is filled: 1 / 2 s is 0.5.
  EXPECT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilledVideoRateTooLow);
  EXPECT_DOUBLE_EQ(video.frameRate, 0.5);
  in.sampleTime = 0.0;
  // Fresh records, to show that a sample time of 0 returns before anything is written to them.
  AudioInfo untouched{};
  VideoInfo none{};
  EXPECT_EQ(fillRecords(in, untouched, none), RecordOutcome::kSampleTimeNotDiscrete);
  EXPECT_EQ(untouched.hasAudio, 0);
  EXPECT_EQ(none.hasVideo, 0);
}

// The chosen type counts for WAV and FLAC only; OGG, AVI and WMA follow the input. With a
// compressor, a chosen double becomes single (32 bits, float) and int32 becomes 24 bits, while an
// inherited double stays at 64. AVI and WMA stop at 16 bits and are never float, so double input
// gives 16 and uint8 stays 8.
TEST(StreamRecordsTest, TheFileSampleTypeOfEachFileType) {
  // Any text would do: filling only tests the pointer for null and copies it.
  const char* mp3 = "libmp3lame";
  const struct {
    const char* name;
    int fileType;
    const char* compressor;
    int parameterType, inputType;
    int bits, isFloat, useMMPlugin;
  } cases[] = {
      {"WAV with a compressor and double", MM_FILE_WAV, mp3, MM_DTYPE_DOUBLE, MM_DTYPE_INT16, 32, 1,
       0},
      {"WAV with a compressor and int8", MM_FILE_WAV, mp3, MM_DTYPE_UINT8, MM_DTYPE_INT16, 8, 0, 0},
      {"WAV with a compressor and int32", MM_FILE_WAV, mp3, MM_DTYPE_INT32, MM_DTYPE_INT16, 24, 0,
       0},
      {"WAV with a compressor, inherit", MM_FILE_WAV, mp3, kInheritAudioType, MM_DTYPE_DOUBLE, 64,
       1, 0},
      {"WAV plain, 24-bit", MM_FILE_WAV, nullptr, MM_DTYPE_INT24, MM_DTYPE_DOUBLE, 24, 0, 1},
      {"WAV plain, inherit", MM_FILE_WAV, nullptr, kInheritAudioType, MM_DTYPE_SINGLE, 32, 1, 1},
      {"FLAC, int16", MM_FILE_FLAC, nullptr, MM_DTYPE_INT16, MM_DTYPE_DOUBLE, 16, 0, 1},
      {"OGG takes the input's type", MM_FILE_OGG, nullptr, MM_DTYPE_INT16, MM_DTYPE_DOUBLE, 64, 1,
       1},
      {"AVI with double audio", MM_FILE_AVI, nullptr, kInheritAudioType, MM_DTYPE_DOUBLE, 16, 0, 0},
      {"AVI with uint8 audio", MM_FILE_AVI, nullptr, kInheritAudioType, MM_DTYPE_UINT8, 8, 0, 0},
      {"WMA with int32 audio", MM_FILE_WMA, nullptr, MM_DTYPE_DOUBLE, MM_DTYPE_INT32, 16, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordInputs in = videoAndAudio(c.fileType);
    // With video written too, fillVideo would replace the useMMPlugin value that the sound has
    // set.
    in.settings.streams = kAudioOnly;
    in.audioCompressor = c.compressor;
    in.audioDataType = c.parameterType;
    in.audio.dataType = c.inputType;
    AudioInfo audio{};
    VideoInfo video{};
    ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
    EXPECT_EQ(audio.bitsPerSample, c.bits);
    EXPECT_EQ(audio.isFloat, c.isFloat);
    // The record keeps the input's type even where the file's samples have another.
    EXPECT_EQ(audio.dataType, c.inputType);
    // Compares addresses: the record points at the caller's text and holds no copy.
    EXPECT_EQ(audio.compressor, c.compressor);
    EXPECT_EQ(video.useMMPlugin, c.useMMPlugin);
  }
}

TEST(StreamRecordsTest, YCbCrPlanesAndOrientation) {
  RecordInputs in = videoAndAudio(MM_FILE_AVI);
  // One signal is asked for, but YCbCr 4:2:2 is expected as separate signals all the same, with
  // three planes from a two-dimensional port.
  in.settings = {MM_FILE_AVI, kVideoOnly, kOneSignal, kYCbCr422};
  in.video.dims = {480, 640};
  AudioInfo audio{};
  VideoInfo video{};
  ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
  EXPECT_EQ(std::memcmp(video.fourcc, "YUY2", 4), 0);
  EXPECT_EQ(video.signalLayout, MM_LAYOUT_SEPARATE_SIGNALS);
  EXPECT_EQ(video.numPlanes, 3);
  EXPECT_EQ(video.planeWidth[0], 640);
  EXPECT_EQ(video.planeWidth[1], 320);
  EXPECT_EQ(video.planeWidth[2], 320);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(video.planeHeight[p], 480);
  EXPECT_EQ(audio.hasAudio, 0);

  // The 480 rows now run across the picture, so the width is 480, its colour planes are 240 wide
  // and the height is 640.
  in.orientation = 1;  // columns are picture lines
  VideoInfo turned{};
  ASSERT_EQ(fillRecords(in, audio, turned), RecordOutcome::kFilled);
  EXPECT_EQ(turned.orientation, 0);
  EXPECT_EQ(turned.planeWidth[0], 480);
  EXPECT_EQ(turned.planeWidth[1], 240);
  EXPECT_EQ(turned.planeHeight[0], 640);
}

// A two-dimensional single signal makes one plane. "GREY" also needs the video plug-in, which AVI
// does not use, so a grey AVI picture is still marked "RGB".
TEST(StreamRecordsTest, AnIntensityImageIsOnePlaneAndGreyForMpeg4AndMj2000) {
  const struct {
    int fileType;
    const char* fourcc;
    int useMMPlugin;
  } cases[] = {{MM_FILE_AVI, "RGB", 0}, {MM_FILE_MPEG4, "GREY", 1}, {MM_FILE_MJ2000, "GREY", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileType);
    RecordInputs in = videoAndAudio(c.fileType);
    in.settings.colourFormat = kIntensity;
    in.video.dims = {48, 64};
    AudioInfo audio{};
    VideoInfo video{};
    video.planeWidth[1] = -7;  // only the planes in use are filled
    ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
    EXPECT_EQ(video.numPlanes, 1);
    EXPECT_EQ(std::memcmp(video.fourcc, c.fourcc, 4), 0);
    EXPECT_EQ(video.useMMPlugin, c.useMMPlugin);
    EXPECT_EQ(video.planeWidth[0], 64);
    EXPECT_EQ(video.planeWidth[1], -7);
  }
}

TEST(StreamRecordsTest, UnconnectedPortsAreNotDescribed) {
  RecordInputs in = videoAndAudio(MM_FILE_AVI);
  in.audio.connected = false;
  in.video.connected = false;
  AudioInfo audio{};
  VideoInfo video{};
  // Set beforehand to show that fillRecords clears the flag even when neither port is described.
  video.useMMPlugin = 1;
  ASSERT_EQ(fillRecords(in, audio, video), RecordOutcome::kFilled);
  EXPECT_EQ(audio.hasAudio, 0);
  EXPECT_EQ(video.hasVideo, 0);
  EXPECT_EQ(video.useMMPlugin, 0);
}

// A chosen type decides alone: int32 is refused although the input is int16, and int16 is accepted
// for double input. On inherit the input's type in the record decides.
TEST(StreamRecordsTest, FlacTakesEightSixteenAnd24BitSamples) {
  AudioInfo audio{};
  const struct {
    int parameterType, inputType;
    bool supported;
  } cases[] = {
      {MM_DTYPE_UINT8, MM_DTYPE_DOUBLE, true},    {MM_DTYPE_INT16, MM_DTYPE_DOUBLE, true},
      {MM_DTYPE_INT24, MM_DTYPE_DOUBLE, true},    {MM_DTYPE_INT32, MM_DTYPE_INT16, false},
      {MM_DTYPE_DOUBLE, MM_DTYPE_INT16, false},   {kInheritAudioType, MM_DTYPE_INT16, true},
      {kInheritAudioType, MM_DTYPE_UINT8, true},  {kInheritAudioType, MM_DTYPE_DOUBLE, false},
      {kInheritAudioType, MM_DTYPE_INT32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parameterType << " " << c.inputType);
    // The rule reads no other field, so one record serves all rows.
    audio.dataType = c.inputType;
    EXPECT_EQ(isFlacSampleTypeSupported(c.parameterType, audio), c.supported);
  }
}

TEST(CompressorBufferTest, HoldsUpTo1023CharactersAndCutsLongerNames) {
  CompressorBuffer buffer;
  EXPECT_TRUE(buffer.assign("mjpeg"));
  EXPECT_STREQ(buffer.text(), "mjpeg");
  // The longest name that fits: 1023 characters and the NUL fill the 1024 bytes exactly.
  EXPECT_TRUE(buffer.assign(std::string(1023, 'x')));
  EXPECT_EQ(std::strlen(buffer.text()), 1023u);
  // One character too many: the name is still stored, less its last character, and false reports
  // the cut.
  EXPECT_FALSE(buffer.assign(std::string(1024, 'y')));
  EXPECT_EQ(std::string(buffer.text()), std::string(1023, 'y'));
}

TEST(SameFileRegistryTest, ANameIsHeldByOneBlockUntilItsRelease) {
  SameFileRegistry registry;
  // Only the addresses matter; the registry compares them and does not look behind them.
  int first = 0, second = 0, copy = 0;
  EXPECT_TRUE(registry.claim("/tmp/a.avi", &first, false));
  EXPECT_FALSE(registry.claim("/tmp/a.avi", &second, false));
  EXPECT_TRUE(registry.claim("/tmp/b.avi", &second, false));
  EXPECT_TRUE(registry.claim("/tmp/A.avi", &copy, false));  // names compare exactly
  registry.release(&first);
  EXPECT_FALSE(registry.isListed("/tmp/a.avi"));
  // The second block now holds two names, a.avi and b.avi, and its one release below must drop
  // both.
  EXPECT_TRUE(registry.claim("/tmp/a.avi", &second, false));
  EXPECT_TRUE(registry.isListed("/tmp/b.avi"));
  registry.release(&second);
  EXPECT_FALSE(registry.isListed("/tmp/b.avi"));
  EXPECT_FALSE(registry.isListed("/tmp/a.avi"));
}

TEST(SameFileRegistryTest, AnAcceleratedCopySharesTheFileOfANormalRun) {
  SameFileRegistry registry;
  int normal = 0, accelerated = 0, another = 0;
  EXPECT_TRUE(registry.claim("clip.avi", &normal, false));
  EXPECT_TRUE(registry.claim("clip.avi", &accelerated, true));
  registry.release(&accelerated);  // it was not listed: the normal run still holds the name
  EXPECT_TRUE(registry.isListed("clip.avi"));
  registry.release(&normal);
  // With the list empty again, the accelerated block gets an entry of its own. From then on the
  // name is refused to accelerated and normal blocks alike.
  EXPECT_TRUE(registry.claim("clip.avi", &accelerated, true));
  EXPECT_FALSE(registry.claim("clip.avi", &another, true));  // the listed one is accelerated
  EXPECT_FALSE(registry.claim("clip.avi", &normal, false));
}

}  // namespace
}  // namespace avsink
