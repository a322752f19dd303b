#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "filtergraph/codec_chooser.h"
#include "graph_file_info.h"
#include "graphprobe_gateway.h"
#include "media_files.h"
#include "quarix/host.h"
#include "quarix/testing.h"

namespace {

using quarix::testing::MediaFolder;
using quarix::testing::outcome;
using quarix::testing::probeStream;
using quarix::testing::text;
using quarix::testing::textOf;
using quarix::testing::values;

// Counts the references handed out with media types, so that a test sees every one given back.
struct CountedUnknown : IUnknown {
  int references = 0;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
};

// A sink that hands out the media types a test gives it, and records how it was used.
class ScriptedSink : public IQuarixDataSink {
 public:
  struct Script {
    std::optional<GUID> videoFormat;  // the video type's format type, when there is video
    GUID videoSubtype = MEDIASUBTYPE_RGB24;
    REFERENCE_TIME timePerFrame = 400000;
    std::optional<GUID> audioFormat{};
    WORD audioTag = WAVE_FORMAT_PCM;
    CountedUnknown* unknown = nullptr;
    int mode = 0;  // what setMode was given
    std::string opened{};
  };
  explicit ScriptedSink(Script& script) : script_(script) {}
  bool setMode(int mode) override {
    script_.mode = mode;
    return true;
  }
  bool open(const char* fileName) override {
    script_.opened = fileName;
    return true;
  }
  const char* errorText() const override { return ""; }
  bool getVideoMediaType(AM_MEDIA_TYPE* type) override {
    if (!script_.videoFormat) return false;
    VIDEOINFOHEADER2 info{};  // large enough for either header
    info.AvgTimePerFrame = script_.timePerFrame;
    BITMAPINFOHEADER picture{};
    picture.biWidth = 320;
    picture.biHeight = 240;
    const std::size_t at = *script_.videoFormat == FORMAT_VideoInfo2
                               ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                               : offsetof(VIDEOINFOHEADER, bmiHeader);
    std::memcpy(reinterpret_cast<BYTE*>(&info) + at, &picture, sizeof picture);
    fill(*type, MEDIATYPE_Video, script_.videoSubtype, *script_.videoFormat, &info, sizeof info);
    return true;
  }
  bool getAudioMediaType(AM_MEDIA_TYPE* type) override {
    if (!script_.audioFormat) return false;
    WAVEFORMATEX wave{script_.audioTag, 2, 44100, 44100 * 8, 8, 32, 0};
    fill(*type, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, *script_.audioFormat, &wave, sizeof wave);
    return true;
  }

 private:
  void fill(AM_MEDIA_TYPE& type, const GUID& major, const GUID& subtype, const GUID& format,
            const void* block, ULONG bytes) {
    type = {};
    type.majortype = major;
    type.subtype = subtype;
    type.formattype = format;
    type.cbFormat = bytes;
    type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
    std::memcpy(type.pbFormat, block, bytes);
    if (script_.unknown != nullptr) {
      script_.unknown->AddRef();
      type.pUnk = script_.unknown;
    }
  }
  Script& script_;
};

class GraphProbeTest : public ::testing::Test {
 protected:
  // graphprobe over a scripted sink, as a host function.
  void useScript(ScriptedSink::Script& script) {
    host_.registerFunction("scripted_graphprobe", [&script](int nlhs, vqArray* plhs[], int nrhs,
                                                            const vqArray* prhs[]) {
      graphprobe::runGraphProbe(nlhs, plhs, nrhs, prhs, [&script](MMAudioQueue&, MMVideoQueue&) {
        return std::make_unique<ScriptedSink>(script);
      });
    });
  }

  static MediaFolder folder_;
  quarix::Host host_;
};
MediaFolder GraphProbeTest::folder_;

std::vector<std::string> cellTexts(const vqArray* cell) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < vqGetNumberOfElements(cell); ++i) {
    texts.push_back(textOf(vqGetCell(cell, i)));
  }
  return texts;
}

TEST_F(GraphProbeTest, KeywordsListTheChoosersCompressors) {
  DSPMMCodecChooser* chooser = DSPMMCodecChooser::GetInstance();
  std::vector<std::string> audio, video;
  for (int i = 0; i < chooser->GetNumAudioCompressors(); ++i) {
    audio.emplace_back(chooser->GetAudioCompressorName(i));
  }
  for (int i = 0; i < chooser->GetNumVideoCompressors(); ++i) {
    video.emplace_back(chooser->GetVideoCompressorName(i));
  }
  chooser->Release();
  const struct {
    const char* input;
    const std::vector<std::string>& expected;
  } cases[] = {
      {"QX_AUDIO_COMPRESSORS", audio},
      {"QX_AUDIO_COMPRESSORS_EXTRA", audio},
      {"QX_VIDEO_COMPRESSORS", video},
      {"QX_VIDEO_COMPRESSORSQX_AUDIO", video},
  };
  for (const auto& keyword : cases) {
    SCOPED_TRACE(keyword.input);
    auto result = host_.call("graphprobe", values(text(keyword.input)));
    ASSERT_TRUE(result.ok()) << outcome(result);
    const vqArray* list = result.outputs[0].get();
    ASSERT_TRUE(vqIsCell(list));
    EXPECT_EQ(vqGetN(list), 1u);  // one dimension: a column
    EXPECT_EQ(cellTexts(list), keyword.expected);
  }
}

TEST_F(GraphProbeTest, OtherTextIsAFileName) {
  for (const char* name :
       {"qx_audio_compressors", "QX_AUDIO_COMPRESSOR", " QX_VIDEO_COMPRESSORS"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(host_.call("graphprobe", values(text(name)))),
              "dspshared:graphprobe:unhandledCase: The media file could not be examined: the "
              "file '" +
                  std::string(name) +
                  "' does not exist or cannot be read (No such file or directory)");
  }
}

// Names that are no readable local regular file say so; none waits, and none is read as a URL.
TEST_F(GraphProbeTest, NamesOfNoReadableFileSaySo) {
  const std::string prefix =
      "dspshared:graphprobe:unhandledCase: The media file could not be examined: ";
  const auto tone = folder_.make("tone.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.1");
  const auto fifo = folder_.path() / "fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::u16string withNul = tone.u16string() + u'\0' + u".txt";
  const struct {
    const char* name;
    quarix::Value input;
    std::string says;
  } cases[] = {
      {"missing", text((folder_.path() / "missing.wav").string()),
       "the file '" + (folder_.path() / "missing.wav").string() +
           "' does not exist or cannot be read (No such file or directory)"},
      {"FIFO", text(fifo.string()),
       "the file '" + fifo.string() + "' does not exist or cannot be read (not a regular file)"},
      {"folder", text(folder_.path().string()),
       "the file '" + folder_.path().string() +
           "' does not exist or cannot be read (not a regular file)"},
      {"URL", text("http://127.0.0.1:9/clip.mp4"),
       "the file 'http://127.0.0.1:9/clip.mp4' does not exist or cannot be read (No such file or "
       "directory)"},
      {"NUL inside", quarix::Value(vqCreateStringFromUtf16(withNul.data(), withNul.size())),
       "the file name holds a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<quarix::Value> inputs;
    inputs.push_back(c.input.clone());
    EXPECT_EQ(outcome(host_.call("graphprobe", inputs)), prefix + c.says);
  }
}

TEST_F(GraphProbeTest, MissingOrNonTextInputIsAnInvalidFileName) {
  const std::string invalid =
      "dspshared:graphprobe:unhandledCase: The media file could not be examined: Invalid filename";
  EXPECT_EQ(outcome(host_.call("graphprobe", values())), invalid);
  EXPECT_EQ(outcome(host_.call("graphprobe", values(quarix::testing::scalar(3)))), invalid);
}

TEST(SinkModeForName, QuickTimeOnlyForAMovExtension) {
  const struct {
    const char* name;
    int mode;
  } cases[] = {
      {"clip.MOV  ", kSinkModeQuickTime},
      {"clip.mov", kSinkModeQuickTime},
      {"a.b/clip.MoV\t ", kSinkModeQuickTime},
      {"clip.avi", kSinkModeAutomatic},
      {"noextension", kSinkModeAutomatic},
      {"clip.mov.avi", kSinkModeAutomatic},
      {"clip.movie", kSinkModeAutomatic},
      {"clip.", kSinkModeAutomatic},
      {"   ", kSinkModeAutomatic},
      {"", kSinkModeAutomatic},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("'") + row.name + "'");
    EXPECT_EQ(graphprobe::sinkModeForName(row.name), row.mode);
  }
}

TEST_F(GraphProbeTest, ScriptedTypesBecomeTheOutputsAndAreAllGivenBack) {
  CountedUnknown unknown;
  const struct {
    const char* title;
    ScriptedSink::Script script;
    double frameRate;
    const char* fourcc;
    bool hasAudio;
    bool isFloat;
  } cases[] = {
      {"VIDEOINFOHEADER, RGB24",
       {FORMAT_VideoInfo, MEDIASUBTYPE_RGB24, 400000},
       25,
       "RGB ",
       false,
       false},
      {"VIDEOINFOHEADER2, YUY2, float audio",
       {FORMAT_VideoInfo2, MEDIASUBTYPE_YUY2, 400000, FORMAT_WaveFormatEx, WAVE_FORMAT_IEEE_FLOAT},
       25,
       "YUY2",
       true,
       true},
      {"RGB32 and no time per frame",
       {FORMAT_VideoInfo, MEDIASUBTYPE_RGB32, 0},
       0,
       "",
       false,
       false},
      {"audio not in WAVEFORMATEX form",
       {FORMAT_VideoInfo, MEDIASUBTYPE_RGB24, 333667, FORMAT_VideoInfo},
       1e7 / 333667,
       "RGB ",
       false,
       false},
  };
  for (auto row : cases) {
    SCOPED_TRACE(row.title);
    row.script.unknown = &unknown;
    useScript(row.script);
    auto result = host_.call("scripted_graphprobe", values(text("/media/clip.MOV  ")), 10);
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(row.script.mode, kSinkModeQuickTime);
    EXPECT_EQ(row.script.opened, "/media/clip.MOV  ");
    EXPECT_EQ(unknown.references, 0);
    EXPECT_EQ(vqIsLogicalScalarTrue(result.outputs[0].get()), row.hasAudio);
    EXPECT_TRUE(vqIsLogicalScalarTrue(result.outputs[1].get()));
    EXPECT_EQ(vqGetScalar(result.outputs[2].get()), row.hasAudio ? 44100 : 0);
    EXPECT_EQ(vqGetScalar(result.outputs[3].get()), row.hasAudio ? 32 : -1);
    EXPECT_EQ(vqGetScalar(result.outputs[4].get()), row.hasAudio ? 2 : -1);
    EXPECT_EQ(vqIsLogicalScalarTrue(result.outputs[5].get()), row.isFloat);
    EXPECT_DOUBLE_EQ(vqGetScalar(result.outputs[6].get()), row.frameRate);
    EXPECT_EQ(vqGetScalar(result.outputs[7].get()), 320);
    EXPECT_EQ(vqGetScalar(result.outputs[8].get()), 240);
    EXPECT_EQ(textOf(result.outputs[9].get()), row.fourcc);
  }
}

TEST_F(GraphProbeTest, UnknownVideoFormatRaisesEvenWithUsableAudio) {
  CountedUnknown unknown;
  const GUID otherFormat = fourccGuid(makeFourcc('M', 'P', 'G', '2'));
  ScriptedSink::Script script{otherFormat, MEDIASUBTYPE_RGB24, 400000, FORMAT_WaveFormatEx};
  script.unknown = &unknown;
  useScript(script);
  EXPECT_EQ(outcome(host_.call("scripted_graphprobe", values(text("clip.avi")), 10)),
            "dspshared:graphprobe:unknownMediaType: The video stream has a media format that "
            "cannot be described.");
  EXPECT_EQ(script.mode, kSinkModeAutomatic);
  EXPECT_EQ(unknown.references, 0);
  // The apartment was left: the thread may join the other kind now.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST_F(GraphProbeTest, NeitherStreamIsAnUnsupportedFormat) {
  ScriptedSink::Script script{std::nullopt, MEDIASUBTYPE_RGB24, 0, FORMAT_VideoInfo};
  useScript(script);
  EXPECT_EQ(outcome(host_.call("scripted_graphprobe", values(text("noextension")))),
            "dspshared:graphprobe:unhandledCase: The media file could not be examined: "
            "Unsupported file format");
  EXPECT_EQ(script.mode, kSinkModeAutomatic);
  const auto subtitles = folder_.write("words.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
  EXPECT_EQ(outcome(host_.call("graphprobe", values(text(subtitles.string())))),
            "dspshared:graphprobe:unhandledCase: The media file could not be examined: "
            "Unsupported file format");
}

TEST_F(GraphProbeTest, OneOutputAskedForIsTheOnlyOneMade) {
  ScriptedSink::Script script{FORMAT_VideoInfo};
  quarix::Value name(vqCreateString("clip.avi"));
  const vqArray* inputs[] = {name.get()};
  vqArray* outputs[10] = {};
  graphprobe::runGraphProbe(1, outputs, 1, inputs, [&script](MMAudioQueue&, MMVideoQueue&) {
    return std::make_unique<ScriptedSink>(script);
  });
  EXPECT_FALSE(vqIsLogicalScalarTrue(outputs[0]));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(outputs[i], nullptr) << i;
  vqDestroyArray(outputs[0]);
}

// Real files, among them one of every type the media writer writes, against ffprobe's view.
TEST_F(GraphProbeTest, RealFilesAgreeWithFfprobe) {
  const std::string picture = "-f lavfi -i testsrc=size=64x48:rate=25 ";
  const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=22050 ";
  const struct {
    const char* name;
    std::string arguments;
    const char* fourcc;
  } files[] = {
      {"clip.avi", picture + tone + "-t 0.4 -c:v mjpeg -c:a pcm_s16le", "RGB "},
      {"video_only.avi", picture + "-t 0.2 -c:v rawvideo -pix_fmt yuyv422", "YUY2"},
      {"rgb32.avi", picture + "-t 0.2 -c:v rawvideo -pix_fmt bgra", ""},
      {"clip.wav", tone + "-t 0.2 -c:a pcm_f32le", ""},
      {"clip.wmv", picture + tone + "-t 0.4 -c:v wmv2 -c:a wmav2", "RGB "},
      {"clip.wma", tone + "-t 0.4 -c:a wmav2", ""},
      {"clip.flac", tone + "-t 0.2 -c:a flac", ""},
      {"clip.ogg", tone + "-t 0.2 -c:a flac", ""},
      {"clip.mp4", picture + tone + "-t 0.4 -c:v mpeg4 -c:a aac", "RGB "},
      // Motion JPEG 2000 is of the QuickTime family; FFmpeg has no muxer of that name.
      {"clip.mj2", picture + "-t 0.2 -c:v jpeg2000 -f mov", "RGB "},
      {"clip.mov", picture + "-t 0.2 -c:v mjpeg", "RGB "},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const auto path = folder_.make(file.name, file.arguments);
    auto result = host_.call("graphprobe", values(text(path.string())), 10);
    ASSERT_TRUE(result.ok()) << outcome(result);
    const auto video = probeStream(path, "v:0");
    const auto audio = probeStream(path, "a:0");
    auto output = [&](int i) { return vqGetScalar(result.outputs[i].get()); };
    EXPECT_EQ(vqIsLogicalScalarTrue(result.outputs[0].get()), !audio.empty());
    EXPECT_EQ(vqIsLogicalScalarTrue(result.outputs[1].get()), !video.empty());
    if (!audio.empty()) {
      const std::string format = audio.at("sample_fmt");
      EXPECT_EQ(output(2), std::stod(audio.at("sample_rate")));
      EXPECT_EQ(output(3), format.starts_with("s16") ? 16 : 32) << format;
      EXPECT_EQ(output(4), std::stod(audio.at("channels")));
      EXPECT_EQ(vqIsLogicalScalarTrue(result.outputs[5].get()), format.starts_with("flt"));
    } else {
      EXPECT_EQ(output(2), 0);
      EXPECT_EQ(output(3), -1);
      EXPECT_EQ(output(4), -1);
    }
    if (!video.empty()) {
      EXPECT_DOUBLE_EQ(output(6), 25.0);
      EXPECT_EQ(output(7), std::stod(video.at("width")));
      EXPECT_EQ(output(8), std::stod(video.at("height")));
    } else {
      EXPECT_EQ(output(6), 0);
      EXPECT_EQ(output(7), -1);
    }
    EXPECT_EQ(textOf(result.outputs[9].get()), file.fourcc);
  }
}

}  // namespace
