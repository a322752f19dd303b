#include "quarix/mediainfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "avi/riff_builder.h"
#include "media_files.h"
#include "mmrecords.h"
#include "quarix/host.h"
#include "quarix/testing.h"
#include "test_media.h"
#include "writer_library.h"

namespace {

using quarix::testing::MediaFolder;
using quarix::testing::outcome;
using quarix::testing::probeStream;
using quarix::testing::text;
using quarix::testing::textOf;
using quarix::testing::values;

// Why the media reader block would refuse the structure as its file-information parameter, or
// empty when it takes it: the flags must be logical, and the fields of each stream present
// usable numbers and a four-character code it knows.
std::string readerRefusal(const vqArray* info) {
  if (info == nullptr || !vqIsStruct(info) || vqGetNumberOfElements(info) < 1) return "no struct";
  auto field = [&](const char* name) { return vqGetField(info, std::size_t{0}, name); };
  auto isFlag = [&](const char* name) { return field(name) && vqIsLogical(field(name)); };
  auto isCount = [&](const char* name) {
    const vqArray* value = field(name);
    return value && vqGetClassID(value) == vqDOUBLE_CLASS && vqGetScalar(value) > 0 &&
           std::floor(vqGetScalar(value)) == vqGetScalar(value);
  };
  auto isRate = [&](const char* name) {
    const vqArray* value = field(name);
    return value && vqGetClassID(value) == vqDOUBLE_CLASS && std::isfinite(vqGetScalar(value));
  };
  if (!isFlag("hasAudio") || !isFlag("hasVideo") || !isFlag("useMediaReader")) return "flags";
  if (vqIsLogicalScalarTrue(field("hasAudio"))) {
    if (!isRate("audioSampleRate") || !isCount("audioNumBits") || !isCount("audioNumChannels") ||
        !isFlag("audioIsFloat")) {
      return "audio fields";
    }
  }
  if (vqIsLogicalScalarTrue(field("hasVideo"))) {
    if (!isRate("videoFramesPerSecond") || !isRate("videoFPSComputed") ||
        !isCount("videoWidthInPixels") || !isCount("videoHeightInPixels")) {
      return "video fields";
    }
    const vqArray* format = field("videoFormat");
    if (!format || !vqIsChar(format)) return "no videoFormat";
    const std::string code = textOf(format);
    if (code != "RGB " && code != "YUY2") return "videoFormat '" + code + "'";
  }
  return "";
}

class MediaInfoTest : public ::testing::Test {
 protected:
  MediaInfoTest() { quarix::media::registerMediainfo(host_); }

  quarix::CallResult mediainfo(const std::string& name) {
    return host_.call("mediainfo", values(text(name)));
  }
  static const vqArray* field(const quarix::CallResult& result, const char* name) {
    return vqGetField(result.outputs[0].get(), std::size_t{0}, name);
  }
  static double number(const quarix::CallResult& result, const char* name) {
    return vqGetScalar(field(result, name));
  }
  static bool flag(const quarix::CallResult& result, const char* name) {
    return vqIsLogicalScalarTrue(field(result, name));
  }

  static MediaFolder folder_;
  quarix::Host host_;
};
MediaFolder MediaInfoTest::folder_;

TEST_F(MediaInfoTest, EveryFileGivesAStructureTheReaderTakes) {
  const std::string picture = "-f lavfi -i testsrc=size=64x48:rate=25 ";
  const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=22050 ";
  const struct {
    const char* name;
    std::string arguments;
    const char* videoFormat;
    bool readDirectly;  // an AVI file with all streams uncompressed
  } files[] = {
      {"raw.avi", picture + tone + "-t 0.2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_u8", "RGB ", true},
      {"raw16.avi", picture + tone + "-t 0.2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le", "RGB ",
       true},
      {"float.avi", tone + "-t 0.2 -c:a pcm_f32le", "    ", true},
      {"mjpeg.avi", picture + tone + "-t 0.4 -c:v mjpeg -c:a pcm_s16le", "RGB ", false},
      {"yuy2.avi", picture + "-t 0.2 -c:v rawvideo -pix_fmt yuyv422", "YUY2", false},
      {"rgb32.mov", picture + "-t 0.2 -c:v qtrle -pix_fmt argb", "RGB ", false},
      {"clip.wav", tone + "-t 0.2 -c:a pcm_s16le", "", false},
      {"clip.wmv", picture + tone + "-t 0.4 -c:v wmv2 -c:a wmav2", "RGB ", false},
      {"clip.wma", tone + "-t 0.4 -c:a wmav2", "", false},
      {"clip.flac", tone + "-t 0.2 -c:a flac", "", false},
      {"clip.ogg", tone + "-t 0.2 -c:a flac", "", false},
      {"clip.mp4", picture + tone + "-t 0.4 -c:v mpeg4 -c:a aac", "RGB ", false},
      {"clip.mj2", picture + "-t 0.2 -c:v jpeg2000 -f mov", "RGB ", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const auto path = folder_.make(file.name, file.arguments);
    const auto result = mediainfo(path.string());
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(readerRefusal(result.outputs[0].get()), "");
    const auto video = probeStream(path, "v:0");
    const auto audio = probeStream(path, "a:0");
    EXPECT_EQ(flag(result, "hasVideo"), !video.empty());
    EXPECT_EQ(flag(result, "hasAudio"), !audio.empty());
    EXPECT_EQ(flag(result, "useMediaReader"), !file.readDirectly);
    if (!video.empty()) {
      EXPECT_EQ(textOf(field(result, "videoFormat")), file.videoFormat);
      EXPECT_DOUBLE_EQ(number(result, "videoFramesPerSecond"), 25);
      EXPECT_EQ(number(result, "videoWidthInPixels"), 64);
      EXPECT_EQ(number(result, "videoHeightInPixels"), 48);
    }
    if (!audio.empty()) {
      EXPECT_EQ(number(result, "audioSampleRate"), 22050);
      EXPECT_EQ(number(result, "audioNumChannels"), 1);
      EXPECT_EQ(flag(result, "audioIsFloat"), audio.at("sample_fmt").starts_with("flt"));
    }
  }
}

TEST_F(MediaInfoTest, UncompressedAviKeepsItsOwnSampleDepth) {
  const auto path =
      folder_.make("s24.avi", "-f lavfi -i sine=sample_rate=8000 -t 0.2 -c:a pcm_s24le");
  const auto result = mediainfo(path.string());
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_EQ(number(result, "audioNumBits"), 24);  // the file's depth, not the decoded 32
  EXPECT_FALSE(flag(result, "audioIsFloat"));
  EXPECT_FALSE(flag(result, "useMediaReader"));
}

TEST_F(MediaInfoTest, RefusalsSayWhatIsWrong) {
  const struct {
    std::vector<quarix::Value> (*inputs)(const MediaFolder&);
    std::string expected;
  } cases[] = {
      {[](const MediaFolder& f) { return values(text((f.path() / "missing.mp4").string())); },
       "Quarix:mediainfo:cannotRead: The media file '" + (folder_.path() / "missing.mp4").string() +
           "' cannot be read: No such file or directory."},
      {[](const MediaFolder& f) { return values(text(f.path().string())); },
       "Quarix:mediainfo:cannotRead: The media file '" + folder_.path().string() +
           "' cannot be read: it is a folder."},
      {[](const MediaFolder&) { return values(quarix::testing::scalar(1)); },
       "Quarix:mediainfo:notAFileName: mediainfo needs the name of a media file, as text."},
      {[](const MediaFolder&) { return values(text("")); },
       "Quarix:mediainfo:notAFileName: mediainfo needs the name of a media file, as text."},
      {[](const MediaFolder& f) { return values(text(f.write("notes.txt", "no media").string())); },
       "dspshared:graphprobe:unhandledCase: The media file could not be examined: Unsupported "
       "file format"},
      // A FIFO is refused at once rather than waited on.
      {[](const MediaFolder& f) {
         const auto fifo = f.path() / "fifo.mp4";
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         return values(text(fifo.string()));
       },
       "Quarix:mediainfo:cannotRead: The media file '" + (folder_.path() / "fifo.mp4").string() +
           "' cannot be read: not a regular file."},
      {[](const MediaFolder&) { return values(text("/dev/zero")); },
       "Quarix:mediainfo:cannotRead: The media file '/dev/zero' cannot be read: not a regular "
       "file."},
      // The narrow name would end at the NUL and name the readable tone.wav.
      {[](const MediaFolder& f) {
         const std::u16string name =
             f.make("nul.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.1").u16string() + u'\0' +
             u".mp4";
         std::vector<quarix::Value> inputs;
         inputs.emplace_back(vqCreateStringFromUtf16(name.data(), name.size()));
         return inputs;
       },
       "Quarix:mediainfo:notAFileName: A media file name cannot hold a NUL character."},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.expected);
    EXPECT_EQ(outcome(host_.call("mediainfo", refused.inputs(folder_))), refused.expected);
  }
  EXPECT_EQ(outcome(host_.call("mediainfo", values())).substr(0, 33),
            "Quarix:extension:notEnoughInputs:");
}

// The probe is chosen by what the file holds, not by its name.
TEST_F(MediaInfoTest, TheProbeFollowsTheContentNotTheExtension) {
  const struct {
    const char* name;
    const char* arguments;
    bool useMediaReader;  // false: read as the AVI it is
  } cases[] = {
      {"wave.avi", "-f lavfi -i sine=sample_rate=8000 -t 0.1 -f wav", true},
      {"film.dat",
       "-f lavfi -i testsrc=size=32x24:rate=5 -t 0.4 -c:v rawvideo -pix_fmt bgr24 -f avi", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = mediainfo(folder_.make(c.name, c.arguments).string());
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(flag(result, "useMediaReader"), c.useMediaReader);
    EXPECT_EQ(readerRefusal(result.outputs[0].get()), "");
  }
}

// Headers that declare pictures no file of their size can hold are refused before a reader
// reserves room for them; a picture of 2^31 samples once overflowed the reader block's count.
TEST_F(MediaInfoTest, PicturesLargerThanTheFileCanHoldAreRefused) {
  using namespace avi::testing;
  const auto uncompressed = [](std::int32_t width, std::int32_t height, std::size_t bytes) {
    std::string avi =
        riffAvi({list("hdrl", {mainHeader(),
                               list("strl", {streamHeader("vids", 1, 25),
                                             bitmapInfo(width, height, std::string(4, '\0'))})}),
                 list("movi", {chunk("00db", std::string(100, '\0'))})});
    return avi + std::string(bytes - avi.size(), '\0');
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string error;  // "" accepted
  } cases[] = {
      {"2^31 samples.avi", uncompressed(32768, 21846, 29 * 1024),
       "Quarix:mediainfo:pictureTooLarge: The media file '" +
           (folder_.path() / "2^31 samples.avi").string() +
           "' declares pictures of 32768 x 21846 pixels, more than its 29696 bytes can hold."},
      {"30000 x 20000.avi", uncompressed(30000, 20000, 24000),
       "Quarix:mediainfo:pictureTooLarge: The media file '" +
           (folder_.path() / "30000 x 20000.avi").string() +
           "' declares pictures of 30000 x 20000 pixels, more than its 24000 bytes can hold."},
      // 8 pixels a byte at 1 bit a pixel: the most an uncompressed file holds.
      {"1 bit a pixel.avi", uncompressed(8 * 64, 24000 / 64, 24000), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder_.write(c.name, c.bytes);
    const auto result = mediainfo(path.string());
    EXPECT_EQ(result.ok() ? "" : outcome(result), c.error);
  }
  // A blank picture of H.264 holds about 3000 bytes of picture a file byte: still described.
  const auto blank =
      folder_.make("blank.mp4", "-f lavfi -i color=black:size=1920x1080 -frames:v 1 -c:v libx264");
  const auto result = mediainfo(blank.string());
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_EQ(number(result, "videoWidthInPixels"), 1920);
}

TEST_F(MediaInfoTest, CallableThroughVokCallQuarix) {
  const auto path = folder_.make("tone.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.1");
  host_.registerFunction("relay", [](int, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
    vqArray* inputs[] = {const_cast<vqArray*>(prhs[0])};
    vokCallQuarix(1, plhs, nrhs, inputs, "mediainfo");
  });
  const auto result = host_.call("relay", values(text(path.string())));
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_EQ(number(result, "audioSampleRate"), 8000);
}

// The choice between the two probes, with an aviprobe of the test's own that answers as the
// module does for the given compression flags.
TEST_F(MediaInfoTest, CompressedAviStreamsGoToTheMediaReader) {
  const auto path =
      folder_.make("float_tone.avi", "-f lavfi -i sine=sample_rate=8000 -t 0.2 -c:a pcm_f32le");
  const struct {
    bool audioCompressed;
    bool useMediaReader;
    double numBits;  // the double answers 24; graphprobe decodes to 32-bit floats
  } cases[] = {{false, false, 24}, {true, true, 32}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.audioCompressed);
    host_.registerFunction("aviprobe", [&row](int, vqArray* plhs[], int, const vqArray*[]) {
      const double numbers[] = {8000, 24, 1, -1, -1, -1};
      plhs[0] = vqCreateLogicalScalar(true);
      plhs[1] = vqCreateLogicalScalar(false);
      for (int i = 0; i < 6; ++i) plhs[2 + i] = vqCreateDoubleScalar(numbers[i]);
      plhs[8] = vqCreateLogicalScalar(row.audioCompressed);
      plhs[9] = vqCreateLogicalScalar(false);
      plhs[10] = vqCreateString("    ");
    });
    const auto result = mediainfo(path.string());
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(flag(result, "useMediaReader"), row.useMediaReader);
    EXPECT_EQ(number(result, "audioNumBits"), row.numBits);
    EXPECT_TRUE(flag(result, "audioIsFloat"));  // told apart by the decoded type either way
    EXPECT_EQ(readerRefusal(result.outputs[0].get()), "");
  }
}

// Files the media writer library itself writes, of each of its file types, with its default
// compressors: the reader must be able to take their description.
TEST_F(MediaInfoTest, FilesTheWriterWritesAreDescribedForTheReader) {
  using avwrite::testing::LibraryWriter;
  using avwrite::testing::Records;
  const struct {
    int fileType;
    const char* name;
    bool video;
    bool audio;
  } files[] = {
      {MM_FILE_AVI, "written.avi", true, true},    {MM_FILE_WAV, "written.wav", false, true},
      {MM_FILE_WMV, "written.wmv", true, true},    {MM_FILE_WMA, "written.wma", false, true},
      {MM_FILE_FLAC, "written.flac", false, true}, {MM_FILE_OGG, "written.ogg", false, true},
      {MM_FILE_MPEG4, "written.mp4", true, true},  {MM_FILE_MJ2000, "written.mj2", true, false},
  };
  avwrite::testing::WriterLibrary library;
  const int width = 32, height = 24, frameLength = 800;
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = (folder_.path() / file.name).string();
    Records records;
    if (file.video) records.withVideo(width, height, MM_DTYPE_UINT8, 10.0);
    if (file.audio) records.withAudio(8000, 1, frameLength, MM_DTYPE_DOUBLE, 16, false);
    {
      LibraryWriter writer(library, path, file.fileType, records);
      ASSERT_EQ(writer.error(), "");
      ASSERT_EQ(writer.start(), "");
      const std::vector<std::uint8_t> picture =
          avwrite::testing::pictureBuffer(width, height, 3, MM_DTYPE_UINT8, 0, true);
      const std::vector<double> sound(frameLength, 0.25);
      for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(writer.update(file.audio ? sound.data() : nullptr,
                                file.video ? picture.data() : nullptr),
                  "");
      }
      ASSERT_EQ(writer.terminate(), "");
    }
    const auto result = mediainfo(path);
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(readerRefusal(result.outputs[0].get()), "");
    EXPECT_EQ(flag(result, "hasVideo"), file.video);
    EXPECT_EQ(flag(result, "hasAudio"), file.audio);
    if (file.video) {
      EXPECT_EQ(number(result, "videoWidthInPixels"), width);
    }
    if (file.audio) {
      EXPECT_EQ(number(result, "audioSampleRate"), 8000);
    }
  }
}

}  // namespace
