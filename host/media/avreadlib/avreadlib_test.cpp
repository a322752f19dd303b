// avreadlib read back against what went in: files written by avwritelib (uncompressed AVI, WAV,
// FLAC, and MPEG-4 for the lossy case) and by the ffmpeg tool, played through the host library
// loader in every output data type and layout, with the step timing, plays and reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "media_files.h"
#include "media_readback.h"
#include "quarix/testing.h"
#include "reader_media.h"
#include "reader_run.h"
#include "test_media.h"
#include "writer_library.h"

namespace avread::testing {
namespace {

using avwrite::testing::LibraryWriter;
using avwrite::testing::pictureBuffer;
using avwrite::testing::Records;
using avwrite::testing::ScratchFolder;
using avwrite::testing::WriterLibrary;

WriterLibrary& writerLibrary() {
  static WriterLibrary library;
  return library;
}

// The three planes of one step's output, as one block of bytes (Y, Cb, Cr for YCbCr).
struct VideoOutputs {
  std::vector<std::vector<uint8_t>> planes;
  std::array<void*, 3> pointers{};

  VideoOutputs(const Layout& layout, int dataType, int width, int height) {
    size_t plane = static_cast<size_t>(width) * height;
    if (layout.signalLayout == MM_LAYOUT_ONE_SIGNAL) {
      planes.push_back(outputBuffer(plane * layout.planes, dataType));
    } else {
      for (int k = 0; k < 3; ++k) {
        size_t elements = layout.colourFormat == 3 && k > 0 ? plane / 2 : plane;
        planes.push_back(outputBuffer(elements, dataType));
      }
    }
    for (size_t k = 0; k < planes.size(); ++k) pointers[k] = planes[k].data();
  }
  std::vector<uint8_t> joined() const {
    std::vector<uint8_t> all;
    for (const auto& p : planes) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST(AvreadlibRoundTrip, UncompressedAviGivesBackEveryPictureInEveryTypeAndLayout) {
  ScratchFolder folder;
  const int width = 18, height = 17, frames = 3;  // one 16 x 16 tile and both edges
  for (const Layout& layout : kLayouts) {
    for (size_t t = 0; t < std::size(kAllTypes); ++t) {
      int dataType = kAllTypes[t];
      std::string path = folder.file(std::string("clip") + std::to_string(t) + ".avi");
      ASSERT_EQ(writeVideo(path, layout, dataType, width, height, frames), "");
      for (int orientation : {1, 0}) {
        SCOPED_TRACE(std::string(layout.name) + ", " + kTypeNames[t] + ", orientation " +
                     std::to_string(orientation));
        ReaderRun run(path, AudioInfo{},
                      videoRecord(width, height, dataType, layout.colourFormat, layout.signalLayout,
                                  10.0, orientation),
                      {0, false, layout.colourFormat});
        ASSERT_EQ(run.error(), "");
        EXPECT_EQ(run.warning(), "");
        for (int f = 0; f < frames; ++f) {
          SCOPED_TRACE("frame " + std::to_string(f));
          VideoOutputs out(layout, dataType, width, height);
          uint8_t endOfFile = 7;
          ASSERT_EQ(
              run.step(&endOfFile, nullptr, out.pointers[0], out.pointers[1], out.pointers[2]), "");
          EXPECT_EQ(endOfFile, f == frames - 1 ? 1 : 0);
          EXPECT_EQ(out.joined(), expectedVideo(layout, dataType, width, height, f, orientation));
        }
      }
    }
  }
}

// The H x W x 3 column-major picture as a row-major array holds it: the pixels of each line side
// by side, R, G, B each.
std::vector<uint8_t> packedPixels(const std::vector<uint8_t>& picture, int width, int height,
                                  int size) {
  std::vector<uint8_t> packed(picture.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const size_t from = (static_cast<size_t>(c) * width * height + x * height + y) * size;
        const size_t to = ((static_cast<size_t>(y) * width + x) * 3 + c) * size;
        std::memcpy(&packed[to], &picture[from], size);
      }
    }
  }
  return packed;
}

TEST(AvreadlibRoundTrip, PackedPixelsGiveBackEveryRgbPictureInEveryTypeRowMajor) {
  ScratchFolder folder;
  const Layout& rgb = kLayouts[0];
  const int width = 18, height = 17, frames = 2;
  for (size_t t = 0; t < std::size(kAllTypes); ++t) {
    SCOPED_TRACE(kTypeNames[t]);
    const int dataType = kAllTypes[t];
    const std::string path = folder.file(std::string("packed") + std::to_string(t) + ".avi");
    ASSERT_EQ(writeVideo(path, rgb, dataType, width, height, frames), "");
    ReaderRun run(path, AudioInfo{},
                  videoRecord(width, height, dataType, rgb.colourFormat, rgb.signalLayout, 10.0,
                              MM_ORIENTATION_PACKED_PIXELS),
                  {0, false, rgb.colourFormat});
    ASSERT_EQ(run.error(), "");
    for (int f = 0; f < frames; ++f) {
      VideoOutputs out(rgb, dataType, width, height);
      uint8_t endOfFile = 0;
      ASSERT_EQ(run.step(&endOfFile, nullptr, out.pointers[0], nullptr, nullptr), "");
      EXPECT_EQ(out.joined(), packedPixels(expectedVideo(rgb, dataType, width, height, f, 1), width,
                                           height, mmDataTypeByteSize(dataType)));
    }
  }
}

TEST(AvreadlibRoundTrip, PackedPixelsAreOneRgbSignalOnly) {
  ScratchFolder folder;
  for (const Layout& layout : {kLayouts[1], kLayouts[2], kLayouts[3]}) {
    SCOPED_TRACE(layout.name);
    const std::string path = folder.file(std::string("refused") + layout.name + ".avi");
    ASSERT_EQ(writeVideo(path, layout, MM_DTYPE_UINT8, 8, 4, 1), "");
    ReaderRun run(path, AudioInfo{},
                  videoRecord(8, 4, MM_DTYPE_UINT8, layout.colourFormat, layout.signalLayout, 10.0,
                              MM_ORIENTATION_PACKED_PIXELS),
                  {0, false, layout.colourFormat});
    EXPECT_NE(run.error().find("one RGB signal"), std::string::npos) << run.error();
  }
}

struct SoundCase {
  int fileType;
  const char* extension;
  int dataType;
  int bits;
  bool isFloat;
};

TEST(AvreadlibRoundTrip, WavAndFlacGiveBackEverySampleInEveryType) {
  ScratchFolder folder;
  const int rate = 8000, channels = 2, frameLength = 100, steps = 3;
  std::vector<SoundCase> cases;
  for (int dataType : kAllTypes) {
    int bits = 8 * mmDataTypeByteSize(dataType);
    cases.push_back({MM_FILE_WAV, "wav", dataType, bits,
                     dataType == MM_DTYPE_DOUBLE || dataType == MM_DTYPE_SINGLE});
  }
  cases.push_back({MM_FILE_FLAC, "flac", MM_DTYPE_INT16, 16, false});
  cases.push_back({MM_FILE_FLAC, "flac", MM_DTYPE_UINT8, 8, false});
  for (size_t c = 0; c < cases.size(); ++c) {
    const SoundCase& s = cases[c];
    SCOPED_TRACE(std::string(s.extension) + ", " + kTypeNames[s.dataType]);
    std::string path = folder.file("sound" + std::to_string(c) + "." + s.extension);
    ASSERT_EQ(writeSound(path, s.fileType, s.dataType, s.bits, s.isFloat, rate, channels,
                         frameLength, steps),
              "");
    ReaderRun run(path, audioRecord(rate, channels, s.bits, s.isFloat, frameLength, s.dataType),
                  VideoInfo{});
    ASSERT_EQ(run.error(), "");
    for (int k = 0; k <= steps; ++k) {
      SCOPED_TRACE("step " + std::to_string(k));
      std::vector<uint8_t> out = outputBuffer(frameLength * channels, s.dataType);
      uint8_t endOfFile = 7;
      ASSERT_EQ(run.step(&endOfFile, out.data(), nullptr), "");
      EXPECT_EQ(endOfFile, k == steps - 1 ? 1 : 0);
      if (k < steps) {
        EXPECT_EQ(out, soundBuffer(s.dataType, frameLength, channels, k));
      } else {  // after the last play: silence
        EXPECT_EQ(out, silence(s.dataType, frameLength * channels));
      }
    }
  }
}

// A 4-frame AVI of 8 x 4 RGB at 10 fps, and the step outputs of a run over it.
class Plays : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("four.avi");
    ASSERT_EQ(writeVideo(path_, kLayouts[0], MM_DTYPE_UINT8, 8, 4, 4), "");
  }
  VideoInfo video() const { return videoRecord(8, 4, MM_DTYPE_UINT8, 1, 1, 10.0); }
  // The end-of-file bytes of `steps` steps, and the frame each step showed.
  void play(ReaderRun& run, int steps, std::string& flags, std::vector<int>& shown) {
    for (int k = 0; k < steps; ++k) {
      std::vector<uint8_t> out(8 * 4 * 3);
      uint8_t endOfFile = 7;
      ASSERT_EQ(run.step(&endOfFile, nullptr, out.data()), "");
      flags += static_cast<char>('0' + endOfFile);
      int frame = -1;
      for (int f = 0; f < 4; ++f) {
        if (out == pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false)) frame = f;
      }
      shown.push_back(frame);
    }
  }
  ScratchFolder folder_;
  std::string path_;
};

TEST_F(Plays, ThreePlaysPulseTheEndOfFileThriceThenHoldTheLastFrame) {
  ReaderRun run(path_, AudioInfo{}, video(), {2, false, 1});
  ASSERT_EQ(run.error(), "");
  std::string flags;
  std::vector<int> shown;
  play(run, 15, flags, shown);
  EXPECT_EQ(flags, "000100010001000");
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 3, 3}));
}

TEST_F(Plays, PlayingForeverKeepsPulsing) {
  ReaderRun run(path_, AudioInfo{}, video(), {0, true, 1});
  std::string flags;
  std::vector<int> shown;
  play(run, 18, flags, shown);
  EXPECT_EQ(flags, "000100010001000100");
}

TEST_F(Plays, ResetStartsAgainWithEveryPlayToCome) {
  ReaderRun run(path_, AudioInfo{}, video());
  std::string flags;
  std::vector<int> shown;
  play(run, 6, flags, shown);
  ASSERT_EQ(run.reset(), "");
  play(run, 6, flags, shown);
  EXPECT_EQ(flags, "000100000100");
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, 3, 0, 1, 2, 3, 3, 3}));
}

TEST_F(Plays, StepsShorterThanFramesHoldEachFrameAndAudioSetsTheStep) {
  // 10 fps video with 8 kHz audio in steps of 400 samples: two steps a frame.
  std::string path = folder_.file("both.avi");
  Records records;
  records.withVideo(8, 4, MM_DTYPE_UINT8, 10.0).withAudio(8000, 1, 800, MM_DTYPE_INT16, 16, false);
  {
    LibraryWriter writer(writerLibrary(), path, MM_FILE_AVI, records);
    ASSERT_EQ(writer.start(), "");
    std::vector<int16_t> sound(800);
    for (int f = 0; f < 3; ++f) {
      for (int i = 0; i < 800; ++i) sound[i] = static_cast<int16_t>(f * 1000 + i);
      ASSERT_EQ(
          writer.update(sound.data(), pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false).data()), "");
    }
    ASSERT_EQ(writer.terminate(), "");
  }
  ReaderRun run(path, audioRecord(8000, 1, 16, false, 400, MM_DTYPE_INT16), video());
  ASSERT_EQ(run.error(), "");
  std::string flags;
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    std::vector<uint8_t> picture(8 * 4 * 3);
    std::vector<int16_t> sound(400, -1);
    uint8_t endOfFile = 7;
    ASSERT_EQ(run.step(&endOfFile, sound.data(), picture.data()), "");
    flags += static_cast<char>('0' + endOfFile);
    int frame = std::min(k / 2, 2);
    EXPECT_EQ(picture, pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, frame, false));
    for (int i = 0; i < 400; ++i) {
      int expected = k < 6 ? (k / 2) * 1000 + (k % 2) * 400 + i : 0;
      ASSERT_EQ(sound[i], expected) << "sample " << i;
    }
  }
  EXPECT_EQ(flags, "0000010");
}

TEST_F(Plays, NoAudioOutputTakesANullAudioAddressFromAFileWithAudio) {
  std::string path = folder_.file("both.avi");
  Records records;
  records.withVideo(8, 4, MM_DTYPE_UINT8, 10.0).withAudio(8000, 1, 800, MM_DTYPE_INT16, 16, false);
  {
    LibraryWriter writer(writerLibrary(), path, MM_FILE_AVI, records);
    ASSERT_EQ(writer.start(), "");
    std::vector<int16_t> sound(800, 5);
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(
          writer.update(sound.data(), pictureBuffer(8, 4, 3, MM_DTYPE_UINT8, f, false).data()), "");
    }
    ASSERT_EQ(writer.terminate(), "");
  }
  ReaderRun run(path, AudioInfo{}, video());
  std::string flags;
  std::vector<int> shown;
  play(run, 3, flags, shown);
  EXPECT_EQ(flags, "010");
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 1}));
}

// A YUY2 file 641 wide made by the ffmpeg tool, read as YCbCr: luma 640 wide, chroma 320, each
// the samples FFmpeg's own decoder gives (its planar 4:2:2 form, the last column dropped).
TEST(AvreadlibFfmpegFiles, Yuy2OfOddWidthReadAsYCbCrDropsTheLastColumn) {
  quarix::testing::MediaFolder folder;
  auto clip = folder.make("odd.avi",
                          "-f lavfi -i testsrc=size=641x6:rate=5 -frames:v 2 -c:v rawvideo "
                          "-pix_fmt yuyv422");
  auto raw = folder.make("odd.yuv", "-i " + quarix::testing::shellQuoted(clip.string()) +
                                        " -f rawvideo -pix_fmt yuv422p");
  std::ifstream in(raw, std::ios::binary);
  std::vector<uint8_t> planes((std::istreambuf_iterator<char>(in)), {});
  const int width = 641, height = 6, chroma = 321;
  ASSERT_EQ(planes.size(), 2u * (width + 2 * chroma) * height);
  VideoInfo video = videoRecord(width, height, MM_DTYPE_UINT8, 3, 3, 5.0);
  video.planeWidth[1] = video.planeWidth[2] = width / 2;
  ReaderRun run(clip.string(), AudioInfo{}, video, {0, false, 3});
  ASSERT_EQ(run.error(), "");
  for (int f = 0; f < 2; ++f) {
    std::vector<uint8_t> y(640 * height), cb(320 * height), cr(320 * height);
    ASSERT_EQ(run.step(nullptr, nullptr, y.data(), cb.data(), cr.data()), "");
    const uint8_t* frame = planes.data() + f * (width + 2 * chroma) * height;
    for (int line = 0; line < height; ++line) {
      for (int x = 0; x < 640; ++x) ASSERT_EQ(y[x * height + line], frame[line * width + x]);
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(cb[x * height + line], frame[width * height + line * chroma + x]);
        ASSERT_EQ(cr[x * height + line], frame[(width + chroma) * height + line * chroma + x]);
      }
    }
  }
}

// The rate as a probe that counts frame times in 100 ns gives it: 30 fps as 30.00003.
double probedRate(double rate) { return 1e7 / static_cast<double>(std::llround(1e7 / rate)); }

// What a play of a video file made by the ffmpeg tool gave, one step a frame, against the tool's
// own decoding of it (`decoded`): the steps that did not show their frame (the last one held
// after the end; judged among the frames around it, which all differ), the end-of-file flags and
// the errors, each with its step.
struct PicturePlay {
  std::string offFrame;
  std::string flags;
  std::vector<std::string> errors;
};

PicturePlay playPictures(const std::string& path, double rate, int width, int height,
                         const std::vector<std::string>& decoded, int steps) {
  PicturePlay play;
  ReaderRun run(path, AudioInfo{}, videoRecord(width, height, MM_DTYPE_UINT8, 1, 1, rate));
  if (!run.error().empty()) return {"", "", {"create: " + run.error()}};
  const int frames = static_cast<int>(decoded.size());
  for (int k = 0; k < steps; ++k) {
    std::vector<uint8_t> out(width * height * 3);
    uint8_t endOfFile = 7;
    std::string error = run.step(&endOfFile, nullptr, out.data());
    if (!error.empty()) play.errors.push_back(std::to_string(k) + ": " + error);
    play.flags += static_cast<char>('0' + endOfFile);
    const std::vector<uint8_t> rgb = rgb24(out.data(), width, height);
    const int expected = std::min(k, frames - 1);
    int best = -1;
    double bestPsnr = 0;
    for (int f = std::max(0, expected - 2); f <= std::min(frames - 1, expected + 2); ++f) {
      const double psnr =
          avwrite::testing::psnr(rgb, std::vector<uint8_t>(decoded[f].begin(), decoded[f].end()));
      if (best < 0 || psnr > bestPsnr) best = f, bestPsnr = psnr;
    }
    if (best != expected || bestPsnr < 30) {
      play.offFrame += "step " + std::to_string(k) + " shows frame " + std::to_string(best) + " (" +
                       std::to_string(bestPsnr) + " dB); ";
    }
  }
  return play;
}

// One step a frame, every frame once and the end of file with the last.
void expectEveryFrameOnItsStep(const std::string& path, double rate, int width, int height,
                               const std::vector<std::string>& decoded) {
  const PicturePlay play =
      playPictures(path, rate, width, height, decoded, static_cast<int>(decoded.size()));
  EXPECT_EQ(play.offFrame, "");
  EXPECT_EQ(play.flags, std::string(decoded.size() - 1, '0') + "1");
  EXPECT_EQ(play.errors, std::vector<std::string>{});
}

// Pictures that differ from their neighbours', of the rate, for the ffmpeg tool's -i.
std::string distinctPictures(const std::string& rate) {
  return "-f lavfi -i \"nullsrc=s=32x24:r=" + rate +
         ",geq=lum='mod(N*53+X*4\\,256)':cb=128:cr=128\"";
}

// Containers that stamp time in milliseconds put a frame up to half a millisecond off its true
// time; at a constant rate every frame must still be shown once, in order, on its own step.
TEST(AvreadlibFfmpegFiles, MillisecondStampsGiveEveryFrameOnceInOrder) {
  quarix::testing::MediaFolder folder;
  const int width = 32, height = 24, frames = 24;
  const struct {
    const char* extension;
    const char* codec;
  } containers[] = {{"webm", "-c:v libvpx -b:v 2M -crf 4"}, {"asf", "-q:v 2"}, {"flv", "-q:v 2"}};
  const struct {
    const char* text;
    double value;
  } rates[] = {{"24", 24}, {"30000/1001", 30000.0 / 1001}, {"30", 30}, {"60", 60}};
  for (const auto& container : containers) {
    for (const auto& rate : rates) {
      SCOPED_TRACE(std::string(container.extension) + " at " + rate.text + " fps");
      // Every frame's picture differs from its neighbours'.
      const auto clip =
          folder.make(std::string("clip.") + container.extension,
                      distinctPictures(rate.text) + " -frames:v 24 " + container.codec);
      const std::vector<long long> stamps = quarix::testing::videoFrameStamps(clip);
      ASSERT_EQ(stamps.size(), static_cast<size_t>(frames));
      bool rounded = false;
      for (int k = 0; k < frames; ++k) {
        const double exact = k * 1000 / rate.value;
        ASSERT_LE(std::fabs(stamps[k] - exact), 0.5) << "frame " << k;
        rounded = rounded || stamps[k] != exact;
      }
      ASSERT_TRUE(rounded) << "the stamps of the file are all exact";
      const std::vector<std::string> decoded =
          quarix::testing::decodedRgbFrames(folder, "clip.rgb", clip, width, height);
      ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
      expectEveryFrameOnItsStep(clip.string(), probedRate(rate.value), width, height, decoded);
    }
  }
}

// 40 s at 30 fps, the rate given as a probe rounds it: the steps follow the frames' stamps to the
// end, where a step of the rounded period would fall a frame behind from frame 1000 on.
TEST(AvreadlibFfmpegFiles, ALongFileShowsItsLastFrameOnItsOwnStep) {
  quarix::testing::MediaFolder folder;
  const int width = 32, height = 24, frames = 1200;
  const auto clip =
      folder.make("long.mp4", distinctPictures("30") + " -frames:v 1200 -c:v libx264 -crf 10");
  ASSERT_EQ(quarix::testing::videoFrameStamps(clip).size(), static_cast<size_t>(frames));
  const std::vector<std::string> decoded =
      quarix::testing::decodedRgbFrames(folder, "long.rgb", clip, width, height);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
  expectEveryFrameOnItsStep(clip.string(), probedRate(30), width, height, decoded);
}

// An AVI cut short before a chunk (its end and index lost, plain or MJPEG) plays the frames
// before the cut as the ffmpeg tool decodes them, then ends with the reason on the step after
// them, where the tool and the player see a complete shorter file.
TEST(AvreadlibFfmpegFiles, AnAviCutShortGivesTheFramesBeforeTheCutThenSaysItEndsEarly) {
  quarix::testing::MediaFolder folder;
  const int width = 32, height = 24, kept = 11;
  const struct {
    const char* name;
    const char* codec;
  } cases[] = {{"plain", "-c:v rawvideo -pix_fmt bgr24"}, {"MJPEG", "-c:v mjpeg -q:v 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto whole =
        folder.make("whole.avi", distinctPictures("10") + " -frames:v 20 " + c.codec);
    const std::vector<quarix::testing::PacketPlace> packets =
        quarix::testing::packetPlaces(whole, "v");
    ASSERT_EQ(packets.size(), 20u);
    // Before the chunk tag and size of the frame after the kept ones.
    const auto cut =
        folder.write("cut.avi", readBytes(whole.string()).substr(0, packets[kept].position - 8));
    const std::vector<std::string> decoded =
        quarix::testing::decodedRgbFrames(folder, "cut.rgb", cut, width, height);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(kept));
    const PicturePlay play = playPictures(cut.string(), 10.0, width, height, decoded, kept + 2);
    EXPECT_EQ(play.offFrame, "");
    EXPECT_EQ(play.flags, std::string(kept, '0') + "10");
    EXPECT_EQ(play.errors, std::vector<std::string>{
                               std::to_string(kept) + ": '" + cut.string() +
                               "' ends early: its video stops after 11 of the 20 frames its "
                               "header declares (the file is truncated or damaged)"});
  }
}

// The samples of every step until the end of file or the first error, which is kept.
struct SoundPlay {
  std::vector<float> samples;
  std::string error;
  int steps = 0;
};

SoundPlay playSound(ReaderRun& run, int frameLength, int maxSteps) {
  SoundPlay play;
  for (; play.steps < maxSteps;) {
    std::vector<float> out(frameLength, -2.0f);
    uint8_t endOfFile = 7;
    play.error = run.step(&endOfFile, out.data(), nullptr);
    ++play.steps;
    play.samples.insert(play.samples.end(), out.begin(), out.end());
    if (endOfFile || !play.error.empty()) break;
  }
  return play;
}

// The ffmpeg tool's decoding of a file's sound, mono float samples.
std::vector<float> decodedSamples(const quarix::testing::MediaFolder& folder,
                                  const std::filesystem::path& file) {
  const auto raw = folder.make(
      "sound.f32", "-i " + quarix::testing::shellQuoted(file.string()) + " -ac 1 -f f32le");
  const std::string bytes = readBytes(raw.string());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Every sample the tool gives, then silence: an exact match where the decoders are the same.
void expectSamplesThenSilence(const std::vector<float>& got, const std::vector<float>& decoded) {
  ASSERT_GE(got.size(), decoded.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], i < decoded.size() ? decoded[i] : 0.0f) << "sample " << i;
  }
}

TEST(AvreadlibFfmpegFiles, AFlacCutShortGivesTheSamplesBeforeTheCutThenSaysItEndsEarly) {
  quarix::testing::MediaFolder folder;
  const auto whole = folder.make("whole.flac", "-f lavfi -i anoisesrc=r=8000:d=2:a=0.5");
  const std::string bytes = readBytes(whole.string());
  const auto cut = folder.write("cut.flac", bytes.substr(0, bytes.size() * 6 / 10));
  const std::vector<float> decoded = decodedSamples(folder, cut);
  ASSERT_GT(decoded.size(), 1600u);
  ASSERT_LT(decoded.size(), 16000u);
  ReaderRun run(cut.string(), audioRecord(8000, 1, 16, false, 800, MM_DTYPE_SINGLE), VideoInfo{});
  ASSERT_EQ(run.error(), "");
  const SoundPlay play = playSound(run, 800, 40);
  expectSamplesThenSilence(play.samples, decoded);
  EXPECT_EQ(play.error, "'" + cut.string() + "' ends early: its audio stops after " +
                            std::to_string(decoded.size()) +
                            " of the 16000 samples its header declares (the file is truncated "
                            "or damaged)");
  EXPECT_EQ(play.steps, static_cast<int>(decoded.size() / 800 + 1));
}

// One undecodable packet, the first AC3 packet of an MP4 zeroed: skipped as the ffmpeg tool
// skips it, every other sample delivered, and a warning with the count at the end.
TEST(AvreadlibFfmpegFiles, AnUndecodablePacketIsSkippedAndTheRestPlaysAsTheToolDecodesIt) {
  quarix::testing::MediaFolder folder;
  const auto whole = folder.make(
      "whole.mp4", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3");
  const std::vector<quarix::testing::PacketPlace> packets =
      quarix::testing::packetPlaces(whole, "a");
  ASSERT_GT(packets.size(), 2u);
  std::string bytes = readBytes(whole.string());
  bytes.replace(packets[0].position, packets[0].size, packets[0].size, '\0');
  const auto damaged = folder.write("damaged.mp4", bytes);
  const std::vector<float> decoded = decodedSamples(folder, damaged);
  ASSERT_EQ(decoded.size() + 1536, decodedSamples(folder, whole).size());  // one packet less
  ReaderRun run(damaged.string(), audioRecord(48000, 1, 32, true, 1536, MM_DTYPE_SINGLE),
                VideoInfo{});
  ASSERT_EQ(run.error(), "");
  const SoundPlay play = playSound(run, 1536, 100);
  EXPECT_EQ(play.error, "");
  expectSamplesThenSilence(play.samples, decoded);
  EXPECT_EQ(run.terminate(), "1 audio packet of '" + damaged.string() +
                                 "' could not be decoded and was skipped (the first: packet 1: "
                                 "Invalid data found when processing input)");
}

// H.264 files made by the ffmpeg tool, read as 8-bit RGB in both orientations and both signal
// layouts, and as pixels side by side: every sample is the one the tool's own decoding to RGB24
// gives, and the last picture stays over the steps after the end. The sizes reach the whole tiles,
// the edges beside and under them, and pictures split over several threads in bands of lines; the
// formats are converted band by band (4:2:0 and 4:2:2, limited and full range) or whole (4:4:4, odd
// height).
TEST(AvreadlibFfmpegFiles, H264PicturesAreTheToolsRgb24DecodeInEveryLayout) {
  struct Clip {
    int width, height;
    const char* pixelFormat;
  };
  const Clip clips[] = {{64, 48, "yuv420p"},    {642, 134, "yuv420p"},  {250, 90, "yuv422p"},
                        {1280, 720, "yuv420p"}, {322, 242, "yuvj420p"}, {101, 75, "yuv444p"}};
  struct Layout {
    int signalLayout, orientation;
  };
  const Layout layouts[] = {{MM_LAYOUT_ONE_SIGNAL, 1},
                            {MM_LAYOUT_ONE_SIGNAL, 0},
                            {MM_LAYOUT_SEPARATE_SIGNALS, 1},
                            {MM_LAYOUT_SEPARATE_SIGNALS, 0},
                            {MM_LAYOUT_ONE_SIGNAL, MM_ORIENTATION_PACKED_PIXELS}};
  quarix::testing::MediaFolder folder;
  for (const Clip& c : clips) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    // testsrc2 makes even sizes only, and cropping keeps odd ones only where chroma is full size.
    const std::string even =
        std::to_string((c.width + 1) & ~1) + "x" + std::to_string((c.height + 1) & ~1);
    auto clip = folder.make(
        size + ".mp4", "-f lavfi -i testsrc2=size=" + even + ":rate=10,format=" + c.pixelFormat +
                           ",crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) +
                           ":0:0 -frames:v 2 -c:v libx264 -pix_fmt " + c.pixelFormat);
    auto raw = folder.make(size + ".rgb", "-i " + quarix::testing::shellQuoted(clip.string()) +
                                              " -f rawvideo -pix_fmt rgb24");
    const std::string decoded = readBytes(raw.string());
    const size_t plane = static_cast<size_t>(c.width) * c.height;
    ASSERT_EQ(decoded.size(), 2 * 3 * plane);
    for (const Layout& layout : layouts) {
      const int orientation = layout.orientation;
      SCOPED_TRACE(size + " " + c.pixelFormat + ", layout " + std::to_string(layout.signalLayout) +
                   ", orientation " + std::to_string(orientation));
      ReaderRun run(clip.string(), AudioInfo{},
                    videoRecord(c.width, c.height, MM_DTYPE_UINT8, 1, layout.signalLayout, 10.0,
                                orientation));
      ASSERT_EQ(run.error(), "");
      for (int step = 0; step < 4; ++step) {
        const int f = std::min(step, 1);
        std::vector<uint8_t> out(3 * plane);
        uint8_t* planes[3] = {out.data(), out.data() + plane, out.data() + 2 * plane};
        ASSERT_EQ(layout.signalLayout == MM_LAYOUT_ONE_SIGNAL
                      ? run.step(nullptr, nullptr, planes[0])
                      : run.step(nullptr, nullptr, planes[0], planes[1], planes[2]),
                  "");
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(decoded.data()) + f * 3 * plane;
        size_t mismatches = 0;
        for (int k = 0; k < 3; ++k) {
          for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
              const size_t pixel = static_cast<size_t>(y) * c.width + x;
              const uint8_t sample =
                  orientation == MM_ORIENTATION_PACKED_PIXELS ? out[3 * pixel + k]
                  : orientation == 1 ? planes[k][static_cast<size_t>(x) * c.height + y]
                                     : planes[k][pixel];
              mismatches += sample != frame[3 * pixel + k];
            }
          }
        }
        EXPECT_EQ(mismatches, 0u) << "step " << step;
      }
    }
  }
}

// Lossy: an MPEG-4 file (H.264 and AAC) written by avwritelib, read as RGB, against the pictures
// that went in and against FFmpeg's own decoding of the file.
TEST(AvreadlibRoundTrip, Mpeg4PicturesComeBackWithin30DbOfWhatWentIn) {
  ScratchFolder folder;
  std::string path = folder.file("clip.mp4");
  const int width = 64, height = 48, frames = 5;
  ASSERT_EQ(writeMpeg4(path, width, height, frames), "");
  avwrite::testing::MediaReadback file = avwrite::testing::readMedia(path);
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.video.rgb.size(), static_cast<size_t>(frames));
  ReaderRun run(path, AudioInfo{}, videoRecord(width, height, MM_DTYPE_UINT8, 1, 1, 10.0));
  ASSERT_EQ(run.error(), "");
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    std::vector<uint8_t> out(width * height * 3);
    uint8_t endOfFile = 7;
    ASSERT_EQ(run.step(&endOfFile, nullptr, out.data()), "");
    EXPECT_EQ(endOfFile, f == frames - 1);
    std::vector<uint8_t> rgb = rgb24(out.data(), width, height);
    EXPECT_GE(avwrite::testing::psnr(rgb, avwrite::testing::expectedRgb(width, height, 3, f, true)),
              30.0);
    EXPECT_GE(avwrite::testing::psnr(rgb, file.video.rgb[f]), 40.0);
  }
}

TEST(AvreadlibRoundTrip, ScaledDoublesHoldTheValuesOfTheirIntegerType) {
  ScratchFolder folder;
  std::string path = folder.file("clip.avi");
  ASSERT_EQ(writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, 4, 2, 1), "");
  std::string sound = folder.file("sound.wav");
  {
    Records records;
    records.withAudio(8000, 1, 4, MM_DTYPE_INT16, 16, false);
    LibraryWriter writer(writerLibrary(), sound, MM_FILE_WAV, records);
    ASSERT_EQ(writer.start(), "");
    std::vector<int16_t> samples = {-32768, -1, 0, 32767};
    ASSERT_EQ(writer.update(samples.data(), nullptr), "");
    ASSERT_EQ(writer.terminate(), "");
  }
  // Code 5: signed 16 bits.
  ReaderRun pictures(path, AudioInfo{}, videoRecord(4, 2, MM_DTYPE_DOUBLE, 1, 1, 10.0),
                     {0, false, 1, 0, mmScaledDoubleCode(1, 1, 16)});
  ASSERT_EQ(pictures.error(), "");
  std::vector<double> picture(4 * 2 * 3);
  ASSERT_EQ(pictures.step(nullptr, nullptr, picture.data()), "");
  std::vector<uint8_t> bytes = pictureBuffer(4, 2, 3, MM_DTYPE_UINT8, 0, false);
  for (size_t i = 0; i < picture.size(); ++i) EXPECT_EQ(picture[i], bytes[i] * 257.0 - 32768);
  // Code 1: unsigned 8 bits.
  ReaderRun run(sound, audioRecord(8000, 1, 16, false, 4, MM_DTYPE_DOUBLE), VideoInfo{},
                {0, false, 1, mmScaledDoubleCode(1, 0, 8), 0});
  ASSERT_EQ(run.error(), "");
  std::vector<double> out(4);
  ASSERT_EQ(run.step(nullptr, out.data(), nullptr), "");
  EXPECT_EQ(out, (std::vector<double>{0, 128, 128, 255}));
}

TEST(AvreadlibRoundTrip, SoundOfAnotherRateIsResampledWithAWarning) {
  ScratchFolder folder;
  std::string path = folder.file("sound.wav");
  {
    Records records;
    records.withAudio(8000, 2, 800, MM_DTYPE_DOUBLE, 32, true);
    LibraryWriter writer(writerLibrary(), path, MM_FILE_WAV, records);
    ASSERT_EQ(writer.start(), "");
    std::vector<double> samples(1600, 0.25);
    ASSERT_EQ(writer.update(samples.data(), nullptr), "");
    ASSERT_EQ(writer.terminate(), "");
  }
  ReaderRun run(path, audioRecord(16000, 1, 32, true, 400, MM_DTYPE_DOUBLE), VideoInfo{});
  ASSERT_EQ(run.error(), "");
  EXPECT_EQ(run.warning(), "The audio of '" + path +
                               "' (8000 Hz, 2 channels) is converted to 16000 Hz, 1 channels");
  // 0.1 s of sound in steps of 25 ms: four steps, the end of file on the last.
  std::string flags;
  for (int k = 0; k < 5; ++k) {
    std::vector<double> out(400);
    uint8_t endOfFile = 7;
    ASSERT_EQ(run.step(&endOfFile, out.data(), nullptr), "");
    flags += static_cast<char>('0' + endOfFile);
    // libswresample mixes stereo down with each channel at -3 dB.
    if (k == 1) {
      EXPECT_NEAR(out[200], 2 * 0.25 * M_SQRT1_2, 0.01);
    }
  }
  EXPECT_EQ(flags, "00010");
}

// Files other programs make: a short clip in every container the ffmpeg tool writes with a video
// codec it is usually found with (B-frames, edit lists, stamps that start late, rates in
// milliseconds or in 90 kHz), each played one step a frame: every frame the tool decodes is shown
// once, in order, on its own step, with the end of file on the last.
TEST(AvreadlibFfmpegFiles, EveryVideoContainerTheToolWritesPlaysEveryFrameOnceInOrder) {
  quarix::testing::MediaFolder folder;
  const int width = 64, height = 48;
  const struct {
    const char* name;
    const char* codec;
  } clips[] = {
      {"h264.mp4", "-c:v libx264 -bf 2"},
      {"hevc.mp4", "-c:v libx265 -tag:v hvc1"},
      {"h264.mov", "-c:v libx264 -bf 2"},
      {"prores.mov", "-c:v prores"},
      {"mjpeg.mov", "-c:v mjpeg -q:v 2"},
      {"h264.mkv", "-c:v libx264 -bf 2"},
      {"vp9.mkv", "-c:v libvpx-vp9 -crf 10"},
      {"mpeg4.avi", "-c:v mpeg4 -q:v 2 -bf 2"},
      {"mjpeg.avi", "-c:v mjpeg -q:v 2"},
      {"h264.ts", "-c:v libx264 -bf 2"},
      {"mpeg2.ts", "-c:v mpeg2video -q:v 2"},
      {"mpeg2.mpg", "-c:v mpeg2video -q:v 2 -bf 2"},
      {"mpeg1.mpg", "-c:v mpeg1video -q:v 2"},
      {"theora.ogv", "-c:v libtheora -q:v 8"},
      {"ffv1.nut", "-c:v ffv1"},
      {"mpeg4.3gp", "-c:v mpeg4 -q:v 2"},
      {"wmv2.wmv", "-c:v wmv2 -q:v 2"},
      {"vp8.ivf", "-c:v libvpx -crf 4 -b:v 2M"},
      {"y4m.y4m", "-pix_fmt yuv420p"},
      {"mpeg2.mxf", "-c:v mpeg2video -q:v 2"},
      {"h263.3g2", "-c:v h263 -q:v 2 -s 128x96"},
      {"huffyuv.mkv", "-c:v huffyuv"},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    const bool h263 = std::string(clip.name).starts_with("h263");
    const int w = h263 ? 128 : width, h = h263 ? 96 : height;
    const auto file = folder.make(
        clip.name, "-f lavfi -i \"nullsrc=s=" + std::to_string(w) + "x" + std::to_string(h) +
                       ":r=25,geq=lum='mod(N*53+X*4\\,256)':cb='mod(N*29+Y*3\\,256)'"
                       ":cr=128\" -frames:v 30 " +
                       clip.codec);
    const std::vector<std::string> decoded =
        quarix::testing::decodedRgbFrames(folder, "clip.rgb", file, w, h);
    ASSERT_EQ(decoded.size(), 30u);
    expectEveryFrameOnItsStep(file.string(), probedRate(25), w, h, decoded);
  }
}

// Sound in every container the ffmpeg tool writes with a codec it is usually found with (encoder
// delay and padding, planar and packed samples, frames of every length): the reader gives every
// sample the tool's own decoding gives, in order, then silence.
TEST(AvreadlibFfmpegFiles, EveryAudioContainerTheToolWritesGivesTheToolsSamples) {
  quarix::testing::MediaFolder folder;
  const struct {
    const char* name;
    const char* codec;
    int rate;
  } clips[] = {
      {"pcm.wav", "-c:a pcm_s16le", 44100},
      {"pcm.w64", "-c:a pcm_s24le", 44100},
      {"pcm.aiff", "-c:a pcm_s16be", 44100},
      {"pcm.au", "-c:a pcm_s16be", 44100},
      {"pcm.caf", "-c:a pcm_s16le", 44100},
      {"flac.flac", "-c:a flac", 44100},
      {"flac.mka", "-c:a flac", 44100},
      {"alac.m4a", "-c:a alac", 44100},
      {"aac.m4a", "-c:a aac -b:a 128k", 44100},
      {"aac.adts", "-c:a aac -f adts", 44100},
      {"mp3.mp3", "-c:a libmp3lame -q:a 2", 44100},
      {"mp2.mp2", "-c:a mp2", 44100},
      {"vorbis.ogg", "-c:a libvorbis", 44100},
      {"opus.opus", "-c:a libopus", 48000},
      {"ac3.ac3", "-c:a ac3", 48000},
      {"wma.wma", "-c:a wmav2", 44100},
      {"aac.mp4", "-c:a aac", 48000},
      {"ac3.mkv", "-c:a ac3", 48000},
      {"mp2.ts", "-c:a mp2", 48000},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    const auto file = folder.make(
        clip.name, "-f lavfi -i \"sine=frequency=440:sample_rate=" + std::to_string(clip.rate) +
                       ":duration=0.7\" " + clip.codec);
    const std::vector<float> decoded = decodedSamples(folder, file);
    ASSERT_GT(decoded.size(), clip.rate / 2u);
    const int frameLength = clip.rate / 50;
    ReaderRun run(file.string(), audioRecord(clip.rate, 1, 32, true, frameLength, MM_DTYPE_SINGLE),
                  VideoInfo{});
    ASSERT_EQ(run.error(), "");
    const SoundPlay play = playSound(run, frameLength, 100);
    EXPECT_EQ(play.error, "");
    EXPECT_EQ(play.steps, static_cast<int>((decoded.size() + frameLength - 1) / frameLength));
    expectSamplesThenSilence(play.samples, decoded);
  }
}

// Pictures and sound together, as the ffmpeg tool writes them in the containers that carry both,
// each stream starting when its stamps say (an encoder's delay, an offset the maker chose): step k
// stands for k steps after the earlier start; it shows the picture a player shows then (the first
// one until its time) and carries the sound of that time, silence before the sound starts, every
// sample the tool decodes in order; the end of file comes once, with the last of both.
TEST(AvreadlibFfmpegFiles, PicturesAndSoundKeepTheirTimesInEveryContainer) {
  quarix::testing::MediaFolder folder;
  const int width = 64, height = 48, frames = 25, rate = 48000, frameLength = rate / 25;
  const double step = 1.0 / 25;
  const struct {
    const char* name;
    const char* codecs;
    const char* pictureOffset;
    const char* soundOffset;
  } clips[] = {
      {"av.mp4", "-c:v libx264 -bf 2 -c:a aac", "0", "0"},
      {"av.mov", "-c:v libx264 -c:a pcm_s16le", "0", "0"},
      {"av.mkv", "-c:v libx264 -bf 2 -c:a flac", "0", "0"},
      {"av.webm", "-c:v libvpx -crf 4 -b:v 2M -c:a libopus", "0", "0"},
      {"av.avi", "-c:v mpeg4 -q:v 2 -c:a pcm_s16le", "0", "0"},
      {"av.ts", "-c:v mpeg2video -q:v 2 -c:a mp2", "0", "0"},
      {"av.flv", "-c:v flv -q:v 2 -c:a libmp3lame", "0", "0"},
      {"av.ogv", "-c:v libtheora -q:v 8 -c:a libvorbis", "0", "0"},
      {"av.wmv", "-c:v wmv2 -q:v 2 -c:a wmav2", "0", "0"},
      {"av.nut", "-c:v ffv1 -c:a pcm_s16le", "0", "0"},
      {"late_sound.mp4", "-c:v libx264 -c:a aac", "0", "0.5"},
      {"late_sound.mkv", "-c:v libx264 -c:a pcm_s16le", "0", "0.3"},
      {"late_pictures.mkv", "-c:v libx264 -c:a flac", "0.2", "0"},
      {"late_pictures.ts", "-c:v libx264 -c:a mp2", "0.3", "0"},
      // Pictures at uneven times (a variable rate, as phones record).
      {"uneven.mkv",
       "-vf \"settb=1/1000,setpts=PTS+0.013*mod(N\\,4)/TB\" -fps_mode passthrough -c:v libx264 "
       "-c:a flac",
       "0", "0"},
      {"uneven.mp4",
       "-vf \"settb=1/1000,setpts=PTS+0.013*mod(N\\,4)/TB\" -fps_mode passthrough -c:v libx264 "
       "-c:a aac",
       "0", "0"},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    const auto file = folder.make(
        clip.name,
        std::string("-itsoffset ") + clip.pictureOffset +
            " -f lavfi -i \"nullsrc=s=64x48:r=25:d=1,geq=lum='mod(N*53+X*4\\,256)':cb=128:cr=128\""
            " -itsoffset " +
            clip.soundOffset + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 " +
            clip.codecs);
    const std::vector<std::string> decoded =
        quarix::testing::decodedRgbFrames(folder, "clip.rgb", file, width, height);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
    const std::vector<double> pictureTimes = quarix::testing::frameTimes(file, "v");
    const std::vector<double> soundTimes = quarix::testing::frameTimes(file, "a");
    ASSERT_EQ(pictureTimes.size(), static_cast<size_t>(frames));
    ASSERT_FALSE(soundTimes.empty());
    const double start = std::min(pictureTimes[0], soundTimes[0]);
    // The sound a player gives from the start: silence, then every sample the tool decodes.
    std::vector<float> sound(std::lround((soundTimes[0] - start) * rate), 0.0f);
    const std::vector<float> samples = decodedSamples(folder, file);
    sound.insert(sound.end(), samples.begin(), samples.end());

    ReaderRun run(file.string(), audioRecord(rate, 1, 32, true, frameLength, MM_DTYPE_SINGLE),
                  videoRecord(width, height, MM_DTYPE_UINT8, 1, 1, probedRate(25)));
    ASSERT_EQ(run.error(), "");
    std::vector<float> heard;
    std::string flags, off;
    int shown = 0;  // the picture of the step
    for (int k = 0; flags.find('1') == std::string::npos && k < 3 * frames; ++k) {
      std::vector<float> audio(frameLength, -2.0f);
      std::vector<uint8_t> out(width * height * 3);
      uint8_t endOfFile = 7;
      ASSERT_EQ(run.step(&endOfFile, audio.data(), out.data()), "") << "step " << k;
      flags += static_cast<char>('0' + endOfFile);
      heard.insert(heard.end(), audio.begin(), audio.end());
      while (shown + 1 < frames && pictureTimes[shown + 1] - start - 1e-3 <= k * step) ++shown;
      const std::vector<uint8_t> rgb = rgb24(out.data(), width, height);
      const double psnr = avwrite::testing::psnr(
          rgb, std::vector<uint8_t>(decoded[shown].begin(), decoded[shown].end()));
      if (psnr < 30) off += "step " + std::to_string(k) + " (" + std::to_string(psnr) + " dB); ";
    }
    EXPECT_EQ(off, "");
    EXPECT_EQ(shown, frames - 1) << "the last picture is shown by the end of file";
    EXPECT_EQ(flags.back(), '1') << flags;
    // Sound decoded past the length the file states (an encoder's padding) may be left out.
    EXPECT_GE(heard.size() + 2048, sound.size());
    size_t differ = 0;
    for (size_t i = 0; i < std::min(heard.size(), sound.size()); ++i)
      differ += heard[i] != sound[i];
    EXPECT_EQ(differ, 0u) << "of " << sound.size() << " samples";
    // After the last play the sound is silent.
    std::vector<float> after(frameLength, -2.0f);
    std::vector<uint8_t> picture(width * height * 3);
    ASSERT_EQ(run.step(nullptr, after.data(), picture.data()), "");
    EXPECT_EQ(after, std::vector<float>(frameLength, 0.0f));
  }
}

}  // namespace
}  // namespace avread::testing
