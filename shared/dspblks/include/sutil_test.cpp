// The code-generation base: the name lookup chain, the statement patterns and the start and
// terminate functions both multimedia blocks emit, as printed C.
#include "sutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using CG::FunctionKind;
using ::testing::HasSubstr;
using ::testing::Not;

ZEBCG::BlockSymbols symbols() {
  return {"blk", {"blk_dwork0", "blk_dwork1", "blk_dwork2"}, {}, {}};
}

// A block generator with a start and a terminate made of the shared functions.
class SharedFunctions : public SUtil::ZEBCG_Multimedia {
 public:
  SharedFunctions(ZEBCG::CodeGenHandle* handle, const AudioInfo& audio, const VideoInfo& video)
      : ZEBCG_Multimedia(nullptr, handle), audio_(audio), video_(video) {}

 private:
  void config() override {
    generatesFunction(FunctionKind::Start);
    generatesFunction(FunctionKind::Terminate);
  }
  void generateStartFcn() override {
    const char* const libraries[] = {"avwritelib.so", "avformat", nullptr};
    generateLibraryStart(libraries, "avwritelib.so", audio_, video_,
                         [this](const CG::Value& errorBuffer) {
                           call("LibReset", {recordAddress(SUtil::kHostLibWork)});
                           warningReport(errorBuffer);
                         });
  }
  void generateTerminateFcn() override { generateLibraryTerminate(); }

  AudioInfo audio_;
  VideoInfo video_;
};

TEST(SutilTest, EachClassAnswersItsNamesAndPassesTheOthersOn) {
  const struct {
    const char* name;
    bool base, multimedia;
  } cases[] = {
      {"LibStart", true, true},         {"CreateHostLibrary", true, true},
      {"GetErrorBuffer", true, true},   {"GetNullPointer", true, true},
      {"PrintWarning", true, true},     {"createVideoInfo", false, true},
      {"createAudioInfo", false, true}, {"LibUpdate_AvWriteLib", false, false},
      {"libStart", false, false},       {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZEBCG::CodeGenHandle handle(symbols(), "/support");
    SUtil::ZEBCG_Base base(nullptr, &handle);
    SUtil::ZEBCG_Multimedia multimedia(nullptr, &handle);
    EXPECT_EQ(base.hostLibFcn(c.name) != nullptr, c.base);
    EXPECT_EQ(multimedia.hostLibFcn(c.name) != nullptr, c.multimedia);
  }
}

TEST(SutilTest, DeclaredFunctionsCarryTheirPrototypesAndFacts) {
  ZEBCG::CodeGenHandle handle(symbols(), "/support");
  SUtil::ZEBCG_Multimedia multimedia(nullptr, &handle);
  const CG::Fcn* errorBuffer = multimedia.hostLibFcn("GetErrorBuffer");
  EXPECT_TRUE(errorBuffer->globalIndependent);
  EXPECT_EQ(errorBuffer->result()->cName(), "char *");
  EXPECT_TRUE(multimedia.hostLibFcn("GetNullPointer")->allEffects);
  EXPECT_EQ(multimedia.hostLibFcn("createAudioInfo")->parameters().size(), 9u);
  EXPECT_EQ(multimedia.hostLibFcn("createVideoInfo")->parameters().size(), 13u);
  EXPECT_EQ(multimedia.hostLibFcn("LibDestroy")->parameters()[1]->cName(), "int32_t");
}

TEST(SutilTest, StartLoadsDescribesCreatesStartsAndUnloadsAfterAFailure) {
  AudioInfo audio{};
  audio.hasAudio = 1;
  audio.sampleRate = 8000;
  audio.bitsPerSample = 16;
  audio.numChannels = 2;
  audio.dataType = MM_DTYPE_INT16;
  audio.frameLength = 800;
  VideoInfo video{};
  video.hasVideo = 1;
  video.frameRate = 10;
  std::memcpy(video.fourcc, "RGB", 4);
  video.signalLayout = 1;
  video.numPlanes = 3;
  video.planeWidth[0] = 64;
  video.planeHeight[0] = 48;
  video.dataType = MM_DTYPE_UINT8;
  const char* compressor = "Motion \"JPEG\" */ ?\?=";
  video.compressor = compressor;
  ZEBCG::CodeGenHandle handle(symbols(), "/support");
  SharedFunctions(&handle, audio, video).constructCode();
  const std::string start = handle.printFunction(FunctionKind::Start);
  EXPECT_EQ(start, R"(static void blk_start(void)
{
  char *sErr;
  const char *libName;
  void *audioCompressor;
  const char *videoCompressor;
  const char *fourcc;

  sErr = GetErrorBuffer(&blk_dwork0[0]);
  libName = "avwritelib.so";
  CreateHostLibrary(libName, &blk_dwork0[0]);
  audioCompressor = GetNullPointer();
  createAudioInfo(&blk_dwork1[0], 1u, 0u, 8000.0, 16, 2, 800, 4, audioCompressor);
  videoCompressor = "Motion \"JPEG\" */ \?\?=";
  fourcc = "RGB";
  createVideoInfo(&blk_dwork2[0], 1u, 10.0, 0.0, fourcc, 1, 3, 64, 48, 0u, 3, 0, videoCompressor);
  if (*sErr == 0) {
    LibReset(&blk_dwork0[0]);
    if (*sErr != 0) {
      PrintWarning(sErr);
      sErr = 0;
    }
  }
  if (*sErr == 0) {
    LibStart(&blk_dwork0[0]);
  }
  if (*sErr != 0) {
    LibDestroy(&blk_dwork0[0], 0);
    DestroyHostLibrary(&blk_dwork0[0]);
    PrintError(sErr);
    qx_failed = 1;
  }
}
)");
  EXPECT_EQ(handle.printFunction(FunctionKind::Terminate), R"(static void blk_terminate(void)
{
  char *sErr;

  sErr = GetErrorBuffer(&blk_dwork0[0]);
  LibTerminate(&blk_dwork0[0]);
  if (*sErr != 0) {
    PrintError(sErr);
    qx_failed = 1;
  }
  LibDestroy(&blk_dwork0[0], 0);
  DestroyHostLibrary(&blk_dwork0[0]);
}
)");
}

TEST(SutilTest, TheStartRecordsTheHeadersSourcesAndLibraries) {
  ZEBCG::CodeGenHandle handle(symbols(), "/support");
  SharedFunctions(&handle, AudioInfo{}, VideoInfo{}).constructCode();
  const ZEBCG::ZebBlock& zeb = handle.zebBlock();
  EXPECT_EQ(zeb.includes(), (std::vector<std::string>{"HostLib_MMFile.h", "HostLib_Multimedia.h"}));
  ASSERT_EQ(zeb.buildInfo().size(), 2u);
  const ZEBCG::BuildInfoGroup& loader = zeb.buildInfo()[0];
  EXPECT_EQ(loader.folder, "/support/shared_dspblks/include");
  EXPECT_EQ(loader.headers, std::vector<std::string>{"HostLib_zeb"});
  EXPECT_EQ(loader.sources, std::vector<std::string>{"HostLib_zeb"});
  EXPECT_EQ(loader.libraries, (std::vector<std::string>{"avwritelib.so", "avformat"}));
  EXPECT_TRUE(loader.linkOnly.empty());
  const ZEBCG::BuildInfoGroup& mmio = zeb.buildInfo()[1];
  EXPECT_EQ(mmio.folder, "/support/shared_dspvision_mmio");
  EXPECT_EQ(mmio.sources, (std::vector<std::string>{"HostLib_MMFile", "HostLib_Multimedia"}));
  EXPECT_TRUE(mmio.libraries.empty());
}

TEST(SutilTest, AbsentStreamsAndCompressorsAreNullLocals) {
  ZEBCG::CodeGenHandle handle(symbols(), "/support");
  SharedFunctions(&handle, AudioInfo{}, VideoInfo{}).constructCode();
  const std::string start = handle.printFunction(FunctionKind::Start);
  EXPECT_THAT(start, HasSubstr("audioCompressor = GetNullPointer();"));
  EXPECT_THAT(start, HasSubstr("videoCompressor = GetNullPointer();"));
  EXPECT_THAT(start, HasSubstr("createAudioInfo(&blk_dwork1[0], 0u, 0u, 0.0, 0, 0, 0, 0, "));
  EXPECT_THAT(start, HasSubstr("fourcc = \"\";"));
  EXPECT_THAT(start, Not(HasSubstr("const char *audioCompressor")));
}

}  // namespace
