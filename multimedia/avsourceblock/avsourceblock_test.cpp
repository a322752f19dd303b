// The reader block playing real files: the real avsourceblock.voka64 in the real model runner,
// loading the real avreadlib.so, with mediainfo's structure as the file information. Files are
// written by avwritelib or the ffmpeg tool; what comes out is judged against what went in or
// against FFmpeg's own decoding.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "avi/riff_builder.h"
#include "avsourceblock/reader_dialog.h"
#include "media_files.h"
#include "media_readback.h"
#include "mmrecords.h"
#include "quarix/host.h"
#include "quarix/mediainfo.h"
#include "quarix/sim/simulation.h"
#include "reader_media.h"
#include "test_media.h"
#include "writer_library.h"

namespace {

using avread::testing::kAllTypes;
using avread::testing::kLayouts;
using avread::testing::kTypeNames;
using avread::testing::Layout;
using avsource::PortNumbers;
using avsource::ReaderDialog;
using avwrite::testing::pictureBuffer;
using quarix::sim::Model;
using quarix::sim::RunResult;

// Gives the text that the assertions print when a run fails. The error is read only after ok() has
// returned false, because a successful run has none to dereference.
std::string summary(const RunResult& result) {
  if (result.ok()) return "ok";
  return result.error->block + ": " + result.error->identifier + ": " + result.error->text;
}

// The bytes a recorder kept: every step's signal, one after the other.
std::vector<uint8_t> bytesOf(const vqArray* recording) {
  // The size comes from the element count times the element size, so the same copy serves every
  // data type. For two steps of a 6 x 4 RGB int16 picture that is 2 * 72 elements of 2 bytes, 288
  // bytes.
  const auto* data = static_cast<const uint8_t*>(vqGetData(recording));
  return {data, data + vqGetNumberOfElements(recording) * vqGetElementSize(recording)};
}

// The end-of-file (or end-of-loop) flags a recorder kept, one character a step.
std::string flagsOf(const vqArray* recording) {
  std::string flags;
  for (size_t i = 0; i < vqGetNumberOfElements(recording); ++i) {
    // Reading through a double makes the check independent of the flag's class; whatever is not
    // zero counts as raised.
    flags += vqGetElementAsDouble(recording, i) != 0 ? '1' : '0';
  }
  return flags;
}

// The RGB pictures (RGB24, line by line) a recorder of a one-signal uint8 RGB output kept.
std::vector<std::vector<uint8_t>> rgbPicturesOf(const vqArray* recording, int width, int height) {
  const std::vector<uint8_t> pictures = bytesOf(recording);
  const size_t page = static_cast<size_t>(width) * height * 3;
  std::vector<std::vector<uint8_t>> rgb;
  // The condition stops at the last whole picture, so a shorter remainder is left out and an empty
  // recording gives an empty list. Callers therefore check the number of pictures before they
  // index them.
  for (size_t at = 0; at + page <= pictures.size(); at += page) {
    rgb.push_back(avread::testing::rgb24(&pictures[at], width, height));
  }
  return rgb;
}

// Gives each test a host that knows mediainfo and a scratch folder of its own. A typical test
// writes a file into the folder, has dialogFor describe it, changes the dialog settings it is
// about, and runs the model that recordedModel builds. googletest constructs a new fixture for
// each test, so nothing carries over between them.
class ReaderBlockOnFiles : public ::testing::Test {
 protected:
  // Registration has to come before the first dialogFor, which hands this host on to have the file
  // described.
  ReaderBlockOnFiles() { quarix::media::registerMediainfo(host_); }

  // Call this after the file is written: the dialog is built from the file as it stands on disk.
  // Changing or removing the file afterwards leaves the dialog describing the earlier state, which
  // some tests do on purpose.
  ReaderDialog dialogFor(const std::string& path) { return avsource::readerDialogFor(host_, path); }

  // The reader with a recorder on every output, named after the output: "video0", "video1",
  // "video2", "audio", "endOfFile", "endOfLoop".
  static Model recordedModel(const ReaderDialog& dialog, long long steps) {
    Model model;
    const std::optional<avsource::ReaderShape> reader =
        avsource::addReader(model, "reader", dialog);
    // Without a shape there are no port numbers to connect recorders to. The model goes back
    // without recorders and with its default step count, so a caller that expects recordings must
    // check the run's result first.
    if (!reader) return model;
    const PortNumbers* ports = &reader->ports;
    // The recorder's block name is also the key under which the test finds its data in
    // result.recordings, so the names used below and in the tests must agree.
    auto record = [&](const std::string& name, int port) {
      model.addBlock(name, "Recorder");
      model.connect("reader", port, name, 0);
    };
    // Video ports are numbered from 0. The numbers of the remaining outputs are asked from
    // PortNumbers, and an output that is switched off gets no recorder, so looking up its name in
    // the recordings would throw.
    for (int p = 0; p < ports->videoPorts; ++p) record("video" + std::to_string(p), p);
    if (ports->audio) record("audio", ports->audioPort());
    if (ports->endOfFile) record("endOfFile", ports->endOfFilePort());
    if (ports->endOfLoop) record("endOfLoop", ports->endOfLoopPort());
    model.steps = steps;
    return model;
  }

  quarix::Host host_;  // mediainfo, and the search path that finds avsourceblock.voka64
  avwrite::testing::ScratchFolder folder_;
};

// The expected bytes of each video port over `frames` steps.
std::vector<std::vector<uint8_t>> expectedPorts(const Layout& layout, int dataType, int width,
                                                int height, int frames, int orientation) {
  // Sizes are in bytes, so that the split below works for any data type. A 6 x 4 int16 picture has
  // a luma plane of 6 * 4 * 2 = 48 bytes.
  const size_t size = mmDataTypeByteSize(dataType);
  const size_t luma = static_cast<size_t>(width) * height * size;
  // In 4:2:2 the chroma planes have half the columns and all the lines, so 48 bytes of luma go
  // with 24 of each chroma plane. For the other formats the three planes are equal in size.
  const size_t chroma = layout.colourFormat == 3 ? luma / 2 : luma;
  std::vector<std::vector<uint8_t>> ports(layout.signalLayout == MM_LAYOUT_ONE_SIGNAL ? 1 : 3);
  for (int f = 0; f < frames; ++f) {
    const std::vector<uint8_t> all =
        avread::testing::expectedVideo(layout, dataType, width, height, f, orientation);
    // With one signal the planes stay together in the port's bytes. Appending frame after frame
    // gives the same order as a recorder, which keeps its steps one after the other.
    if (ports.size() == 1) {
      ports[0].insert(ports[0].end(), all.begin(), all.end());
      continue;
    }
    // The three planes follow one another in the buffer. The third takes whatever is left, so if
    // the buffer's length did not fit the computed sizes the difference would show up in that
    // port.
    ports[0].insert(ports[0].end(), all.begin(), all.begin() + luma);
    ports[1].insert(ports[1].end(), all.begin() + luma, all.begin() + luma + chroma);
    ports[2].insert(ports[2].end(), all.begin() + luma + chroma, all.end());
  }
  return ports;
}

// Maps the layout's number to the dialog's popup text: 1 is RGB, 2 is Intensity, and any other
// value is taken as YCbCr 4:2:2.
const char* colourText(const Layout& layout) {
  return layout.colourFormat == 1 ? "RGB" : layout.colourFormat == 2 ? "Intensity" : "YCbCr 4:2:2";
}

TEST_F(ReaderBlockOnFiles, AnUncompressedAviGivesBackEveryPictureInEveryTypeAndLayout) {
  const int width = 6, height = 4, frames = 2;
  for (const Layout& layout : kLayouts) {
    for (const int dataType : kAllTypes) {
      // Both orientations, by turns.
      const int popup = 1 + dataType % 2;
      SCOPED_TRACE(std::string(layout.name) + ", " + kTypeNames[dataType] + ", orientation popup " +
                   std::to_string(popup));
      // The same name is written again for every combination, so the file has to be rewritten and
      // described anew before each run.
      const std::string path = folder_.file("clip.avi");
      ASSERT_EQ(avread::testing::writeVideo(path, layout, dataType, width, height, frames), "");
      ReaderDialog dialog = dialogFor(path);
      dialog.videoDataType = kTypeNames[dataType];
      dialog.colourFormat = colourText(layout);
      // The dialog's popup counts from 1: the first entry puts the picture on one port, the second
      // gives a port to each plane, which must match the number of ports that expectedPorts
      // returns.
      dialog.imageSignal = layout.signalLayout == MM_LAYOUT_ONE_SIGNAL ? 1 : 2;
      dialog.orientation = popup;
      dialog.endOfFileOutput = true;
      const RunResult result = quarix::sim::run(recordedModel(dialog, frames));
      ASSERT_TRUE(result.ok()) << summary(result);
      // The popup counts 1 and 2 while the helper expects 1 and 0, hence 2 - popup. A data type
      // with an even number gives popup 1 and orientation 1, one with an odd number popup 2 and
      // orientation 0.
      const auto expected = expectedPorts(layout, dataType, width, height, frames, 2 - popup);
      for (size_t p = 0; p < expected.size(); ++p) {
        const vqArray* recorded = result.recordings.at("video" + std::to_string(p)).get();
        EXPECT_EQ(vqGetElementSize(recorded), static_cast<size_t>(mmDataTypeByteSize(dataType)));
        // Bytes and element size alone could not tell a logical output from a uint8 one, so the
        // class is checked as well.
        EXPECT_EQ(vqIsLogical(recorded), dataType == MM_DTYPE_BOOLEAN);
        EXPECT_EQ(bytesOf(recorded), expected[p]) << "port " << p;
      }
      // Two frames in two steps: the flag is raised in the step that delivers the last picture,
      // not in the one after it.
      EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), "01");
    }
  }
}

TEST_F(ReaderBlockOnFiles, InheritFromFileGivesUint8Pictures) {
  const std::string path = folder_.file("clip.avi");
  ASSERT_EQ(avread::testing::writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 6, 4, 1), "");
  ReaderDialog dialog = dialogFor(path);
  // Replaces the named type that other tests choose, so the output's class has to follow from the
  // file alone.
  dialog.videoDataType = "Inherit from file";
  const RunResult result = quarix::sim::run(recordedModel(dialog, 1));
  ASSERT_TRUE(result.ok()) << summary(result);
  const vqArray* recorded = result.recordings.at("video0").get();
  EXPECT_EQ(vqGetClassID(recorded), vqUINT8_CLASS);
  EXPECT_EQ(bytesOf(recorded), pictureBuffer(6, 4, 3, MM_DTYPE_UINT8, 0, false));
}

// "Inherit from file" for the sound gives the file's own sample type, as mediainfo reports it,
// and every sample as FFmpeg's own decode gives it in that type.
TEST_F(ReaderBlockOnFiles, InheritFromFileGivesSoundInTheFilesSampleType) {
  quarix::testing::MediaFolder files;
  // The sine source gives one channel, and 0.1 s at 8000 samples a second is 800 samples, more
  // than the 200 that two steps of 100 read. The runs therefore stay clear of the end of the file.
  const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.1 ";
  const struct {
    const char* name;
    const char* codec;
    // No integer class has 24 bits, so the 24-bit files are expected as int32. Comparing them with
    // FFmpeg's s32le output also checks the scale: a 24-bit sample of 1 becomes 256.
    vqClassID expected;
    const char* rawFormat;  // FFmpeg's decode in the expected type; null: type only
  } cases[] = {
      {"u8.wav", "pcm_u8", vqUINT8_CLASS, "u8"},
      {"s16.wav", "pcm_s16le", vqINT16_CLASS, "s16le"},
      {"s24.wav", "pcm_s24le", vqINT32_CLASS, "s32le"},
      {"s32.wav", "pcm_s32le", vqINT32_CLASS, "s32le"},
      {"s24.avi", "pcm_s24le", vqINT32_CLASS, "s32le"},
      {"f32.wav", "pcm_f32le", vqSINGLE_CLASS, "f32le"},
      {"f64.wav", "pcm_f64le", vqDOUBLE_CLASS, "f64le"},
      {"flac16.flac", "flac", vqINT16_CLASS, "s16le"},
      {"aac.m4a", "aac", vqSINGLE_CLASS, nullptr},  // a decoder that gives floats
  };
  const int frameLength = 100, steps = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = files.make(c.name, tone + "-c:a " + c.codec);
    ReaderDialog dialog = dialogFor(path.string());
    dialog.audioDataType = "Inherit from file";
    dialog.samplesPerAudioFrame = frameLength;
    const RunResult result = quarix::sim::run(recordedModel(dialog, steps));
    ASSERT_TRUE(result.ok()) << summary(result);
    const vqArray* recorded = result.recordings.at("audio").get();
    EXPECT_EQ(vqGetClassID(recorded), c.expected);
    if (c.rawFormat == nullptr) continue;
    // The suffix is added to the full name, as in s16.wav.raw, so the decoded copy neither
    // overwrites the input nor collides with another case.
    const auto raw =
        files.make(std::string(c.name) + ".raw",
                   "-i " + quarix::testing::shellQuoted(path.string()) + " -f " + c.rawFormat);
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> decoded{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    // FFmpeg decodes the whole file while the block played only two steps, so the reference is cut
    // to their length: 200 samples of 2 bytes, 400 bytes, for int16. There is no factor for
    // channels because the tone has one.
    decoded.resize(frameLength * steps * vqGetElementSize(recorded));
    EXPECT_EQ(bytesOf(recorded), decoded);
  }
}

// Every byte of the headers of small files flipped in turn, each file described by mediainfo and
// played by the block: none crashes, and none declares more picture than its bytes can hold, so
// that none makes the reader reserve more than a small multiple of its size. Uncompressed
// pictures hold 3 bytes of RGB for each bit of a file; compressed ones at most 65536 times the
// file.
TEST_F(ReaderBlockOnFiles, FlippedHeadersNeverReserveMoreThanTheFileCanHold) {
  quarix::testing::MediaFolder files;
  const struct {
    const char* name;
    const char* arguments;
    // The most bytes of RGB picture allowed for each byte of the file. The 24 of the raw file is 3
    // bytes for each of a byte's 8 bits.
    double expansion;
  } clean[] = {
      {"raw.avi", "-f lavfi -i testsrc=size=16x8:rate=5 -t 0.6 -c:v rawvideo -pix_fmt bgr24", 24},
      {"mjpeg.avi", "-f lavfi -i testsrc=size=16x8:rate=5 -t 0.6 -c:v mjpeg", 65536},
      {"clip.mp4", "-f lavfi -i testsrc=size=16x8:rate=5 -t 0.6 -c:v mpeg4", 65536},
  };
  for (const auto& file : clean) {
    const std::string bytes = avi::testing::readFile(files.make(file.name, file.arguments));
    // Limits the work to the first 320 bytes, or to the whole file if it is shorter, since every
    // position costs a mediainfo call and possibly a run.
    const std::size_t header = std::min<std::size_t>(bytes.size(), 320);
    for (std::size_t at = 0; at < header; ++at) {
      // Bytes by turns with a mixed and a full mask, so that high and low bits change.
      const char mask = at % 2 == 0 ? '\x5A' : '\xFF';
      SCOPED_TRACE(std::string(file.name) + ", byte " + std::to_string(at) + " ^ " +
                   std::to_string(static_cast<unsigned char>(mask)));
      // Starting from the untouched bytes each time keeps the variants apart: every file differs
      // from the good one in a single byte.
      std::string flipped = bytes;
      // With the mask 0x5A a zero byte becomes 0x5A, and with 0xFF it becomes 0xFF. Neither mask
      // is zero, so the byte is certain to change.
      flipped[at] = static_cast<char>(flipped[at] ^ mask);
      const auto path = files.write(std::string("flipped_") + file.name, flipped);
      std::vector<quarix::Value> name;
      name.emplace_back(vqCreateString(path.c_str()));
      // Mediainfo is called directly, not through dialogFor, because refusing a damaged file is an
      // acceptable result here and the test simply goes on to the next byte.
      quarix::CallResult info = host_.call("mediainfo", name);
      if (!info.ok()) continue;
      const vqArray* structure = info.outputs[0].get();
      if (!vqIsLogicalScalarTrue(vqGetField(structure, std::size_t{0}, "hasVideo"))) continue;
      // Size of one picture in bytes as RGB24. The undamaged 16 x 8 header gives 3 * 16 * 8 = 384.
      // The product is formed in double, so huge declared sizes cannot overflow an integer.
      const double picture =
          3 * vqGetScalar(vqGetField(structure, std::size_t{0}, "videoWidthInPixels")) *
          vqGetScalar(vqGetField(structure, std::size_t{0}, "videoHeightInPixels"));
      // This must hold before the block runs. An ASSERT ends the test at the first header that
      // declares too much, so the reader is not started with it.
      ASSERT_LE(picture, file.expansion * static_cast<double>(flipped.size()));
      ReaderDialog dialog;
      dialog.fileName = path.string();
      // The structure is moved into the dialog, so info.outputs[0] must not be used after this
      // line.
      dialog.fileInformation = std::move(info.outputs[0]);
      dialog.outputStreams = "Video only";
      // The clips hold 3 pictures, 0.6 s at 5 a second, so the fourth step also takes the reader
      // past the end. The result is dropped because an error is as good as a success, and the
      // model may even have no recorders.
      quarix::sim::run(recordedModel(dialog, 4));  // any outcome but a crash
    }
  }
}

TEST_F(ReaderBlockOnFiles, WavAndFlacGiveBackEverySampleInEveryTypeThenSilence) {
  struct Case {
    int fileType;
    const char* extension;
    int dataType;
    int bits;
    bool isFloat;
  };
  std::vector<Case> cases;
  for (const int dataType : kAllTypes) {
    // WAV stores every type at its full width: 16 bits for int16, 32 bits marked as float for
    // single. Nothing is lost in the file, which is why the samples can be compared byte for byte.
    cases.push_back({MM_FILE_WAV, "wav", dataType, 8 * mmDataTypeByteSize(dataType),
                     dataType == MM_DTYPE_DOUBLE || dataType == MM_DTYPE_SINGLE});
  }
  // FLAC is lossless too, but holds integers, so it is tried with two integer types instead of the
  // whole list.
  cases.push_back({MM_FILE_FLAC, "flac", MM_DTYPE_INT16, 16, false});
  cases.push_back({MM_FILE_FLAC, "flac", MM_DTYPE_UINT8, 8, false});
  const int rate = 8000, channels = 2, frameLength = 100, steps = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + ", " + kTypeNames[c.dataType]);
    const std::string path = folder_.file(std::string("sound.") + c.extension);
    ASSERT_EQ(avread::testing::writeSound(path, c.fileType, c.dataType, c.bits, c.isFloat, rate,
                                          channels, frameLength, steps),
              "");
    ReaderDialog dialog = dialogFor(path);
    dialog.audioDataType = kTypeNames[c.dataType];
    dialog.samplesPerAudioFrame = frameLength;
    dialog.endOfFileOutput = true;
    // One step more than the file has frames, so that the last step shows what the block gives
    // once the sound has run out.
    const RunResult result = quarix::sim::run(recordedModel(dialog, steps + 1));
    ASSERT_TRUE(result.ok()) << summary(result);
    // With sound, the step is the length of an audio frame: 100 samples at 8000 a second are
    // 0.0125 s.
    EXPECT_DOUBLE_EQ(result.blocks.at("reader").sampleTime, 100.0 / 8000);
    std::vector<uint8_t> expected;
    for (int k = 0; k < steps; ++k) {
      const std::vector<uint8_t> frame =
          avread::testing::soundBuffer(c.dataType, frameLength, channels, k);
      expected.insert(expected.end(), frame.begin(), frame.end());
    }
    // The silent step has a full frame for both channels, 100 * 2 = 200 samples. It is requested
    // by data type so that it matches the output type under test.
    const std::vector<uint8_t> quiet = avread::testing::silence(c.dataType, frameLength * channels);
    expected.insert(expected.end(), quiet.begin(), quiet.end());
    EXPECT_EQ(bytesOf(result.recordings.at("audio").get()), expected);
    // The flag is a pulse: it rises in the third step, together with the last samples, and is down
    // again in the silent fourth.
    EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), "0010");
  }
}

TEST_F(ReaderBlockOnFiles, Mpeg4PicturesComeBackWithin30DbOfWhatWentIn) {
  const std::string path = folder_.file("clip.mp4");
  const int width = 64, height = 48, frames = 5;
  ASSERT_EQ(avread::testing::writeMpeg4(path, width, height, frames), "");
  ReaderDialog dialog = dialogFor(path);
  dialog.endOfFileOutput = true;
  const RunResult result = quarix::sim::run(recordedModel(dialog, frames));
  ASSERT_TRUE(result.ok()) << summary(result);
  const auto pictures = rgbPicturesOf(result.recordings.at("video0").get(), width, height);
  // Must be an ASSERT, because the loop below indexes the pictures by frame number.
  ASSERT_EQ(pictures.size(), static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // MPEG-4 is lossy, so the pictures are compared by signal-to-noise ratio instead of byte by
    // byte. For 8-bit samples 30 dB is a mean squared error of about 65, or roughly 8 levels.
    EXPECT_GE(avwrite::testing::psnr(pictures[f],
                                     avwrite::testing::expectedRgb(width, height, 3, f, true)),
              30.0);
  }
  EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), "00001");
}

// A 4-frame AVI of 8 x 4 pictures at 10 frames a second, played in 15 steps.
TEST_F(ReaderBlockOnFiles, EndOfFileAndEndOfLoopOverPlaysAndReinitialisations) {
  const struct {
    const char* what;
    // How many ends of file raise the end-of-loop flag. With 3 plays of 4 frames they fall in
    // steps 3, 7 and 11, so the flag rises in step 11 and the last frame is held from there on.
    double times;
    // When false, the port and its recorder do not exist, and endOfFile below is null so that its
    // check is skipped.
    bool endOfFileOutput;
    // Steps before which the model is reinitialised. With two plays and a restart at step 5, the
    // end in step 3 no longer counts; the next ones come in steps 8 and 12, so the loop flag rises
    // in step 12.
    std::vector<long long> reinitializeAt;
    const char* shown;  // the frame each step shows
    const char* endOfFile;
    // Unlike the end-of-file pulse this flag stays up until a reinitialisation. With one play and
    // a restart at step 5 it is up in steps 3 and 4, down in 5 to 7, and up for good from step 8.
    const char* endOfLoop;
    bool playRepeatedly = true;
  } cases[] = {
      {"play repeatedly off: one play, the flag rises at its end of file whatever the count",
       3,
       true,
       {},
       "012333333333333",
       "000100000000000",
       "000111111111111",
       false},
      {"three plays: the flag rises on the third end of file and stays",
       3,
       true,
       {},
       "012301230123333",
       "000100010001000",
       "000000000001111"},
      {"infinite plays: never, while the end of file still pulses",
       INFINITY,
       true,
       {},
       "012301230123012",
       "000100010001000",
       "000000000000000"},
      {"without the end-of-file output the block counts from its own flag",
       3,
       false,
       {},
       "012301230123333",
       nullptr,
       "000000000001111"},
      {"a reinitialisation zeroes the count and starts the file again",
       2,
       true,
       {5},
       "012300123012333",
       "000100001000100",
       "000000000000111"},
      {"a reinitialisation zeroes the flag",
       1,
       true,
       {5},
       "012330123333333",
       "000100001000000",
       "000110001111111"},
  };
  // One file serves all the cases, since nothing changes it; only the dialog and the
  // reinitialisation steps differ.
  const std::string path = folder_.file("four.avi");
  ASSERT_EQ(avread::testing::writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 8, 4, 4), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderDialog dialog = dialogFor(path);
    dialog.playRepeatedly = c.playRepeatedly;
    dialog.timesToPlay = c.times;
    dialog.endOfFileOutput = c.endOfFileOutput;
    dialog.endOfLoopOutput = true;
    Model model = recordedModel(dialog, 15);
    model.reinitializeAt = c.reinitializeAt;
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    const std::vector<uint8_t> pictures = bytesOf(result.recordings.at("video0").get());
    std::string shown;
    // A picture is 8 * 4 * 3 = 96 bytes. The slices rely on the recording holding whole pictures,
    // which it does with one uint8 RGB signal of this size per step.
    for (size_t at = 0; at < pictures.size(); at += 8 * 4 * 3) {
      const std::vector<uint8_t> page(pictures.begin() + at, pictures.begin() + at + 8 * 4 * 3);
      // A picture that matches none of the four frames stays a question mark, so a wrong picture
      // shows at its step in the compared string.
      char frame = '?';
      for (int f = 0; f < 4; ++f) {
        if (page == pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false)) frame = '0' + f;
      }
      shown += frame;
    }
    EXPECT_EQ(shown, c.shown);
    if (c.endOfFile) {
      EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), c.endOfFile);
    }
    EXPECT_EQ(flagsOf(result.recordings.at("endOfLoop").get()), c.endOfLoop);
  }
}

TEST_F(ReaderBlockOnFiles, VideoOnlyFromAFileWithAudioStepsAtTheFrameRate) {
  const std::string path = folder_.file("both.avi");
  {
    // The inner block ends the life of the writer and its library before the reader opens the
    // file.
    avwrite::testing::WriterLibrary library;
    avwrite::testing::Records records;
    // 800 samples at 8000 a second last 0.1 s, exactly one picture at 10 a second, so each update
    // carries a picture with its own sound.
    records.withVideo(8, 4, MM_DTYPE_UINT8, 10.0)
        .withAudio(8000, 1, 800, MM_DTYPE_INT16, 16, false);
    avwrite::testing::LibraryWriter writer(library, path, MM_FILE_AVI, records);
    ASSERT_EQ(writer.start(), "");
    const std::vector<int16_t> sound(800, 5);
    for (int f = 0; f < 3; ++f) {
      ASSERT_EQ(
          writer.update(sound.data(), pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false).data()), "");
    }
    // The writer has to finish the file before dialogFor describes it below.
    ASSERT_EQ(writer.terminate(), "");
  }
  ReaderDialog dialog = dialogFor(path);
  dialog.outputStreams = "Video only";
  dialog.samplesPerAudioFrame = 400;  // would make the step 50 ms with audio
  const RunResult result = quarix::sim::run(recordedModel(dialog, 3));
  ASSERT_TRUE(result.ok()) << summary(result);
  // The file does have sound, so a single output shows that the choice of streams removed the
  // audio port.
  EXPECT_EQ(result.blocks.at("reader").outputs.size(), 1u);
  EXPECT_DOUBLE_EQ(result.blocks.at("reader").sampleTime, 0.1);
  std::vector<uint8_t> expected;
  for (int f = 0; f < 3; ++f) {
    const std::vector<uint8_t> picture = pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false);
    expected.insert(expected.end(), picture.begin(), picture.end());
  }
  EXPECT_EQ(bytesOf(result.recordings.at("video0").get()), expected);
}

// A YUY2 file 641 wide made by the ffmpeg tool: luma 640 wide and chroma 320, each the samples of
// FFmpeg's own planar 4:2:2 decoding with the last column dropped.
// Files that stamp time in milliseconds, with the frame rate mediainfo gives: every step shows
// its own frame of the ffmpeg tool's decoding (the nearest of it and its neighbours), once.
TEST_F(ReaderBlockOnFiles, MillisecondStampsThroughMediainfoShowEveryFrameOnce) {
  // mediainfo probes these files with a module that links FFmpeg and is unloaded after the call;
  // FFmpeg's own unloading leaves a stale thread-local block that LeakSanitizer trips over at
  // exit, so the reader library (resident once loaded) holds FFmpeg from the start.
  ASSERT_NE(dlopen(AVREADLIB_PATH, RTLD_NOW), nullptr) << dlerror();
  const quarix::testing::MediaFolder media;
  const int width = 32, height = 24, frames = 24;
  // Neither rate has a frame period of whole milliseconds. At 30 a second the times 0, 33.3, 66.7
  // and 100 ms are stored as 0, 33, 67 and 100, so the distance between stamps varies and the
  // reader has to cope with the rounding.
  for (const char* rate : {"30", "30000/1001"}) {
    SCOPED_TRACE(rate);
    // The brightness is a ramp that moves by 53 levels from one frame to the next, modulo 256:
    // column 0 has 0, 53, 106 and so on. Neighbouring frames thus differ strongly, and a frame
    // shown in the wrong step cannot pass for the right one.
    const auto clip =
        media.make("clip.flv", std::string("-f lavfi -i \"nullsrc=s=32x24:r=") + rate +
                                   ",geq=lum='mod(N*53+X*4\\,256)':cb=128:cr="
                                   "128\" -frames:v 24 -q:v 2");
    const std::vector<std::string> decoded =
        quarix::testing::decodedRgbFrames(media, "clip.rgb", clip, width, height);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
    ReaderDialog dialog = dialogFor(clip.string());
    dialog.endOfFileOutput = true;
    const RunResult result = quarix::sim::run(recordedModel(dialog, frames));
    ASSERT_TRUE(result.ok()) << summary(result);
    const auto pictures = rgbPicturesOf(result.recordings.at("video0").get(), width, height);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
      // Compares the picture of step k with frame f of the reference. The reference frames are
      // strings, hence the copy into bytes. Callers must keep f between 0 and frames - 1.
      auto psnrTo = [&](int f) {
        return avwrite::testing::psnr(pictures[k],
                                      std::vector<uint8_t>(decoded[f].begin(), decoded[f].end()));
      };
      const double own = psnrTo(k);
      EXPECT_GE(own, 30) << "step " << k;
      // Braced: gtest's EXPECT macros are an if-else of their own.
      if (k > 0) {
        // The comparison is strict on both sides. If a frame were repeated or skipped, some step
        // would hold its neighbour's picture, and that neighbour would score higher than the
        // step's own frame.
        EXPECT_GT(own, psnrTo(k - 1)) << "step " << k;
      }
      if (k + 1 < frames) {
        EXPECT_GT(own, psnrTo(k + 1)) << "step " << k;
      }
    }
    // 23 zeros and a one: the end of file is signalled with the last frame and not earlier.
    EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), std::string(frames - 1, '0') + "1");
  }
}

TEST_F(ReaderBlockOnFiles, AYuy2File641WideReadAsYCbCr) {
  const quarix::testing::MediaFolder media;
  const auto clip = media.make(
      "odd.avi",
      "-f lavfi -i testsrc=size=641x4:rate=10 -frames:v 1 -c:v rawvideo -pix_fmt yuyv422");
  const auto raw = media.make("odd.yuv", "-i " + quarix::testing::shellQuoted(clip.string()) +
                                             " -f rawvideo -pix_fmt yuv422p");
  const std::string planes = avread::testing::readBytes(raw.string());
  // FFmpeg rounds the chroma width up for an odd picture width, (641 + 1) / 2 = 321. The planar
  // file is then (641 + 2 * 321) * 4 = 5132 bytes.
  const int width = 641, height = 4, chroma = 321;
  ASSERT_EQ(planes.size(), static_cast<size_t>(width + 2 * chroma) * height);
  ReaderDialog dialog = dialogFor(clip.string());
  dialog.colourFormat = "YCbCr 4:2:2";
  const RunResult result = quarix::sim::run(recordedModel(dialog, 1));
  ASSERT_TRUE(result.ok()) << summary(result);
  const auto& ports = result.blocks.at("reader").outputs;
  ASSERT_EQ(ports.size(), 3u);
  // Dimensions are lines first, then columns. The block drops the odd last column: 640 luma
  // columns go with 320 in each chroma plane.
  EXPECT_EQ(ports[0].dims, (std::vector<int>{4, 640}));
  EXPECT_EQ(ports[1].dims, (std::vector<int>{4, 320}));
  EXPECT_EQ(ports[2].dims, (std::vector<int>{4, 320}));
  const struct {
    const char* recorder;
    // Where a plane starts in FFmpeg's output and how long its lines are there, as against the
    // columns the block gives. The planes start at 0, 641 * 4 = 2564 and (641 + 321) * 4 = 3848.
    size_t offset, lineLength, columns;
  } planesOf[] = {{"video0", 0, width, 640},
                  {"video1", static_cast<size_t>(width) * height, chroma, 320},
                  {"video2", static_cast<size_t>(width + chroma) * height, chroma, 320}};
  for (const auto& p : planesOf) {
    SCOPED_TRACE(p.recorder);
    const std::vector<uint8_t> got = bytesOf(result.recordings.at(p.recorder).get());
    ASSERT_EQ(got.size(), p.columns * height);
    for (size_t x = 0; x < p.columns; ++x) {
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(got[x * height + y],
                  static_cast<uint8_t>(planes[p.offset + y * p.lineLength + x]))
            << "column " << x << ", line " << y;
      }
    }
  }
}

// Faults: each a clear error of the block, never a crash, with the steps before it delivered.
// A packet that cannot be decoded is skipped, with a warning at the end that counts it; a file cut
// short is an error after the pictures before the cut, and nothing already reported comes again
// as a warning.
TEST_F(ReaderBlockOnFiles, DamagedAndTruncatedFilesDeliverTheFramesBeforeTheFaultThenSayWhy) {
  // Declared before the cases because the expected messages quote it.
  const std::string path = folder_.file("clip.avi");
  const struct {
    const char* what;
    // Edits the good file's bytes in place. The first case cuts 100 bytes into picture 3, after
    // the 8 bytes of its chunk header, so a damaged packet remains; the second cuts before the
    // chunk, so none does. This is why their messages count 4 and 3 frames.
    void (*damage)(std::string& bytes);
    // The truncated files give three pictures and then the error. When picture 2 alone is
    // unreadable the run goes on: step 2 repeats picture 1, and step 3 is back in time with
    // picture 3.
    const char* shown;  // the picture each recorded step shows
    // Stays down throughout a truncated file, because the run ends with an error instead of
    // reaching a regular end.
    const char* endOfFile;
    std::string error;  // the run's, "" when it succeeds
    // Only the beginning of the warning, up to where the reason for the failed decoding follows.
    // Packets are counted from 1 there, so picture 3 is packet 4.
    std::string warning;
  } cases[] = {
      {"truncated inside picture 3",
       [](std::string& bytes) { bytes.resize(avread::testing::frameChunk(bytes, 3) + 8 + 100); },
       "012", "000",
       "dspshared:system:libOutAvReadLib: The media reader failed while reading: '" + path +
           "' ends early: its video stops after 4 of the 6 frames its header declares (the file "
           "is truncated or damaged)",
       "dspshared:system:libTerminateAvReadLibW: The media reader warns at the end of the run: 1 "
       "video packet of '" +
           path + "' could not be decoded and was skipped (the first: packet 4: "},
      {"truncated before picture 3",
       [](std::string& bytes) { bytes.resize(avread::testing::frameChunk(bytes, 3)); }, "012",
       "000",
       "dspshared:system:libOutAvReadLib: The media reader failed while reading: '" + path +
           "' ends early: its video stops after 3 of the 6 frames its header declares (the file "
           "is truncated or damaged)",
       ""},
      {"picture 2's chunk claims 10 of its bytes",
       [](std::string& bytes) {
         // A RIFF chunk has a 4-byte name followed by its size, lowest byte first. A picture of 16
         // * 8 * 3 = 384 bytes has the size bytes 128, 1, 0, 0, so setting the first two to 10 and
         // 0 makes the size 10.
         const size_t chunk = avread::testing::frameChunk(bytes, 2);
         bytes[chunk + 4] = 10;
         bytes[chunk + 5] = 0;
       },
       "011345", "000001", "",
       "dspshared:system:libTerminateAvReadLibW: The media reader warns at the end of the run: 1 "
       "video packet of '" +
           path + "' could not be decoded and was skipped (the first: packet 3: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each case, since the one before has damaged it. The damage is done before
    // dialogFor, so mediainfo describes the damaged file too.
    ASSERT_EQ(avread::testing::writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 16, 8, 6), "");
    std::string bytes = avread::testing::readBytes(path);
    c.damage(bytes);
    avread::testing::writeBytes(path, bytes);
    ReaderDialog dialog = dialogFor(path);
    dialog.endOfFileOutput = true;
    const RunResult result = quarix::sim::run(recordedModel(dialog, 6));
    // Success is not asserted, as two of the cases must fail. The recordings are read below even
    // then, because the steps before the fault have to be there.
    EXPECT_EQ(result.error ? result.error->block + ": " + result.error->identifier + ": " +
                                 result.error->text
                           : "",
              c.error.empty() ? "" : "reader: " + c.error);
    std::string warnings;
    for (const auto& w : result.warnings) warnings += w.identifier + ": " + w.text + "\n";
    if (c.warning.empty()) {
      EXPECT_EQ(warnings, "");
    } else {
      // Passes when the warnings start with the expected text: searching backwards from position 0
      // can match nowhere else. The reason that follows is left open.
      EXPECT_EQ(warnings.rfind(c.warning, 0), 0u) << warnings;
    }
    const std::vector<uint8_t> pictures = bytesOf(result.recordings.at("video0").get());
    std::string shown;
    const size_t page = 16 * 8 * 3;
    for (size_t at = 0; at + page <= pictures.size(); at += page) {
      const std::vector<uint8_t> picture(pictures.begin() + at, pictures.begin() + at + page);
      char frame = '?';
      for (int f = 0; f < 6; ++f) {
        if (picture == pictureBuffer(16, 8, 3, MM_DTYPE_UINT8, f, false)) frame = '0' + f;
      }
      shown += frame;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), c.endOfFile);
  }
}

TEST_F(ReaderBlockOnFiles, AFileGoneBeforeTheRunStartsIsACreateError) {
  const std::string path = folder_.file("clip.avi");
  ASSERT_EQ(avread::testing::writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 8, 4, 2), "");
  ReaderDialog dialog = dialogFor(path);
  // The dialog already holds the file's description, so the block is set up normally and the
  // failure comes when the run tries to open the file.
  std::filesystem::remove(path);
  const RunResult result = quarix::sim::run(recordedModel(dialog, 2));
  // Has to stop the test when the run succeeds, since the lines below dereference the error.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->identifier, "dspshared:system:libCreateAvReadLib");
  EXPECT_NE(result.error->text.find("Could not open '" + path + "': No such file or directory"),
            std::string::npos)
      << result.error->text;
}

TEST_F(ReaderBlockOnFiles, AFileRemovedBetweenStartAndTheFirstStepStillPlaysWhole) {
  // The library holds the file open from create on.
  const std::string path = folder_.file("clip.avi");
  ASSERT_EQ(avread::testing::writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 8, 4, 3), "");
  ReaderDialog dialog = dialogFor(path);
  dialog.endOfFileOutput = true;
  quarix::sim::RunOptions options;
  // Runs once the model has started and before its first step, so the file is already open when
  // its name disappears.
  options.onStarted = [&] { std::filesystem::remove(path); };
  const RunResult result = quarix::sim::run(recordedModel(dialog, 4), options);
  ASSERT_TRUE(result.ok()) << summary(result);
  // Confirms that the hook did run; otherwise the test would pass without having removed anything.
  EXPECT_FALSE(std::filesystem::exists(path));
  std::vector<uint8_t> expected;
  // Four steps over three frames: the last picture is held in the extra step, while the
  // end-of-file flag, raised in the third step, falls again.
  for (const int f : {0, 1, 2, 2}) {
    const std::vector<uint8_t> picture = pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false);
    expected.insert(expected.end(), picture.begin(), picture.end());
  }
  EXPECT_EQ(bytesOf(result.recordings.at("video0").get()), expected);
  EXPECT_EQ(flagsOf(result.recordings.at("endOfFile").get()), "0010");
}

}  // namespace
