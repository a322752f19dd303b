#include "reader_codegen.h"

#include "hostlib.h"

namespace {

using SUtil::LibraryRole;
namespace library = SUtil::library;

// The reader's library list by role, mapped to our installation: the run-time library and the
// FFmpeg libraries that do the jobs of the roles; the host's DirectShow, libsndfile, Boost,
// catalogue, XML, ICU, TBB, plug-in, JPEG and Media Foundation libraries have no counterpart the
// generated program needs.
constexpr LibraryRole kReaderLibraries[] = {
    {"reader run-time library", library::kAvReadLib},
    {"multimedia core library", library::kFormats},
    {"DirectShow support library", nullptr},
    {"libsndfile", nullptr},
    {"Boost date_time", nullptr},
    {"Boost system", nullptr},
    {"Boost thread", nullptr},
    {"Boost filesystem", nullptr},
    {"internationalisation library", nullptr},
    {"resource-catalogue library", nullptr},
    {"Expat", nullptr},
    {"ICU data", nullptr},
    {"ICU common", nullptr},
    {"ICU i18n", nullptr},
    {"ICU io", nullptr},
    {"TBB", nullptr},
    {"TBB scalable allocator", nullptr},
    {"asynchronous I/O core library", nullptr},
    {"host-library multimedia support library", nullptr},  // the support sources, compiled in
    {"audio file plug-in library", library::kFormats},
    {"audio file plug-in manager", nullptr},
    {"audio converter plug-in", library::kResampling},
    {"audio/multimedia utility library", library::kUtilities},
    {"frame utility library", library::kVideoScaling},
    {"multimedia reader core library", library::kFormats},
    {"multimedia reader plug-in library", library::kCodecs},
    {"libsndfile audio file reader plug-in", library::kCodecs},
    {"Motion JPEG AVI reader plug-in", library::kCodecs},
    {"Kakadu JPEG 2000 reader plug-in", library::kCodecs},
    {"common JPEG library", nullptr},
    {"Kakadu JPEG 2000 library", nullptr},
    {"Kakadu JPEG 2000 support library", nullptr},
    {"Media Foundation audio file reader plug-in", library::kCodecs},
    {"Media Foundation video reader plug-in", library::kCodecs},
    {"DirectShow video reader plug-in", library::kCodecs},
    {"further host support library", nullptr},
};
static_assert(std::size(kReaderLibraries) == 36);

}  // namespace

ZEBCG_AvReadLib::ZEBCG_AvReadLib(sysobj::SysObjAdaptorBlock* block, ZEBCG::CodeGenHandle* handle,
                                 avsource::ReaderCode code)
    : ZEBCG_Multimedia(block, handle), code_(std::move(code)) {}

CG::Fcn* ZEBCG_AvReadLib::hostLibFcn(const std::string& name) {
  CG::TypeFactory& t = typeFactory();
  const CG::Type* pointer = t.pointerT(t.voidType());
  const CG::Type* text = t.stringType();
  const CG::Type* byte = t.unsignedInt8Type();
  if (name == "LibCreate_AvReadLib") {
    return externFcn(
        name, t.voidType(),
        {pointer, text, text, text, text, pointer, pointer, t.uint32T(), byte, byte, byte, byte});
  }
  if (name == "LibOutputs_AvReadLib") {
    return externFcn(name, t.voidType(), {pointer, pointer, pointer, pointer, pointer, pointer});
  }
  return ZEBCG_Multimedia::hostLibFcn(name);
}

void ZEBCG_AvReadLib::config() {
  generatesFunction(CG::FunctionKind::Start);
  generatesFunction(CG::FunctionKind::Initialize);
  generatesFunction(CG::FunctionKind::Output);
  generatesFunction(CG::FunctionKind::Terminate);
}

void ZEBCG_AvReadLib::generateStartFcn() {
  const std::vector<const char*> libraries = SUtil::libraryList(kReaderLibraries);
  generateLibraryStart(
      libraries.data(), AVREADLIB_NAME, *code_.audioInfo, *code_.videoInfo,
      [this](const CG::Value&) {
        CG::TypeFactory& t = typeFactory();
        const CG::Type* byte = t.unsignedInt8Type();
        const CG::Value fileName = textLocal("filename", code_.fileName);
        const CG::Value pluginPath = textLocal("pluginPath", code_.pluginPath);
        const CG::Value converterPath = textLocal("arConverterPath", code_.converterPath);
        call("LibCreate_AvReadLib",
             {recordAddress(SUtil::kHostLibWork), idxConst(0), fileName, pluginPath, converterPath,
              recordAddress(SUtil::kAudioInfoWork), recordAddress(SUtil::kVideoInfoWork),
              numConst(code_.repeatCount, t.uint32T()), numConst(code_.playForever, byte),
              numConst(code_.colour, byte), numConst(code_.audioScaledDouble, byte),
              numConst(code_.videoScaledDouble, byte)});
      });
}

void ZEBCG_AvReadLib::generateInitializeFcn() {
  if (code_.endOfFilePort >= 0) assign(getOutputNumRef(code_.endOfFilePort)[0], idxConst(0));
  if (code_.endOfLoopPort >= 0) {
    assign(getOutputNumRef(code_.endOfLoopPort)[0], idxConst(0));
    assign(getDWorkIdxRef(3)[0], idxConst(0));
  }
  call("LibReset", {recordAddress(SUtil::kHostLibWork)});
}

void ZEBCG_AvReadLib::generateOutputFcn() {
  const CG::Value errorBuffer = errorBufferLocal();
  const CG::Value audio = nullLocal("audio");
  const CG::Value video[] = {nullLocal("source_R"), nullLocal("source_G"), nullLocal("source_B")};
  const CG::Value endOfFile = nullLocal("eof");
  if (code_.videoPort >= 0) {
    const int ports = code_.videoInfo->signalLayout == MM_LAYOUT_SEPARATE_SIGNALS ? 3 : 1;
    for (int p = 0; p < ports; ++p) assign(video[p], getOutputNumRef(p)[0].addressOf());
  }
  if (code_.audioPort >= 0) assign(audio, getOutputNumRef(code_.audioPort)[0].addressOf());
  // The end of file the loop counts: the output, or (without one) a private flag, as the
  // simulation keeps.
  CG::Value endOfFileFlag;
  if (code_.endOfFilePort >= 0) {
    endOfFileFlag = getOutputNumRef(code_.endOfFilePort)[0];
  } else if (code_.endOfLoopPort >= 0) {
    endOfFileFlag = localIdxVar(typeFactory().unsignedInt8Type(), "privateEof");
    assign(endOfFileFlag, idxConst(0));
  }
  if (!endOfFileFlag.isNull()) assign(endOfFile, endOfFileFlag.addressOf());
  // "eoloop" is made only where it is written: a pointer set and never read does not compile
  // warning-free.
  CG::Value endOfLoop;
  if (code_.endOfLoopPort >= 0) {
    CG::TypeFactory& t = typeFactory();
    endOfLoop = localIdxVar(t.pointerT(t.unsignedInt8Type()), "eoloop");
    assign(endOfLoop, hostLibFcn("GetNullPointer")->callIdxVal({}));
    assign(endOfLoop, getOutputNumRef(code_.endOfLoopPort)[0].addressOf());
  }
  call("LibOutputs_AvReadLib",
       {recordAddress(SUtil::kHostLibWork), endOfFile, audio, video[0], video[1], video[2]});
  if (code_.endOfLoopPort >= 0) generateEndOfLoop(endOfFileFlag, endOfLoop.deref());
  errorReport(errorBuffer);
}

void ZEBCG_AvReadLib::generateEndOfLoop(const CG::Value& endOfFile, const CG::Value& flag) {
  CG::TypeFactory& t = typeFactory();
  const CG::Value loopCount = getDWorkIdxRef(3)[0];
  beginIf(numConst(code_.playForever, t.unsignedInt8Type()) == idxConst(0));
  beginIf(endOfFile != idxConst(0));
  append(loopCount++, __FILE__, __LINE__);
  beginIf(loopCount < numConst(code_.repeatCount, t.uint32T()) + numConst(1, t.uint32T()));
  assign(flag, idxConst(0));
  beginElse();
  assign(flag, idxConst(1));
  endIf();
  endIf();
  beginElse();
  assign(flag, idxConst(0));
  endIf();
}

// The reader's terminate text says what the run skipped: a warning.
void ZEBCG_AvReadLib::generateTerminateFcn() { generateLibraryTerminate(/*textIsWarning=*/true); }
