#include "sutil.h"

#include "hostlib.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace SUtil {
namespace {

// The four characters of a fourcc field, up to a NUL.
std::string fourccText(const char (&fourcc)[4]) {
  return std::string(fourcc, strnlen(fourcc, sizeof fourcc));
}

}  // namespace

ZEBCG_Base::ZEBCG_Base(sysobj::SysObjAdaptorBlock* block, ZEBCG::CodeGenHandle* handle)
    : DSPCG::CoreCtx(handle, 3, 0, nullptr), block_(block) {}

ZEBCG_Base::~ZEBCG_Base() = default;

CG::Fcn* ZEBCG_Base::hostLibFcn(const std::string& name) {
  CG::TypeFactory& t = typeFactory();
  const CG::Type* none = t.voidType();
  const CG::Type* record = t.pointerT(t.voidType());
  const CG::Type* text = t.pointerT(t.charType());
  if (name == "CreateHostLibrary") return externFcn(name, none, {t.stringType(), record});
  if (name == "LibStart" || name == "LibReset" || name == "LibTerminate" ||
      name == "DestroyHostLibrary") {
    return externFcn(name, none, {record});
  }
  if (name == "LibDestroy") return externFcn(name, none, {record, t.sint32T()});
  if (name == "GetErrorBuffer") {
    CG::Fcn* function = externFcn(name, text, {record});
    setGlobalIndependent(function);
    return function;
  }
  if (name == "GetNullPointer") {
    CG::Fcn* function = externFcn(name, record, {});
    EffectTools::markAllEffects(function);
    return function;
  }
  if (name == "PrintError" || name == "PrintWarning") return externFcn(name, none, {text});
  return nullptr;
}

void ZEBCG_Base::call(const std::string& name, std::initializer_list<CG::Value> arguments) {
  CG::Fcn* function = hostLibFcn(name);
  if (function == nullptr) throw std::logic_error("code generation: no support function " + name);
  append(function->callIdxVal(arguments), __FILE__, __LINE__);
}

CG::Value ZEBCG_Base::recordAddress(int workVector) const {
  return getDWorkIdxRef(workVector)[0].addressOf();
}

CG::Value ZEBCG_Base::errorBufferLocal() {
  CG::TypeFactory& t = typeFactory();
  CG::Value errorBuffer = localIdxVar(t.pointerT(t.charType()), "sErr");
  assign(errorBuffer, hostLibFcn("GetErrorBuffer")->callIdxVal({recordAddress(kHostLibWork)}));
  return errorBuffer;
}

CG::Value ZEBCG_Base::nullLocal(const std::string& name) {
  CG::TypeFactory& t = typeFactory();
  CG::Value local = localIdxVar(t.pointerT(t.voidType()), name);
  assign(local, hostLibFcn("GetNullPointer")->callIdxVal({}));
  return local;
}

CG::Value ZEBCG_Base::textLocal(const std::string& name, const std::string& text) {
  CG::Value local = localIdxVar(typeFactory().stringType(), name);
  assign(local, constE(getStringConst(text)));
  return local;
}

CG::Value ZEBCG_Base::optionalTextLocal(const std::string& name, const char* text) {
  return text != nullptr ? textLocal(name, text) : nullLocal(name);
}

CG::Value ZEBCG_Base::noError(const CG::Value& errorBuffer) {
  return errorBuffer.deref() == idxConst(0);
}

CG::Value ZEBCG_Base::anError(const CG::Value& errorBuffer) {
  return errorBuffer.deref() != idxConst(0);
}

void ZEBCG_Base::errorReport(const CG::Value& errorBuffer) {
  beginIf(anError(errorBuffer));
  printError(errorBuffer);
  endIf();
}

void ZEBCG_Base::printError(const CG::Value& errorBuffer) {
  call("PrintError", {errorBuffer});
  assign(programFailed(), idxConst(1));
}

void ZEBCG_Base::warningReport(const CG::Value& errorBuffer) {
  beginIf(anError(errorBuffer));
  call("PrintWarning", {errorBuffer});
  assign(errorBuffer, idxConst(0));
  endIf();
}

void ZEBCG_Base::generateLibraryTerminate(bool textIsWarning) {
  const CG::Value errorBuffer = errorBufferLocal();
  call("LibTerminate", {recordAddress(kHostLibWork)});
  if (textIsWarning) {
    warningReport(errorBuffer);
  } else {
    errorReport(errorBuffer);
  }
  call("LibDestroy", {recordAddress(kHostLibWork), idxConst(0)});
  call("DestroyHostLibrary", {recordAddress(kHostLibWork)});
}

CG::Fcn* ZEBCG_Multimedia::hostLibFcn(const std::string& name) {
  CG::TypeFactory& t = typeFactory();
  const CG::Type* record = t.pointerT(t.voidType());
  const CG::Type* byte = t.unsignedInt8Type();
  const CG::Type* int32 = t.sint32T();
  const CG::Type* real = t.doubleT();
  const CG::Type* text = t.stringType();
  if (name == "createAudioInfo") {
    return externFcn(name, t.voidType(),
                     {record, byte, byte, real, int32, int32, int32, int32, text});
  }
  if (name == "createVideoInfo") {
    return externFcn(
        name, t.voidType(),
        {record, byte, real, real, text, int32, int32, int32, int32, byte, int32, int32, text});
  }
  return ZEBCG_Base::hostLibFcn(name);
}

void ZEBCG_Multimedia::recordBuildInfo(const char* const* libraries) {
  ZEBCG::ZebBlock* zeb = getZebBlock();
  zeb->addInclude("HostLib_MMFile.h");
  zeb->addInclude("HostLib_Multimedia.h");
  const char* const loaderHeaders[] = {"HostLib_zeb", nullptr};
  const char* const loaderSources[] = {"HostLib_zeb", nullptr};
  const char* const none[] = {nullptr};
  BlockSupport::modifyBuildInfo(zeb, zeb->codeGenDirectory(), "shared_dspblks", "include",
                                loaderHeaders, loaderSources, libraries, none);
  const char* const mmioFiles[] = {"HostLib_MMFile", "HostLib_Multimedia", nullptr};
  BlockSupport::modifyBuildInfo(zeb, zeb->codeGenDirectory(), "shared_dspvision_mmio", "",
                                mmioFiles, mmioFiles, none, none);
}

void ZEBCG_Multimedia::emitStreamRecords(const AudioInfo& audio, const VideoInfo& video) {
  CG::TypeFactory& t = typeFactory();
  const CG::Type* byte = t.unsignedInt8Type();
  const CG::Type* int32 = t.sint32T();
  const CG::Type* real = t.doubleT();
  const CG::Value audioCompressor = optionalTextLocal("audioCompressor", audio.compressor);
  call("createAudioInfo",
       {recordAddress(kAudioInfoWork), numConst(audio.hasAudio, byte),
        numConst(audio.isFloat, byte), numConst(audio.sampleRate, real),
        numConst(audio.bitsPerSample, int32), numConst(audio.numChannels, int32),
        numConst(audio.frameLength, int32), numConst(audio.dataType, int32), audioCompressor});
  const CG::Value videoCompressor = optionalTextLocal("videoCompressor", video.compressor);
  const CG::Value fourcc = textLocal("fourcc", fourccText(video.fourcc));
  call("createVideoInfo",
       {recordAddress(kVideoInfoWork), numConst(video.hasVideo, byte),
        numConst(video.frameRate, real), numConst(video.computedFrameRate, real), fourcc,
        numConst(video.signalLayout, int32), numConst(video.numPlanes, int32),
        numConst(video.planeWidth[0], int32), numConst(video.planeHeight[0], int32),
        numConst(video.useMMPlugin, byte), numConst(video.dataType, int32),
        numConst(video.orientation, int32), videoCompressor});
}

void ZEBCG_Multimedia::generateLibraryStart(const char* const* libraries,
                                            const std::string& libraryName, const AudioInfo& audio,
                                            const VideoInfo& video, const CreateCall& create) {
  recordBuildInfo(libraries);
  const CG::Value errorBuffer = errorBufferLocal();
  const CG::Value libName = textLocal("libName", libraryName);
  call("CreateHostLibrary", {libName, recordAddress(kHostLibWork)});
  emitStreamRecords(audio, video);
  beginIf(noError(errorBuffer));
  create(errorBuffer);
  endIf();
  beginIf(noError(errorBuffer));
  call("LibStart", {recordAddress(kHostLibWork)});
  endIf();
  // A start that fails after the create leaves an instance, which is destroyed before the library
  // goes (without an instance LibDestroy does nothing).
  beginIf(anError(errorBuffer));
  call("LibDestroy", {recordAddress(kHostLibWork), idxConst(0)});
  call("DestroyHostLibrary", {recordAddress(kHostLibWork)});
  printError(errorBuffer);
  endIf();
}

std::vector<const char*> libraryList(std::span<const LibraryRole> roles) {
  std::vector<const char*> list;
  for (const LibraryRole& role : roles) {
    if (role.library == nullptr) continue;
    const bool listed = std::any_of(list.begin(), list.end(), [&](const char* library) {
      return std::strcmp(library, role.library) == 0;
    });
    if (!listed) list.push_back(role.library);
  }
  list.push_back(nullptr);
  return list;
}

bool declareMediaWorkVectors(sysobj::SysObjAdaptorBlock* S, int count) {
  if (!ssSetNumDWork(S, count)) return false;
  ssSetDWorkName(S, kHostLibWork, "HostLib");
  ssSetDWorkWidth(S, kHostLibWork, HOSTLIB_WORK_WIDTH);
  ssSetDWorkName(S, kAudioInfoWork, "AudioInfo");
  ssSetDWorkWidth(S, kAudioInfoWork, MM_DWORK_WIDTH(AudioInfo));
  ssSetDWorkName(S, kVideoInfoWork, "VideoInfo");
  ssSetDWorkWidth(S, kVideoInfoWork, MM_DWORK_WIDTH(VideoInfo));
  for (int i = 0; i < kMediaWorkVectors; ++i) ssSetDWorkDataType(S, i, sysobj::SS_DOUBLE);
  return true;
}

}  // namespace SUtil
