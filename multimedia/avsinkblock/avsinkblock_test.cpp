// The writer block as users run it: avsinkblock.voka64 loaded by the real model runner, fed by
// the built-in test-pattern and tone sources, writing through avwritelib; every file is judged by
// FFmpeg's own demuxers and decoders.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "avsinkblock/writer_dialog.h"
#include "media_files.h"
#include "media_readback.h"
#include "quarix/host.h"
#include "quarix/sim/simulation.h"
#include "quarix/testing.h"
#include "test_media.h"

namespace {

using avwrite::testing::MediaReadback;
using avwrite::testing::readMedia;
using avwrite::testing::ScratchFolder;
using quarix::Value;
using quarix::sim::Model;
using quarix::sim::NamedParameters;
using quarix::sim::RunResult;
using quarix::testing::scalar;
using quarix::testing::text;

// The writer's fourteen dialog parameters, with the values most tests keep.
using Writer = avsink::WriterDialog;

// The size travels as one row of rows then columns, so pattern(48, 64, 10) makes pictures 64 wide
// and 48 high, and the rate is in pictures per second, here one every 0.1 s. The colour also
// decides how many outputs carry the picture: the tests connect output 0 alone for "rgb", and
// outputs 0 to 2 for "ycbcr422" and "planes".
NamedParameters pattern(int rows, int columns, double rate, const std::string& colour = "rgb",
                        const std::string& type = "uint8") {
  NamedParameters p;
  p.emplace_back("size", quarix::testing::doubleMatrix({{double(rows), double(columns)}}));
  p.emplace_back("rate", scalar(rate));
  p.emplace_back("colour", text(colour));
  p.emplace_back("dataType", text(type));
  return p;
}

// One frame lasts frameLength / sampleRate seconds. When a tone and a pattern feed the same
// writer, this must equal the pattern's 1 / rate, since inputs at different rates are refused: 800
// samples at 8000 Hz last 0.1 s and go with a pattern of rate 10.
NamedParameters tone(double sampleRate, int channels, int frameLength, const std::string& type) {
  NamedParameters p;
  p.emplace_back("sampleRate", scalar(sampleRate));
  p.emplace_back("channels", scalar(channels));
  p.emplace_back("frameLength", scalar(frameLength));
  p.emplace_back("dataType", text(type));
  return p;
}

// The parameter list of an ArraySource. In the three-dimensional arrays the tests pass, the third
// dimension counts the steps, so a 4 x 6 x 2 array is two steps of a 4 x 6 signal. Callers append
// "sampleTime" and "dataType" where a case needs them.
NamedParameters dataOf(Value data) {
  NamedParameters p;
  p.emplace_back("data", std::move(data));
  return p;
}

// Gives the whole outcome of a run as one line, for failure messages and for the last test, which
// gets only a string back from the child process it runs in. The error is read only after ok() is
// found false.
std::string summary(const RunResult& result) {
  if (result.ok()) return "ok";
  return result.error->block + ": " + result.error->identifier + ": " + result.error->text;
}

// Success maps to "ok", which lets a table of cases keep accepted and refused runs in one
// identifier column and compare them with a single expectation.
std::string errorId(const RunResult& result) {
  return result.ok() ? "ok" : result.error->identifier;
}

// Looks for one identifier among all the warnings of the run; other warnings beside it do not
// matter. It works on failed runs too, as the M4A test uses it.
bool warned(const RunResult& result, const std::string& identifier) {
  for (const auto& w : result.warnings) {
    if (w.identifier == identifier) return true;
  }
  return false;
}

// Each test gets its own fixture object, and with it its own host and scratch folder, while the
// loaded module is shared by the whole suite. The cases of a loop inside one test share a folder,
// so they use different names, remove their files or depend on their order.
class WriterBlockTest : public ::testing::Test {
 protected:
  // Keeps the block module loaded across runs, so that its process-wide state (the list of files
  // being written) lives on between them as it does in a host session.
  static void SetUpTestSuite() {
    // Checked before use because building a std::string from a null pointer is undefined; the
    // assertion leaves the function, and module_ then stays null.
    const char* dir = std::getenv("QUARIX_MODULE_DIR");
    ASSERT_NE(dir, nullptr);
    // RTLD_NOW resolves every function the module needs at once, so a missing symbol shows up here
    // with the text of dlerror(). The loader counts references: while module_ holds one, a run
    // that loads and releases the same module neither unmaps it nor resets its static data.
    module_ = dlopen((std::string(dir) + "/avsinkblock.voka64").c_str(), RTLD_NOW);
    ASSERT_NE(module_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    // The handle is null when the set-up failed, and dlclose must not be given a null handle.
    if (module_ != nullptr) dlclose(module_);
  }

  // A test pattern (and a tone) into a writer, and a Recorder beside each source.
  Model model(const Writer& writer, NamedParameters video, NamedParameters audio, int steps) {
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    if (!video.empty()) {
      m.addBlock("pattern", "TestPattern", std::move(video));
      m.addBlock("pictures", "Recorder");
      m.connect("pattern", 0, "writer", 0);
      m.connect("pattern", 0, "pictures", 0);
    }
    if (!audio.empty()) {
      m.addBlock("tone", "Tone", std::move(audio));
      m.addBlock("sound", "Recorder");
      // The audio port follows the picture ports. One picture port puts audio on port 1; three
      // planes, from YCbCr 4:2:2 or image signal 2, put it on port 3; without video it is port 0.
      // Only the pattern's output 0 is connected here, so tests that feed separate planes build
      // their own model.
      const bool video3 = writer.colourFormat == "YCbCr 4:2:2" || writer.imageSignal == 2;
      // The four audio file types win over the streams setting: a WAV writer set to "Video only"
      // still has its audio on port 0, and a line to port 1 would miss it.
      const bool writesVideo = writer.streams != "Audio only" &&
                               !(writer.fileType == "WAV" || writer.fileType == "FLAC" ||
                                 writer.fileType == "OGG" || writer.fileType == "WMA");
      m.connect("tone", 0, "writer", writesVideo ? (video3 ? 3 : 1) : 0);
      m.connect("tone", 0, "sound", 0);
    }
    m.steps = steps;
    return m;
  }

  quarix::Host host_;  // whose search path finds avsinkblock.voka64
  ScratchFolder folder_;
  // Static because the suite's set-up and tear-down run without a fixture object.
  static void* module_;
};
void* WriterBlockTest::module_ = nullptr;

// The recorded M x N x 3 x F uint8 pictures, frame f, as RGB24 line by line.
std::vector<uint8_t> recordedRgb(const vqArray* recorded, int frame) {
  // Only the first two dimensions are read, so the caller must pass a frame number below the count
  // of recorded steps; nothing here checks it.
  const size_t* dims = vqGetDimensions(recorded);
  const size_t rows = dims[0], columns = dims[1];
  const auto* data = static_cast<const uint8_t*>(vqGetData(recorded));
  std::vector<uint8_t> rgb(rows * columns * 3);
  for (size_t y = 0; y < rows; ++y) {
    for (size_t x = 0; x < columns; ++x) {
      for (size_t k = 0; k < 3; ++k) {
        // The recording runs down the columns first, then across, then by colour, then by frame,
        // while RGB24 runs along a line with the three colours together. For 48 x 64 pictures, x =
        // 1, y = 2, k = 1 of frame 1 is read from 2 + 48 * (1 + 64 * 4) = 12338 and written to (2
        // * 64 + 1) * 3 + 1 = 388.
        rgb[(y * columns + x) * 3 + k] = data[y + rows * (x + columns * (k + 3 * frame))];
      }
    }
  }
  return rgb;
}

// Reorders a recorded tone into the order in which a decoder hands out interleaved samples. The
// data is read as int16 without a check, so it serves only tones made with the "int16" type. The
// values become doubles to compare directly with the samples read back from a file.
std::vector<double> recordedInt16(const vqArray* recorded) {
  // frameLength x channels x F, column-major: interleave channels per sample.
  const size_t* dims = vqGetDimensions(recorded);
  // A two-dimensional recording is taken as one channel with the frames in its second dimension:
  // 800 x 5 is five mono frames. A recording of 800 x 2 x 5 gives two channels and 8000 / (800 *
  // 2) = 5 frames.
  const size_t rows = dims[0], channels = vqGetNumberOfDimensions(recorded) > 2 ? dims[1] : 1;
  const size_t frames = vqGetNumberOfElements(recorded) / (rows * channels);
  const auto* data = static_cast<const int16_t*>(vqGetData(recorded));
  std::vector<double> samples;
  for (size_t f = 0; f < frames; ++f) {
    for (size_t r = 0; r < rows; ++r) {
      // The channel loop is innermost, so the samples of one instant stand together: for two
      // channels the output begins with row 0 of channel 0, row 0 of channel 1, then row 1 of
      // channel 0.
      for (size_t c = 0; c < channels; ++c) samples.push_back(data[r + rows * (c + channels * f)]);
    }
  }
  return samples;
}

// Five steps of 0.1 s give five pictures and 5 * 800 = 4000 samples in each channel. Raw video and
// 16-bit PCM lose nothing, so both streams are compared for exact equality with what the recorders
// saw beside the writer.
TEST_F(WriterBlockTest, AnUncompressedAviHoldsEveryPictureAndSample) {
  Writer writer;
  writer.fileName = folder_.file("clip.avi");
  const RunResult result =
      quarix::sim::run(model(writer, pattern(48, 64, 10), tone(8000, 2, 800, "int16"), 5));
  ASSERT_TRUE(result.ok()) << summary(result);
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.container, "avi");
  EXPECT_EQ(file.video.codec, "rawvideo");
  EXPECT_EQ(file.video.width, 64);
  EXPECT_EQ(file.video.height, 48);
  EXPECT_DOUBLE_EQ(file.video.frameRate, 10.0);
  // Fatal on a mismatch because the loop below indexes the decoded pictures up to 4.
  ASSERT_EQ(file.video.rgb.size(), 5u);
  const vqArray* pictures = result.recordings.at("pictures").get();
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(file.video.rgb[f], recordedRgb(pictures, f));
  }
  EXPECT_EQ(file.audio.codec, "pcm_s16le");
  EXPECT_EQ(file.audio.sampleRate, 8000);
  EXPECT_EQ(file.audio.channels, 2);
  EXPECT_EQ(file.audio.samples, recordedInt16(result.recordings.at("sound").get()));
  // Nothing but the finished file is left in the folder.
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"clip.avi"});
}

TEST_F(WriterBlockTest, LosslessAudioFilesGiveBackEverySample) {
  const struct {
    const char* fileType;
    const char* name;
    const char* container;
    const char* codec;
  } cases[] = {{"WAV", "sound.wav", "wav", "pcm_s16le"}, {"FLAC", "sound.flac", "flac", "flac"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileType);
    Writer writer;
    writer.fileName = folder_.file(c.name);
    writer.fileType = c.fileType;
    writer.streams = "Video only";  // an audio-only file type writes its audio all the same
    // An int16 tone suits both file types: the writer's default audio type makes a FLAC file
    // refuse doubles, as the tests of refused starts show, and recordedInt16 can read only int16
    // recordings. With no video list, the tone goes to port 0.
    const RunResult result = quarix::sim::run(model(writer, {}, tone(8000, 2, 400, "int16"), 4));
    ASSERT_TRUE(result.ok()) << summary(result);
    const MediaReadback file = readMedia(writer.fileName);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.container, c.container);
    EXPECT_FALSE(file.video.present);
    EXPECT_EQ(file.audio.codec, c.codec);
    EXPECT_EQ(file.audio.sampleRate, 8000);
    EXPECT_EQ(file.audio.channels, 2);
    EXPECT_EQ(file.audio.samples, recordedInt16(result.recordings.at("sound").get()));
  }
}

TEST_F(WriterBlockTest, AnMpeg4FileIsH264AndAacWithinItsQuality) {
  Writer writer;
  // The extension is in upper case and must be accepted all the same. For a file with video and
  // audio a wrong extension would end the run with fileNameExtensionMismatch.
  writer.fileName = folder_.file("clip.MP4");
  writer.fileType = "MPEG4";
  writer.videoQuality = 100;
  const RunResult result =
      quarix::sim::run(model(writer, pattern(48, 64, 10), tone(8000, 1, 800, "double"), 10));
  ASSERT_TRUE(result.ok()) << summary(result);
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.video.codec, "h264");
  EXPECT_EQ(file.audio.codec, "aac");
  EXPECT_EQ(file.video.width, 64);
  EXPECT_EQ(file.video.height, 48);
  EXPECT_DOUBLE_EQ(file.video.frameRate, 10.0);
  EXPECT_EQ(file.audio.sampleRate, 8000);
  ASSERT_EQ(file.video.rgb.size(), 10u);
  const vqArray* pictures = result.recordings.at("pictures").get();
  // The pattern's saturated bars have hard colour edges, which 4:2:0 chroma halves: about 23 dB
  // at this size whatever the quality; a wrong layout or orientation falls far below.
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(f);
    // By the usual definition for 8-bit samples, 20 dB is a mean squared error of 255 * 255 / 100,
    // about 650, or a typical error of 25 levels. H.264 is lossy here, so exact equality as in the
    // AVI test cannot be asked for.
    EXPECT_GT(avwrite::testing::psnr(file.video.rgb[f], recordedRgb(pictures, f)), 20.0);
  }
}

// One Writer is changed step by step, so each run keeps the settings of the one before unless they
// are set again. The file type stays "m4a" throughout, which is what puts every check below on the
// M4A path.
TEST_F(WriterBlockTest, M4aWarnsAndIsWrittenAsMpeg4WithItsChecks) {
  Writer writer;
  writer.fileName = folder_.file("sound.m4a");
  writer.fileType = "m4a";
  writer.streams = "Audio only";
  RunResult result = quarix::sim::run(model(writer, {}, tone(8000, 2, 800, "double"), 3));
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_TRUE(warned(result, "dspshared:system:m4aChangedToMpeg4"));
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.audio.codec, "aac");
  EXPECT_FALSE(file.video.present);

  // MPEG4's channel limit holds for M4A as well.
  writer.fileName = folder_.file("three.m4a");
  result = quarix::sim::run(model(writer, {}, tone(8000, 3, 800, "double"), 3));
  EXPECT_EQ(errorId(result), "dspshared:system:mpeg4TooManyOutputChannels");
  // And so does the video-and-audio extension rule.
  writer.streams = "Video and audio";
  writer.fileName = folder_.file("both.m4a");
  result = quarix::sim::run(model(writer, pattern(16, 16, 10), tone(8000, 2, 800, "double"), 3));
  EXPECT_EQ(errorId(result), "dspshared:system:fileNameExtensionMismatch");
  // And the video-quality limits of a video-only file.
  writer.streams = "Video only";
  writer.fileName = folder_.file("pictures.m4v");
  // One above the highest value accepted. The run that follows with 100 changes nothing else, so
  // the quality alone decides between refusal and a written file.
  writer.videoQuality = 101;
  result = quarix::sim::run(model(writer, pattern(16, 16, 10), {}, 3));
  EXPECT_EQ(errorId(result), "Quarix:sim:invalidParameterValue");
  // The warning is expected even though the run fails, so the change from M4A to MPEG4 has to be
  // reported before the quality is refused.
  EXPECT_TRUE(warned(result, "dspshared:system:m4aChangedToMpeg4"));
  writer.videoQuality = 100;
  result = quarix::sim::run(model(writer, pattern(16, 16, 10), {}, 3));
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_EQ(readMedia(writer.fileName).video.codec, "h264");
}

// Each case takes a writer with accepted settings, spoils it and names the error expected from the
// block called "writer". Only the pattern is connected, with no audio line, so the parameter error
// must come up ahead of anything the missing input could cause.
TEST_F(WriterBlockTest, ParameterChecksInTheirOrder) {
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing, and it keeps the
    // table a simple constant array.
    void (*change)(Writer&);
    const char* identifier;
    const char* says = "";  // parameters counted from 1, as the dialog shows them
  } cases[] = {
      {"streams not in the list", [](Writer& w) { w.streams = "Both"; },
       "dspshared:system:invalidParameter", "Parameter 5 of the writer block"},
      {"orientation 3", [](Writer& w) { w.orientation = 3; }, "Quarix:sim:invalidPopup"},
      {"image signal 0", [](Writer& w) { w.imageSignal = 0; }, "Quarix:sim:invalidPopup"},
      {"unknown file type", [](Writer& w) { w.fileType = "MOV"; },
       "dspshared:system:fileTypeInvalid"},
      {"empty colour format", [](Writer& w) { w.colourFormat = ""; },
       "dspshared:system:invalidParameter", "Parameter 9 of the writer block"},
      {"empty audio type of a WAV file",
       [](Writer& w) {
         w.fileType = "WAV";
         w.audioDataType = "";
       },
       "dspshared:system:invalidParameter", "Parameter 8 of the writer block"},
      {"unknown audio type", [](Writer& w) { w.audioDataType = "int8"; },
       "dspshared:system:dataTypeUnknown"},
      {"empty plug-in path", [](Writer& w) { w.pluginPath = ""; },
       "dspshared:system:pluginPathsNonChar", "The plug-in path is missing"},
      {"empty converter path", [](Writer& w) { w.converterPath = ""; },
       "dspshared:system:converterPathNonChar"},
      {"empty filter path", [](Writer& w) { w.filterPath = ""; },
       "dspshared:system:filterPathNonChar"},
      {"MPEG4 video quality 101",
       [](Writer& w) {
         w.fileType = "MPEG4";
         w.streams = "Video only";
         w.videoQuality = 101;
         // The shared name "checked" has no extension. Appending one gives "checked.mp4", which
         // fits the MPEG4 type, so the extension cannot be what refuses this run.
         w.fileName += ".mp4";
       },
       "Quarix:sim:invalidParameterValue"},
      {"MJ2000 compression factor 0.5",
       [](Writer& w) {
         w.fileType = "MJ2000";
         w.compressionFactor = 0.5;
       },
       "Quarix:sim:invalidParameterValue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file("checked");
    // The change comes after the file name is set, because the MPEG4 case appends to it, and
    // before model(), which reads the parameters and chooses the ports.
    c.change(writer);
    const RunResult result = quarix::sim::run(model(writer, pattern(16, 16, 10), {}, 2));
    // Fatal, because the lines below read result.error, which a successful run does not have.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->identifier, c.identifier) << summary(result);
    EXPECT_EQ(result.error->block, "writer");
    EXPECT_NE(result.error->text.find(c.says), std::string::npos) << result.error->text;
  }
}

TEST_F(WriterBlockTest, TheVideoQualityIsNotCheckedForMpeg4WithVideoAndAudio) {
  Writer writer;
  writer.fileName = folder_.file("clip.mp4");
  writer.fileType = "MPEG4";
  // Far outside the range that a video-only file accepts, where 101 is already refused. The
  // streams setting keeps its default, which writes both video and audio.
  writer.videoQuality = 500;
  const RunResult result =
      quarix::sim::run(model(writer, pattern(16, 16, 10), tone(8000, 1, 800, "double"), 2));
  EXPECT_TRUE(result.ok()) << summary(result);
}

TEST_F(WriterBlockTest, TheFileNameMustBeText) {
  Writer writer;
  std::vector<Value> parameters = writer.parameters();
  // Parameter 0 is the file name. The Writer type can hold only a string there, so the number is
  // put into the parameter list after it has been built.
  parameters[0] = scalar(3);
  Model m;
  m.addBlock("writer", "avsinkblock", std::move(parameters));
  m.steps = 1;
  EXPECT_EQ(errorId(quarix::sim::run(m)), "dspshared:system:fileNameEmpty");
  // A diagram update accepts an empty one.
  Model sizes;
  // The list is built anew because the first one was moved into the other model.
  std::vector<Value> empty = writer.parameters();
  empty[0] = Value(vqCreateDoubleMatrix(0, 0, vqREAL));
  sizes.addBlock("writer", "avsinkblock", std::move(empty));
  // This mode settles sizes and ports without starting the block, so no file would be opened under
  // the missing name. The first model runs in the normal mode and is refused.
  sizes.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
  sizes.steps = 1;
  EXPECT_EQ(errorId(quarix::sim::run(sizes)), "ok");
}

TEST_F(WriterBlockTest, TrueDoublesOverridesAreRefused) {
  for (auto setting : {sysobj::DTO_TRUE_DOUBLES, sysobj::DTO_TRUE_SINGLES}) {
    SCOPED_TRACE(setting);
    Writer writer;
    writer.fileName = folder_.file("clip.avi");
    Model m = model(writer, pattern(16, 16, 10), {}, 1);
    // The override belongs to the model rather than to the writer's dialog, so it is set once the
    // blocks are in place. All the other settings are ones the block accepts, which leaves the
    // override as the only cause for refusal.
    m.dataTypeOverride = setting;
    const RunResult result = quarix::sim::run(m);
    EXPECT_EQ(errorId(result), "dspshared:system:dtTrueDblsNotSupported");
    // It names the two overrides refused, not one the block accepts.
    EXPECT_NE(summary(result).find("'True doubles' and 'True singles'"), std::string::npos)
        << summary(result);
  }
}

// The writer's port count, seen through the lines it accepts: a line into every port passes, one
// into the port after the last is refused.
TEST_F(WriterBlockTest, PortCountsForEachImageSignalAndColourFormat) {
  const struct {
    // The expected counts follow one rule: three picture ports for YCbCr 4:2:2 or for RGB with
    // image signal 2, otherwise one, plus one for audio, and a single port when only audio is
    // written. Image signal 2 does not split an "Intensity" picture.
    const char* fileType;
    const char* streams;
    double imageSignal;
    const char* colourFormat;
    int ports;
  } cases[] = {
      {"AVI", "Video and audio", 1, "RGB", 2},
      {"AVI", "Video and audio", 2, "RGB", 4},
      {"AVI", "Video and audio", 1, "YCbCr 4:2:2", 4},
      {"AVI", "Video only", 2, "Intensity", 1},
      {"AVI", "Video only", 1, "RGB", 1},
      {"AVI", "Audio only", 2, "RGB", 1},
      {"WAV", "Video only", 1, "RGB", 1},
      {"MPEG4", "Video and audio", 2, "RGB", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileType << ", " << c.streams << ", " << c.imageSignal
                                    << ", " << c.colourFormat);
    // The first pass connects exactly the expected number of lines and the second adds one more.
    // With four ports, the second pass tries source4 on port 4. Testing both sides catches a count
    // that is too low as well as one that is too high.
    for (int extra = 0; extra < 2; ++extra) {
      Writer writer;
      writer.fileName = folder_.file("ports");
      writer.fileType = c.fileType;
      writer.streams = c.streams;
      writer.imageSignal = c.imageSignal;
      writer.colourFormat = c.colourFormat;
      Model m;
      m.addBlock("writer", "avsinkblock", writer.parameters());
      for (int p = 0; p < c.ports + extra; ++p) {
        const std::string name = "source" + std::to_string(p);
        m.addBlock(name, "ArraySource", dataOf(quarix::testing::doubleMatrix({{0.5, 0.5}})));
        m.connect(name, 0, "writer", p);
      }
      // Port counts are settled during the update, so no file is needed, and the name "ports" can
      // serve every case although it fits no particular file type.
      m.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
      m.steps = 1;
      const RunResult result = quarix::sim::run(m);
      if (extra == 0) {
        // Only badLine matters here. The same small array feeds every port, and it need not suit
        // them all: equal widths on the luma and chroma ports, for example, may end the run with
        // another error.
        EXPECT_NE(errorId(result), "Quarix:sim:badLine") << summary(result);
      } else {
        EXPECT_EQ(errorId(result), "Quarix:sim:badLine") << summary(result);
      }
    }
  }
}

// YCbCr 4:2:2: the luma decides the chroma ports' sizes and the chroma the luma's, whichever
// arrives first; a second source of another size then no longer fits.
TEST_F(WriterBlockTest, YCbCrLumaAndChromaSizesTravelBothWays) {
  auto zeros = [](size_t rows, size_t columns) {
    const size_t dims[] = {rows, columns, 2};  // two steps of rows x columns
    return Value(vqCreateNumericArray(3, dims, vqUINT8_CLASS, vqREAL));
  };
  const struct {
    const char* what;
    // Ports count from 0: luma first, then the two chroma planes. Chroma has the same rows and
    // half the columns, so a luma of 4 x 6 asks for 4 x 3, and a chroma of 4 x 3 asks for a luma
    // of 4 x 6 and for the same 4 x 3 on the other chroma port.
    int firstPort;
    size_t firstColumns;
    int secondPort;
    size_t secondColumns;
    bool fits;
  } cases[] = {
      {"luma 4x6 then chroma 4x3", 0, 6, 1, 3, true},
      {"luma 4x6 then chroma 4x6", 0, 6, 1, 6, false},
      {"chroma 4x3 then luma 4x6", 1, 3, 0, 6, true},
      {"chroma 4x3 then luma 4x3", 1, 3, 0, 3, false},
      {"chroma 4x3 then the other chroma 4x3", 1, 3, 2, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file("planes.avi");
    writer.streams = "Video only";
    writer.colourFormat = "YCbCr 4:2:2";
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    m.addBlock("first", "ArraySource", dataOf(zeros(4, c.firstColumns)));
    m.addBlock("second", "ArraySource", dataOf(zeros(4, c.secondColumns)));
    // The order of these two lines is what the cases vary: the first one connected is meant to fix
    // the sizes of the other ports, and the second then has to agree with them.
    m.connect("first", 0, "writer", c.firstPort);
    m.connect("second", 0, "writer", c.secondPort);
    m.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
    m.steps = 1;
    const RunResult result = quarix::sim::run(m);
    EXPECT_EQ(errorId(result), c.fits ? "ok" : "Quarix:sim:signalMismatch") << summary(result);
  }
  // An odd luma width cannot be halved.
  Writer writer;
  writer.fileName = folder_.file("odd.avi");
  writer.streams = "Video only";
  writer.colourFormat = "YCbCr 4:2:2";
  Model m;
  m.addBlock("writer", "avsinkblock", writer.parameters());
  // A width of 5 would need chroma planes 2.5 columns wide. Only the luma is connected, so the
  // refusal comes from its width alone and not from a mismatch with another plane.
  m.addBlock("luma", "ArraySource", dataOf(zeros(4, 5)));
  m.connect("luma", 0, "writer", 0);
  m.steps = 1;
  EXPECT_EQ(errorId(quarix::sim::run(m)), "dspshared:system:intensityInNotMult2");
}

// Without video, port 0 is the audio port whatever the image signal and colour format say.
TEST_F(WriterBlockTest, AudioAloneKeepsTheAudioRulesWhateverTheImageSettings) {
  const struct {
    const char* fileType;
    const char* name;
    double imageSignal;
    const char* colourFormat;
    int channels;
    const char* identifier;
  } cases[] = {
      {"AVI", "rgb.avi", 2, "RGB", 2, "ok"},
      {"AVI", "ycbcr.avi", 1, "YCbCr 4:2:2", 2, "ok"},
      {"MPEG4", "rgb.m4a", 2, "RGB", 2, "ok"},
      {"MPEG4", "three.m4a", 2, "RGB", 3, "dspshared:system:mpeg4TooManyOutputChannels"},
      {"MPEG4", "three-ycbcr.m4a", 1, "YCbCr 4:2:2", 3,
       "dspshared:system:mpeg4TooManyOutputChannels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer writer;
    writer.fileName = folder_.file(c.name);
    writer.fileType = c.fileType;
    writer.streams = "Audio only";
    writer.imageSignal = c.imageSignal;
    writer.colourFormat = c.colourFormat;
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    m.addBlock("tone", "Tone", tone(8000, c.channels, 800, "int16"));
    m.connect("tone", 0, "writer", 0);
    m.steps = 2;
    const RunResult result = quarix::sim::run(m);
    ASSERT_EQ(errorId(result), c.identifier) << summary(result);
    // A refused case has already been judged by its identifier and has no file to read back.
    if (!result.ok()) continue;
    const MediaReadback file = readMedia(writer.fileName);
    ASSERT_EQ(file.error, "");
    EXPECT_FALSE(file.video.present);
    EXPECT_EQ(file.audio.channels, c.channels);
    EXPECT_EQ(file.audio.sampleRate, 8000);
  }
}

TEST_F(WriterBlockTest, AYCbCrFileFromThePatternsPlanes) {
  Writer writer;
  writer.fileName = folder_.file("planes.avi");
  writer.streams = "Video only";
  writer.colourFormat = "YCbCr 4:2:2";
  Model m;
  m.addBlock("writer", "avsinkblock", writer.parameters());
  m.addBlock("pattern", "TestPattern", pattern(48, 64, 10, "ycbcr422"));
  // The pattern's outputs and the writer's inputs have the same order, luma and then the two
  // chroma planes, so equal numbers are joined.
  for (int p = 0; p < 3; ++p) m.connect("pattern", p, "writer", p);
  m.steps = 3;
  const RunResult result = quarix::sim::run(m);
  ASSERT_TRUE(result.ok()) << summary(result);
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  // The packed 4:2:2 format shows that the planes were stored as they came and not converted to
  // RGB on the way.
  EXPECT_EQ(file.video.pixelFormat, "yuyv422");
  EXPECT_EQ(file.video.width, 64);
  EXPECT_EQ(file.video.height, 48);
  EXPECT_EQ(file.video.rgb.size(), 3u);
}

// A 4:2:2 picture of W x H with orientation 1 comes as W x H luma (columns are picture lines)
// and W/2 x H chroma; the file holds the same picture as the H x W and H x W/2 planes of
// orientation 2. ffmpeg's own decode to YUYV shows every sample in its place.
TEST_F(WriterBlockTest, YCbCrPlanesOfEitherOrientationGiveTheSamePicture) {
  const size_t width = 8, height = 4;
  // Sample (x, y) of a plane; planes differ so that a swapped plane shows.
  auto sample = [](int plane, size_t x, size_t y) {
    // The planes keep to separate ranges: 16 to 74 for luma, 76 to 106 and 136 to 166 for the two
    // chroma planes. Within a plane no two positions share a value, because 7 * x can equal 3 * y
    // only seven lines apart and the picture has four. A moved sample therefore cannot pass
    // unnoticed.
    return static_cast<uint8_t>(16 + 60 * plane + 7 * x + 3 * y);
  };
  // Builds one plane in either layout with the same picture content. The luma is 8 x 4 when
  // columns are picture lines and 4 x 8 otherwise; a chroma plane is 4 x 4 both ways, so there
  // only the sample values can reveal a wrong orientation.
  auto planeOf = [&](int plane, size_t planeWidth, bool columnsAreLines) {
    const size_t rows = columnsAreLines ? planeWidth : height;
    const size_t columns = columnsAreLines ? height : planeWidth;
    const size_t dims[] = {rows, columns, 2};  // two steps of the same picture
    Value data(vqCreateNumericArray(3, dims, vqUINT8_CLASS, vqREAL));
    auto* samples = static_cast<uint8_t*>(vqGetData(data.get()));
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < planeWidth; ++x) {
        const size_t r = columnsAreLines ? x : y, c = columnsAreLines ? y : x;
        // The second step starts rows * columns elements after the first. With columns as lines,
        // luma sample (3, 2), value 43, goes to 3 + 8 * 2 = 19 and 3 + 8 * 6 = 51; in the other
        // layout it goes to 2 + 4 * 3 = 14 and 2 + 4 * 11 = 46.
        samples[r + rows * c] = samples[r + rows * (c + columns)] = sample(plane, x, y);
      }
    }
    return data;
  };
  std::string expected;  // YUYV: Y0 Cb Y1 Cr per pair of samples, line by line
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; x += 2) {
      // Two neighbouring luma samples share one sample of each chroma plane, hence x / 2. The
      // first four bytes are 16, 76, 23 and 136, and a whole picture takes 8 * 4 * 2 = 64 bytes.
      expected += {static_cast<char>(sample(0, x, y)), static_cast<char>(sample(1, x / 2, y)),
                   static_cast<char>(sample(0, x + 1, y)), static_cast<char>(sample(2, x / 2, y))};
    }
  }
  for (const double orientation : {1.0, 2.0}) {
    SCOPED_TRACE(orientation);
    Writer writer;
    writer.fileName = folder_.file("orientation" + std::to_string(int(orientation)) + ".avi");
    writer.streams = "Video only";
    writer.colourFormat = "YCbCr 4:2:2";
    writer.orientation = orientation;
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    for (int p = 0; p < 3; ++p) {
      const std::string name = "plane" + std::to_string(p);
      m.addBlock(name, "ArraySource",
                 dataOf(planeOf(p, p == 0 ? width : width / 2, orientation == 1)));
      m.connect(name, 0, "writer", p);
    }
    m.steps = 2;
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    const auto decoded = quarix::testing::runProgram("ffmpeg -v error -i '" + writer.fileName +
                                                     "' -f rawvideo -pix_fmt yuyv422 -");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // Both steps carry the same picture, so the decoded output is the 64 expected bytes twice.
    // Asking ffmpeg for the format the file already holds avoids a colour conversion, which could
    // shift values.
    EXPECT_EQ(decoded.out, expected + expected);
  }
}

// Written at one frame per second, the pictures would last half as long as the run and the
// sound beside them.
// Whole fixed-point numbers are the integers they store, whether the signal holds them as such
// or as scaled doubles: every form gives the same 16-bit WAV.
TEST_F(WriterBlockTest, WholeFixedPointSoundIsWrittenAsItsIntegers) {
  // Zero, both signs and the two ends of the 16-bit range are included, so clipping, a scale
  // factor or a lost sign would each change the result.
  const std::vector<int16_t> values = {0, 1, -1, 32767, -32768, 1234, -4321, 77};
  const size_t dims[] = {4, 1, 2};  // two frames of four samples
  const struct {
    const char* dataType;
    vqClassID classId;
  } cases[] = {{"", vqINT16_CLASS}, {"sfix16", vqINT16_CLASS}, {"flts16", vqDOUBLE_CLASS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataType);
    Value data(vqCreateNumericArray(3, dims, c.classId, vqREAL));
    for (size_t i = 0; i < values.size(); ++i) {
      if (c.classId == vqINT16_CLASS) {
        static_cast<int16_t*>(vqGetData(data.get()))[i] = values[i];
      } else {
        // The double holds the whole number itself, for example -32768.0, and not a value scaled
        // into -1 to 1.
        static_cast<double*>(vqGetData(data.get()))[i] = values[i];
      }
    }
    NamedParameters source = dataOf(std::move(data));
    // The time of one step, not of one sample: four samples every 0.0005 s make 8000 Hz.
    source.emplace_back("sampleTime", scalar(0.0005));
    source.emplace_back("dataType", text(c.dataType));
    Writer writer;
    writer.fileName = folder_.file(std::string("sound") + c.dataType + ".wav");
    writer.fileType = "WAV";
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    m.addBlock("sound", "ArraySource", std::move(source));
    m.connect("sound", 0, "writer", 0);
    m.steps = 2;
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_EQ(quarix::testing::probeStream(writer.fileName, "a:0").at("codec_name"), "pcm_s16le");
    const auto decoded =
        quarix::testing::runProgram("ffmpeg -v error -i '" + writer.fileName + "' -f s16le -");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // The decoded bytes are little-endian and are compared with the array as it lies in memory, so
    // this holds on a little-endian machine. The two frames of four samples make 16 bytes.
    EXPECT_EQ(decoded.out, std::string(reinterpret_cast<const char*>(values.data()),
                                       values.size() * sizeof(int16_t)));
  }
}

TEST_F(WriterBlockTest, TwoSecondsPerFrameWarnsAndWritesHalfAFramePerSecond) {
  Writer writer;
  writer.fileName = folder_.file("slow.avi");
  writer.streams = "Video only";
  // A rate of 0.5 means one picture every two seconds, so the two steps cover 4 s. The writer
  // warns about the low rate but still has to keep it.
  const RunResult result = quarix::sim::run(model(writer, pattern(16, 16, 0.5), {}, 2));
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_TRUE(warned(result, "dspshared:system:videoRateTooLow"));
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_DOUBLE_EQ(file.video.frameRate, 0.5);
  EXPECT_EQ(file.video.rgb.size(), 2u);
  // The exact fraction is checked beside the floating-point rate above, so the stream must state
  // one picture in two seconds and not a rounded neighbour.
  EXPECT_EQ(quarix::testing::probeStream(writer.fileName, "v:0").at("r_frame_rate"), "1/2");
}

TEST_F(WriterBlockTest, TheSampleRateAndChannelsComeFromTheFrameShape) {
  // 441 rows of 3 channels every 0.1 s: 4410 Hz.
  Writer writer;
  writer.fileName = folder_.file("shape.wav");
  writer.fileType = "WAV";
  const RunResult result = quarix::sim::run(model(writer, {}, tone(4410, 3, 441, "int16"), 3));
  ASSERT_TRUE(result.ok()) << summary(result);
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.audio.sampleRate, 4410);
  EXPECT_EQ(file.audio.channels, 3);
  // The count covers all channels together: 3 steps of 441 rows with 3 channels are 3969 values.
  EXPECT_EQ(file.audio.samples.size(), 3u * 441 * 3);
}

// Video every 0.04 s beside audio frames of 0.02 s: whichever line the writer takes its rate
// from, the other input would be read at the wrong steps, so the model is refused up front.
TEST_F(WriterBlockTest, InputsAtDifferentRatesAreRefusedNamingBothRates) {
  const struct {
    const char* what;
    bool audioLineFirst;
  } cases[] = {{"video line first", false}, {"audio line first", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file("rates.avi");
    Model m = model(writer, pattern(16, 16, 25), tone(44100, 2, 882, "int16"), 10);
    if (c.audioLineFirst) std::swap(m.lines[0], m.lines[2]);
    const RunResult result = quarix::sim::run(m);
    ASSERT_EQ(errorId(result), "Quarix:sim:inputRatesDiffer") << summary(result);
    EXPECT_EQ(result.error->block, "writer");
    EXPECT_NE(result.error->text.find("0.04 s"), std::string::npos) << result.error->text;
    EXPECT_NE(result.error->text.find("0.02 s"), std::string::npos) << result.error->text;
    // The refusal must come before the writer opens its output, so not even an empty file may be
    // there.
    EXPECT_FALSE(std::filesystem::exists(writer.fileName));
  }
}

TEST_F(WriterBlockTest, AudioSampleTypesOfTheFile) {
  const struct {
    const char* what;
    const char* fileType;
    const char* name;
    const char* compressor;
    const char* audioDataType;
    const char* inputType;
    // This is the format FFmpeg decodes to, which can differ from the stored one: 24-bit PCM comes
    // out as s32. The third case shows that a named compressor decides over the audio data type,
    // and the fourth that uncompressed AVI audio is 16-bit even for a double input.
    const char* sampleFormat;
  } cases[] = {
      {"WAV as 24-bit", "WAV", "a.wav", "None (uncompressed)", "int24", "double", "s32"},
      {"WAV as double", "WAV", "b.wav", "None (uncompressed)", "64-bit float", "int16", "dbl"},
      {"WAV with a compressor and double", "WAV", "c.wav", "pcm_f32le", "double", "int16", "flt"},
      {"AVI with double audio", "AVI", "d.avi", "None (uncompressed)", "inherit", "double", "s16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file(c.name);
    writer.fileType = c.fileType;
    writer.streams = "Audio only";
    writer.audioCompressor = c.compressor;
    writer.audioDataType = c.audioDataType;
    const RunResult result =
        quarix::sim::run(model(writer, {}, tone(8000, 1, 800, c.inputType), 2));
    ASSERT_TRUE(result.ok()) << summary(result);
    const MediaReadback file = readMedia(writer.fileName);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.audio.sampleFormat, c.sampleFormat);
    EXPECT_EQ(file.audio.samples.size(), 1600u);
  }
}

// The streams setting stays at its default, because these file types write only audio whatever it
// says, and model() connects the tone to port 0 accordingly. The two cases that end with "ok" mark
// where the rules on extensions and data types stop.
TEST_F(WriterBlockTest, StartRefusesWhatTheFileCannotHold) {
  const struct {
    const char* what;
    const char* fileType;
    const char* name;
    const char* audioDataType;
    const char* inputType;
    const char* identifier;
  } cases[] = {
      {"FLAC of doubles", "FLAC", "a.flac", "inherit", "double",
       "dspshared:system:dataTypeUnsupportedFlac"},
      {"FLAC as int32", "FLAC", "b.flac", "int32", "int16",
       "dspshared:system:dataTypeUnsupportedFlac"},
      {"FLAC without a dot", "FLAC", "sound", "int16", "int16",
       "dspshared:system:fileNameNoExtension"},
      {"WMA without a dot", "WMA", "sound", "inherit", "double", "ok"},
      {"OGG as .oga", "OGG", "sound.oga", "inherit", "double", "ok"},
      {"WAV as .mp3", "WAV", "sound.mp3", "inherit", "int16",
       "dspshared:system:fileNameExtensionMismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file(c.name);
    writer.fileType = c.fileType;
    writer.audioDataType = c.audioDataType;
    const RunResult result =
        quarix::sim::run(model(writer, {}, tone(8000, 1, 800, c.inputType), 2));
    EXPECT_EQ(errorId(result), c.identifier) << summary(result);
    // A refused start must leave no file. The FLAC and WMA cases share the name "sound" in one
    // folder, so the refused one has to stay ahead of the accepted one, whose output could
    // otherwise be taken for its own.
    if (std::string(c.identifier) != "ok") {
      EXPECT_FALSE(std::filesystem::exists(writer.fileName));
    }
  }
}

TEST_F(WriterBlockTest, TheSameFileFromTwoBlocksIsRefusedAndFreeAfterTheRun) {
  Writer writer;
  writer.fileName = folder_.file("shared.avi");
  writer.streams = "Video only";
  Model m = model(writer, pattern(16, 16, 10), {}, 2);
  m.addBlock("second", "avsinkblock", writer.parameters());
  // The same output feeds both writers, so they agree in everything, the file name included. The
  // block added later is the one refused, since the name is already listed by then.
  m.connect("pattern", 0, "second", 0);
  const RunResult clash = quarix::sim::run(m);
  EXPECT_EQ(errorId(clash), "dspshared:system:sameOutFileNames");
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error->block, "second");
  // Both blocks terminated: the name is free for the next run.
  const RunResult again = quarix::sim::run(model(writer, pattern(16, 16, 10), {}, 2));
  // The module stays loaded between the two runs and its list of names with it. A name left behind
  // by either block would make this run fail with sameOutFileNames.
  EXPECT_TRUE(again.ok()) << summary(again);
  EXPECT_EQ(readMedia(writer.fileName).video.rgb.size(), 2u);
}

// Each state a failed start leaves (nothing made yet, the name listed, the library loaded without
// an instance, an instance whose start failed, a writer started when another block failed) ends
// with the file name free for the next run, and no file of the failed run.
TEST_F(WriterBlockTest, EveryFailedStartEndsCleanlyAndFreesTheName) {
  const struct {
    const char* what;
    const char* name;
    void (*change)(Writer&);
    // Chooses both the streams setting and the source: a mono tone of doubles for the audio cases,
    // the test pattern for the others.
    bool audio;
    const char* identifier;
  } cases[] = {
      {"extension mismatch", "sound.wav", [](Writer& w) { w.fileType = "FLAC"; }, true,
       "dspshared:system:fileNameExtensionMismatch"},
      {"FLAC of doubles", "sound.flac", [](Writer& w) { w.fileType = "FLAC"; }, true,
       "dspshared:system:dataTypeUnsupportedFlac"},
      {"compressor name too long", "long.avi",
       [](Writer& w) { w.videoCompressor = std::string(1100, 'x'); }, false,
       "dspshared:system:fileNameTooLong"},
      {"create refuses the compressor", "codec.avi",
       [](Writer& w) { w.videoCompressor = "no such compressor"; }, false,
       "dspshared:system:libCreateAvWriteLib"},
      {"start cannot open the file", "missing/clip.avi", [](Writer&) {}, false,
       "dspshared:system:libCreateAvWriteLib"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file(c.name);
    writer.streams = c.audio ? "Audio only" : "Video only";
    // Applied after the common settings so that the case has the last word, and before model(),
    // which picks the ports from the file type.
    c.change(writer);
    const RunResult failed =
        quarix::sim::run(c.audio ? model(writer, {}, tone(8000, 1, 800, "double"), 2)
                                 : model(writer, pattern(16, 16, 10), {}, 2));
    EXPECT_EQ(errorId(failed), c.identifier) << summary(failed);
    EXPECT_FALSE(std::filesystem::exists(writer.fileName));

    // An AVI takes any name: the same name written again, now in a folder that exists.
    std::filesystem::create_directories(std::filesystem::path(writer.fileName).parent_path());
    // A fresh writer with default settings except for the name and streams, so nothing of the
    // failed case carries over but the name. If the failed start had left that name listed, this
    // run would be refused.
    Writer again;
    again.fileName = writer.fileName;
    again.streams = "Video only";
    const RunResult next = quarix::sim::run(model(again, pattern(16, 16, 10), {}, 2));
    ASSERT_TRUE(next.ok()) << summary(next);
    EXPECT_EQ(readMedia(again.fileName).video.rgb.size(), 2u);
    std::filesystem::remove(again.fileName);
  }

  // A writer already started when a later block fails: it ends, and its name is free again.
  Writer first;
  first.fileName = folder_.file("first.avi");
  first.streams = "Video only";
  // Copied from the first writer so that the two differ only in the name and the compressor, the
  // latter being what makes the second block's start fail.
  Writer second = first;
  second.fileName = folder_.file("second.avi");
  second.videoCompressor = "no such compressor";
  Model m = model(first, pattern(16, 16, 10), {}, 2);
  m.addBlock("second", "avsinkblock", second.parameters());
  m.connect("pattern", 0, "second", 0);
  const RunResult failed = quarix::sim::run(m);
  EXPECT_EQ(errorId(failed), "dspshared:system:libCreateAvWriteLib") << summary(failed);
  EXPECT_FALSE(std::filesystem::exists(second.fileName));
  // The first writer's name must have been released although its own start succeeded. This shows
  // that a block is ended properly when the failure lies in another one.
  const RunResult next = quarix::sim::run(model(first, pattern(16, 16, 10), {}, 2));
  ASSERT_TRUE(next.ok()) << summary(next);
  EXPECT_EQ(readMedia(first.fileName).video.rgb.size(), 2u);
}

TEST_F(WriterBlockTest, AMissingFolderIsAClearErrorAtStart) {
  Writer writer;
  writer.fileName = folder_.file("missing/clip.avi");
  const RunResult result =
      quarix::sim::run(model(writer, pattern(16, 16, 10), tone(8000, 1, 800, "int16"), 2));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->identifier, "dspshared:system:libCreateAvWriteLib");
  // The message has to mention the folder, so that a user can tell from the text which path is at
  // fault.
  EXPECT_NE(result.error->text.find("missing"), std::string::npos) << result.error->text;
  // An empty listing also shows that the writer does not create the missing folder itself.
  EXPECT_TRUE(folder_.entries().empty());
}

// Sample values 0, 7, -7, 14, ... of a class, in rows x columns x pages.
Value samples(vqClassID classId, std::vector<size_t> dims) {
  Value value(vqCreateNumericArray(dims.size(), dims.data(), classId, vqREAL));
  const size_t size = vqGetElementSize(value.get());
  for (size_t i = 0; i < vqGetNumberOfElements(value.get()); ++i) {
    // For i = 0, 1, 2, 3 this gives 0, -7, 7, -14: the size grows by 7 every second element, and
    // odd positions are negative. The cast to a signed type comes before the sign is applied,
    // because i is unsigned.
    const std::int64_t v = static_cast<std::int64_t>((i + 1) / 2) * 7 * (i % 2 == 0 ? 1 : -1);
    auto* element = static_cast<std::byte*>(vqGetData(value.get())) + i * size;
    if (classId == vqDOUBLE_CLASS) {
      const double d = static_cast<double>(v);
      std::memcpy(element, &d, size);
    } else {
      // Copies only as many low bytes as the element has, which in two's complement is the same
      // number as long as it fits: -7 becomes the bytes F9 FF for int16. Larger values wrap in
      // narrow types, and elements must not be wider than 8 bytes.
      std::memcpy(element, &v, size);  // little-endian: the low bytes
    }
  }
  return value;
}

TEST_F(WriterBlockTest, TheInputDataTypesEachPortTakes) {
  const struct {
    const char* what;
    bool audio;
    // The class is how the elements are stored, while the data type names what the signal claims
    // to be. Equal storage can thus be judged differently: int16 pictures are accepted, but the
    // same storage declared as sfix16_En15 is refused on a video port.
    vqClassID classId;
    const char* dataType;
    const char* identifier;
  } cases[] = {
      {"audio in sfix16_En15", true, vqINT16_CLASS, "sfix16_En15", "ok"},
      {"audio in scaled doubles flts16_En15", true, vqDOUBLE_CLASS, "flts16_En15", "ok"},
      {"audio in sfix8_En7", true, vqINT8_CLASS, "sfix8_En7",
       "dspshared:system:audioInFixptTypeWrong"},
      {"audio in int8", true, vqINT8_CLASS, "", "Quarix:sim:dataTypeNotSupported"},
      {"audio in uint16", true, vqUINT16_CLASS, "", "Quarix:sim:dataTypeNotSupported"},
      {"audio in int32", true, vqINT32_CLASS, "", "ok"},
      {"video in sfix16_En15", false, vqINT16_CLASS, "sfix16_En15", "dspshared:system:inputFixpt"},
      {"video in int16", false, vqINT16_CLASS, "", "ok"},
      {"video in uint32", false, vqUINT32_CLASS, "", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Writer writer;
    writer.fileName = folder_.file(c.audio ? "types.wav" : "types.avi");
    writer.fileType = c.audio ? "WAV" : "AVI";
    writer.streams = c.audio ? "Audio only" : "Video only";
    // An intensity picture is a single rows x columns plane, which is what the 8 x 8 source
    // delivers at each step. The setting has no effect on the audio cases.
    writer.colourFormat = "Intensity";
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    NamedParameters source = dataOf(samples(
        c.classId, c.audio ? std::vector<size_t>{800, 1, 2} : std::vector<size_t>{8, 8, 2}));
    // One step lasts 0.1 s, so the 800 rows of an audio step give the 8000 Hz checked below.
    source.emplace_back("sampleTime", scalar(0.1));
    source.emplace_back("dataType", text(c.dataType));
    m.addBlock("source", "ArraySource", std::move(source));
    m.connect("source", 0, "writer", 0);
    m.steps = 2;
    const RunResult result = quarix::sim::run(m);
    ASSERT_EQ(errorId(result), c.identifier) << summary(result);
    // The video cases are about acceptance only. The audio files that were written are read back.
    if (!result.ok() || !c.audio) continue;
    const MediaReadback file = readMedia(writer.fileName);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.audio.sampleRate, 8000);
    ASSERT_EQ(file.audio.samples.size(), 1600u);
    if (c.classId == vqINT16_CLASS || c.classId == vqDOUBLE_CLASS) {
      // 16-bit stored integers, and scaled doubles holding them, arrive as they are.
      EXPECT_EQ(file.audio.sampleFormat, "s16");
      for (size_t i = 0; i < 1600; ++i) {
        // The product is turned into a double before the sign is applied, since negating it as an
        // unsigned number would wrap around. The largest size is 800 * 7 = 5600 at i = 1599, well
        // within 16 bits.
        const double expected = static_cast<double>(((i + 1) / 2) * 7) * (i % 2 == 0 ? 1 : -1);
        ASSERT_EQ(file.audio.samples[i], expected) << i;
      }
    }
  }
}

TEST_F(WriterBlockTest, AnInterruptedRunLeavesAPlayableFileOfTheStepsRun) {
  Writer writer;
  writer.fileName = folder_.file("interrupted.avi");
  const Model m = model(writer, pattern(16, 16, 10), tone(8000, 1, 800, "int16"), 1000);
  quarix::sim::RunOptions options;
  // The request is raised at the first progress report, so the run stops long before its 1000
  // steps. How many steps it completes is not fixed, which is why the checks below use stepsRun.
  options.onProgress = [](long long, long long) { quarix::setInterruptPending(true); };
  const RunResult result = quarix::sim::run(m, options);
  // The request is global to the process and has to be withdrawn before the first fatal assertion,
  // which would leave the test early and let the flag stop later runs.
  quarix::setInterruptPending(false);
  ASSERT_TRUE(result.ok()) << summary(result);
  // An interrupted run counts as successful, so ok() alone cannot tell it from a full one.
  ASSERT_TRUE(result.interrupted);
  ASSERT_LT(result.stepsRun, 1000);
  const MediaReadback file = readMedia(writer.fileName);
  ASSERT_EQ(file.error, "");
  // Both streams must end at the same step: one picture and 800 mono samples for each step run,
  // with nothing lost that had been handed over before the stop.
  EXPECT_EQ(file.video.rgb.size(), static_cast<size_t>(result.stepsRun));
  EXPECT_EQ(file.audio.samples.size(), static_cast<size_t>(result.stepsRun) * 800);
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"interrupted.avi"});
}

TEST_F(WriterBlockTest, ADiagramUpdateOrAGeneratingRunWritesNothing) {
  Writer writer;
  writer.fileName = folder_.file("never.avi");
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    Model m = model(writer, pattern(16, 16, 10), {}, 2);
    if (variant == 0) m.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
    if (variant == 1) m.generatingCode = true;
    // The run must also succeed, because a writer that merely failed would leave the folder empty
    // too.
    EXPECT_TRUE(quarix::sim::run(m).ok());
    EXPECT_TRUE(folder_.entries().empty());
  }
}

// A writer that nothing feeds (no line, or only the colour planes 2 and 3, which make no picture
// without the first) writes no file, and says so; one that is fed says nothing of the kind.
TEST_F(WriterBlockTest, AWriterNothingFeedsWarnsThatItWritesNoFile) {
  Writer writer;
  writer.fileName = folder_.file("fed.avi");
  writer.streams = "Video only";
  writer.imageSignal = 2;
  const struct {
    const char* name;
    // With image signal 2 and video only, the writer has ports 0, 1 and 2 for the planes. The list
    // {1, 2} leaves out port 0, and each number also picks the pattern's output of the same plane.
    std::vector<int> ports;  // the writer's inputs the pattern's planes feed
    bool written;
  } cases[] = {
      {"no lines", {}, false},
      {"planes 2 and 3 only", {1, 2}, false},
      {"all three planes", {0, 1, 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.addBlock("writer", "avsinkblock", writer.parameters());
    m.addBlock("pattern", "TestPattern", pattern(16, 16, 10, "planes"));
    for (int p : c.ports) m.connect("pattern", p, "writer", p);
    m.steps = 2;
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    // The warning and the file exclude each other: each case must show exactly one of them.
    EXPECT_EQ(warned(result, "dspshared:system:nothingToWrite"), !c.written);
    EXPECT_EQ(folder_.entries().size(), c.written ? 1u : 0u);
    // Empties the folder so that the count of entries starts from zero for the next case. Where no
    // file was written, remove only returns false.
    std::filesystem::remove(writer.fileName);
  }
}

// A file that cannot be finished when the run terminates (a file-size limit above what the steps
// write, which the writer gathers): the block's terminate error is the run's error, and the older
// file of the name stays as it was, alone in the folder.
TEST_F(WriterBlockTest, AFileThatCannotBeFinishedIsTheRunsError) {
  Writer writer;
  writer.fileName = folder_.file("clip.avi");
  // The stream is a temporary that closes at the end of this statement, so the old content is on
  // disk before the run starts.
  std::ofstream(writer.fileName) << "the older file";
  const Model m = model(writer, pattern(16, 16, 10), tone(8000, 1, 800, "int16"), 5);
  // The file-size limit and the ignored signal apply to a whole process. Setting them in a child
  // keeps them away from the test program and the tests after this one.
  const std::string outcome = avwrite::testing::inChild([&] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    // The limit is 8192 bytes. Five pictures of 16 * 16 * 3 bytes and five frames of 800 two-byte
    // samples come to 3840 + 8000 = 11840 bytes, so the complete file cannot fit under it.
    const rlimit limit{8 << 10, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    return summary(quarix::sim::run(m));
  });
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the text and leaves whatever follows it open.
  EXPECT_EQ(outcome.rfind("writer: dspshared:system:libTerminateAvWriteLib: The media writer could "
                          "not finish the file: Could not write '" +
                              writer.fileName + "': File too large",
                          0),
            0u)
      << outcome;
  // A partly written file beside the old one would show up here as a second entry.
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"clip.avi"});
  std::ifstream in(writer.fileName);
  // Reads the file character by character with its spaces intact, so that the whole content is
  // compared and not just its first word.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the older file");
}

}  // namespace
