// The reader block: plays a media file through the run-time library avreadlib, one step of video,
// audio and end flags at a time. The callbacks only gather parameters and ports; the decoding
// lives in reader_settings, file_information, output_ports and loop_counter.
//
// Work vectors: 0 "HostLib" (the loader's record, owning the loaded library and its instance from
// mdlStart to mdlTerminate), 1 "AudioInfo", 2 "VideoInfo", and with the end-of-loop output
// 3 "LoopCount" (uint32: plays completed). Errors go to the block support, never thrown.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "file_information.h"
#include "hostlib.h"
#include "loop_counter.h"
#include "mmrecords.h"
#include "output_ports.h"
#include "quarix/extension.h"
#include "quarix/sim/block.h"
#include "quarix/sim/block_support.h"
#include "reader_codegen.h"
#include "reader_settings.h"
#include "resource_core/messages.h"

using namespace sysobj;
using namespace avsource;
using BlockSupport::dspError;

namespace {

namespace msg = dspshared::system;
namespace fragment = dspshared::systemmessagefragment;

using SUtil::kAudioInfoWork;
using SUtil::kHostLibWork;
using SUtil::kVideoInfoWork;
constexpr int kLoopCount = SUtil::kMediaWorkVectors;  // with the end-of-loop output only

// The library's file name; module-wide like the file-name buffer.
const char* libraryName = AVREADLIB_NAME;
char fileNameBuffer[1024];

bool isText(const vqArray* value) { return value != nullptr && vqIsChar(value); }
bool isMissing(const vqArray* value) { return value == nullptr || vqIsEmpty(value); }

ReaderChoices choicesOf(SysObjAdaptorBlock* S) {
  DataTypeOverride setting = DTO_USE_LOCAL;
  DataTypeOverrideAppliesTo appliesTo = DTO_APPLIES_TO_ALL;
  ssGetDataTypeOverride(S, &setting);
  ssGetDataTypeOverrideAppliesTo(S, &appliesTo);
  return readChoices([S](int i) { return ssGetBlockParam(S, i); }, setting, appliesTo);
}

// Decodes the file information into the records; false after reporting.
bool decode(SysObjAdaptorBlock* S, const ReaderChoices& choices, AudioInfo& audio,
            VideoInfo& video) {
  audio = AudioInfo{};
  video = VideoInfo{};
  if (decodeFileInformation(ssGetBlockParam(S, kFileInformation), choices, audio, video)) {
    dspError(S, msg::fileInfoStructInvalid());
    return false;
  }
  return true;
}

bool scaledDoubles(SysObjAdaptorBlock* S) {
  DataTypeOverride setting = DTO_USE_LOCAL;
  ssGetDataTypeOverride(S, &setting);
  return setting == DTO_SCALED_DOUBLES;
}

int portTypeOf(SysObjAdaptorBlock* S, int chosen) {
  if (!scaledDoubles(S) || chosen < 0) return chosen;
  return BlockSupport::dspGetScaledDoubleDTypeIdFromNonOverrideDTypeId(S, chosen);
}

std::uint8_t scaledDoubleCode(SysObjAdaptorBlock* S, int portType) {
  if (portType < 0 || !BlockSupport::isDataTypeScaledDouble(S, portType)) return 0;
  return mmScaledDoubleCode(1, BlockSupport::dspGetDataTypeFxpIsSigned(S, portType),
                            BlockSupport::dspGetDataTypeFxpWordLength(S, portType));
}

bool checkNumber(SysObjAdaptorBlock* S, int index, const resource_core::BaseMsgID& field) {
  const BlockSupport::dspParamCheckerID checker(0);
  return checker.check(S, index, field, 0, 0);
}

bool makeRunTimeParameter(SysObjAdaptorBlock* S, int index, const char* name, int parameter) {
  const std::string text = textOf(ssGetBlockParam(S, parameter));
  const int length = static_cast<int>(text.size()) + 1;
  return ConvertDTypeAndCreateRTP(S, text.c_str(), 1, &length, SS_UINT8, 0, index, name, SS_UINT8,
                                  0, 0, 0, nullptr);
}

std::uint8_t audioScaledDoubleCode(SysObjAdaptorBlock* S, const PortNumbers& ports) {
  return ports.audio ? scaledDoubleCode(S, ssGetOutputPortDataType(S, ports.audioPort())) : 0;
}
std::uint8_t videoScaledDoubleCode(SysObjAdaptorBlock* S, const PortNumbers& ports) {
  return ports.videoPorts > 0 ? scaledDoubleCode(S, ssGetOutputPortDataType(S, 0)) : 0;
}

// Copies the file name into the module-wide buffer, cut to fit; false when it was cut.
bool holdFileName(SysObjAdaptorBlock* S) {
  const std::string fileName = textOf(ssGetBlockParam(S, kFileName));
  std::memset(fileNameBuffer, 0, sizeof fileNameBuffer);
  std::memcpy(fileNameBuffer, fileName.data(),
              std::min(fileName.size(), sizeof fileNameBuffer - 1));
  return fileName.size() <= sizeof fileNameBuffer - 1;
}

// The signal of these dimensions has at most 2^31 - 1 elements, the most a port can hold.
bool fitsOneSignal(const std::vector<int>& dims) {
  std::int64_t elements = 1;
  for (int d : dims) {
    if (d < 0) return false;
    elements *= d;  // below 2^31 times below 2^31: no overflow
    if (elements > std::numeric_limits<int>::max()) return false;
  }
  return true;
}

HostLib* hostLib(SysObjAdaptorBlock* S) {
  return static_cast<HostLib*>(ssGetDWork(S, kHostLibWork));
}

std::uint8_t* flagOutput(SysObjAdaptorBlock* S, int port) {
  return static_cast<std::uint8_t*>(ssGetOutputPortSignal(S, port));
}

}  // namespace

QX_MODULE_ENTRY void vokFunction(int, vqArray*[], int, const vqArray*[]) {}

QX_BLOCK_CALLBACK void mdlCheckParameters(SysObjAdaptorBlock* S) {
  const auto param = [S](int i) { return ssGetBlockParam(S, i); };
  if (isMissing(param(kFileName)) || !isText(param(kFileName))) {
    return dspError(S, msg::fileNameEmpty());
  }
  const vqArray* info = param(kFileInformation);
  if (isMissing(info) ||
      (vqGetClassID(info) != vqSTRUCT_CLASS && vqGetClassID(info) != vqOBJECT_CLASS)) {
    return dspError(S, msg::fileInfoStructWrong());
  }
  if (isMissing(param(kVideoDataType)) || !isText(param(kVideoDataType))) {
    return dspError(S, msg::videoTypeEmpty());
  }
  const vqArray* orientation = param(kOrientation);
  if (isMissing(orientation) || vqGetClassID(orientation) != vqDOUBLE_CLASS ||
      std::isinf(vqGetScalar(orientation))) {
    return dspError(S, msg::videoOrientWrong());
  }
  if (isMissing(param(kAudioDataType)) || !isText(param(kAudioDataType))) {
    return dspError(S, msg::audioTypeEmpty());
  }
  if (isMissing(param(kOutputStreams)) || !isText(param(kOutputStreams))) {
    return dspError(S, msg::audioVidStreamEmpty());
  }
  if (!BlockSupport::dspIsCheckboxParamValid(S, kPlayRepeatedly)) return;
  if (!checkNumber(S, kTimesToPlay, fragment::mapBlkNumberOfTimesToPlayFile())) return;
  const BlockSupport::dspParam times(S, 0, kTimesToPlay, fragment::mapBlkNumberOfTimesToPlayFile());
  if (ssGetErrorStatus(S) == nullptr && !times.isEmpty() &&
      std::isfinite(times.getRealValueAsDouble(0))) {
    BlockSupport::dspParamCheckerID whole(0);
    whole.setValueClassCheck(BlockSupport::dspParamCheckerID::Integral);
    if (!whole.check(S, kTimesToPlay, fragment::mapBlkNumberOfTimesToPlayFile(), 0, 0)) return;
  }
  // The count matters to the library when the file plays repeatedly, and to the end-of-loop flag.
  const bool timesToPlayUsed =
      numberOf(param(kPlayRepeatedly)) != 0 || numberOf(param(kEndOfLoopOutput)) != 0;
  if (timesToPlayUsed && !isValidTimesToPlay(numberOf(param(kTimesToPlay)))) {
    return dspError(S, msg::timesToPlayInvalid());
  }
  if (streamsIncludeAudio(textOf(param(kOutputStreams)))) {
    if (!checkNumber(S, kSamplesPerAudioFrame, fragment::mapBlkSamplesPerAudioFrame())) return;
    if (!isValidSamplesPerAudioFrame(numberOf(param(kSamplesPerAudioFrame)))) {
      return dspError(S, msg::samplesPerAudioFrameInvalid());
    }
  }
  if (!BlockSupport::dspIsCheckboxParamValid(S, kInheritSampleTime)) return;
  if (numberOf(param(kInheritSampleTime)) == 0) {
    if (!checkNumber(S, kSampleTime, fragment::mapBlkDesiredSampleTime())) return;
    if (!isValidSampleTime(numberOf(param(kSampleTime)))) {
      return dspError(S, msg::desiredSampleTimeInvalid());
    }
  }
  if (!BlockSupport::dspIsCheckboxParamValid(S, kAudioOff) ||
      !BlockSupport::dspIsCheckboxParamValid(S, kEndOfFileOutput) ||
      !BlockSupport::dspIsPopupParamValid(S, kImageSignal, 1, 2) ||
      !BlockSupport::dspIsPopupParamValid(S, kOrientation, 1, 2)) {
    return;
  }
  if (!isMissing(param(kPluginPath)) && !isText(param(kPluginPath))) {
    return dspError(S, msg::pluginPathsNonChar());
  }
  if (!isText(param(kConverterPath))) return dspError(S, msg::converterPathNonChar());
  if (!BlockSupport::dspIsPopupParamValid(S, kAudioFraming, 1, 2)) return;
  DataTypeOverride setting = DTO_USE_LOCAL;
  ssGetDataTypeOverride(S, &setting);
  if (setting == DTO_TRUE_DOUBLES || setting == DTO_TRUE_SINGLES) {
    return dspError(S, msg::dtTrueDblsNotSupported());
  }
}

QX_BLOCK_CALLBACK void mdlInitializeSizes(SysObjAdaptorBlock* S) {
  ssAllowSignalsWithMoreThan2D(S);
  if (!registerBlockParams(S, kParameterCount)) return;
  ssSetModelReferenceSampleTimeInheritanceRule(S, 1);
  for (int i = 0; i < kParameterCount; ++i) ssSetBlockParamNotTunable(S, i);
  const ReaderChoices choices = choicesOf(S);
  AudioInfo audio;
  VideoInfo video;
  if (!decode(S, choices, audio, video)) return;
  // An unknown type text decodes to -1, which this simulator would take as a type still to be
  // decided; refuse it here so that it never reaches the library.
  if ((video.hasVideo && choices.videoDataType < 0) ||
      (audio.hasAudio && choices.audioDataType < 0)) {
    return dspError(S, msg::outputDataTypeUnknown());
  }
  const OutputPlan plan = planOutputs(audio, video, choices, portTypeOf(S, choices.videoDataType),
                                      portTypeOf(S, choices.audioDataType));
  if (!ssSetNumInputPorts(S, 0)) return;
  if (!ssSetNumOutputPorts(S, static_cast<int>(plan.ports.size()))) return;
  for (int p = 0; p < static_cast<int>(plan.ports.size()); ++p) {
    const OutputPort& port = plan.ports[p];
    std::vector<int> dims = port.dims;
    if (!fitsOneSignal(dims)) return dspError(S, msg::outputTooLarge(p + 1));
    int width = 1;
    for (int d : dims) width *= d;
    const DimsInfo_tag info{width, static_cast<int>(dims.size()), dims.data()};
    if (!ssSetOutputPortDimensionInfo(S, p, &info)) return;
    ssSetOutputPortFrameData(S, p, port.frameData);
    ssSetOutputPortDataType(S, p, port.dataType);
    ssSetOutputPortComplexSignal(S, p, 0);
    ssSetOutputPortOptimOpts(S, p, port.optimOpts);
  }
  ssSetNumSampleTimes(S, 1);
  ssSetZEBCG(S, 1);
  ssSetSimStateCompliance(S, 4);
  ssSetOptions(S, 0x21280100u);
}

QX_BLOCK_CALLBACK void mdlInitializeSampleTimes(SysObjAdaptorBlock* S) {
  const ReaderChoices choices = choicesOf(S);
  AudioInfo audio;
  VideoInfo video;
  if (!decode(S, choices, audio, video)) return;
  double sampleTime = readerSampleTime(audio, video, choices);
  if (!choices.inheritSampleTime) {
    const BlockSupport::dspParam desired(S, 0, kSampleTime, fragment::mapBlkDesiredSampleTime());
    sampleTime = desired.getRealValueAsDouble(0);
  }
  ssSetSampleTime(S, 0, sampleTime);
  ssSetOffsetTime(S, 0, 0.0);
}

QX_BLOCK_CALLBACK void mdlSetWorkWidths(SysObjAdaptorBlock* S) {
  const ReaderChoices choices = choicesOf(S);
  AudioInfo audio;
  VideoInfo video;
  if (!decode(S, choices, audio, video)) return;
  const int count = SUtil::kMediaWorkVectors + (choices.endOfLoopOutput ? 1 : 0);
  if (!SUtil::declareMediaWorkVectors(S, count)) return;
  if (choices.endOfLoopOutput) {
    ssSetDWorkName(S, kLoopCount, "LoopCount");
    ssSetDWorkWidth(S, kLoopCount, 1);
    ssSetDWorkDataType(S, kLoopCount, SS_UINT32);
  }
  if (!ssSetNumRunTimeParams(S, 2)) return dspError(S, msg::rtpAllocFailed());
  if (!makeRunTimeParameter(S, 0, "PLUGIN_PATH", kPluginPath)) return;
  makeRunTimeParameter(S, 1, "AR_CONVERTER_PATH", kConverterPath);
}

QX_BLOCK_CALLBACK void mdlStart(SysObjAdaptorBlock* S) {
  const ReaderChoices choices = choicesOf(S);
  auto& audio = *static_cast<AudioInfo*>(ssGetDWork(S, kAudioInfoWork));
  auto& video = *static_cast<VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
  if (!decode(S, choices, audio, video)) return;

  const LoopSettings loops = loopSettings(choices.playRepeatedly, choices.timesToPlay);
  const PortNumbers ports = portNumbers(audio, video, choices);
  const std::uint8_t audioCode = audioScaledDoubleCode(S, ports);
  const std::uint8_t videoCode = videoScaledDoubleCode(S, ports);

  if (!holdFileName(S)) return dspError(S, msg::fileNameTooLong());

  HostLib* lib = hostLib(S);
  CreateHostLibrary(libraryName, lib);
  if (!IsErrorSet(GetErrorBuffer(lib))) {
    char warning[HOSTLIB_ERROR_SIZE] = "";
    LibCreate_AvReadLib(lib, warning, fileNameBuffer, static_cast<const char*>(GetRTPDataPtr(S, 0)),
                        static_cast<const char*>(GetRTPDataPtr(S, 1)), &audio, &video,
                        loops.repeatCount, loops.playForever, choices.colour, audioCode, videoCode);
    if (warning[0] != '\0') {
      warning[HOSTLIB_ERROR_SIZE - 1] = '\0';
      BlockSupport::dspWarning(msg::libCreateAvReadLibW(std::string(warning)));
      warning[0] = '\0';
    }
    // A failed create leaves nothing to start.
    if (!IsErrorSet(GetErrorBuffer(lib))) LibStart(lib);
  }
  if (IsErrorSet(GetErrorBuffer(lib))) {
    lib->errorMessage[HOSTLIB_ERROR_SIZE - 1] = '\0';
    dspError(S, msg::libCreateAvReadLib(std::string(GetErrorBuffer(lib))));
  }
}

QX_BLOCK_CALLBACK void mdlInitializeConditions(SysObjAdaptorBlock* S) {
  const ReaderChoices choices = choicesOf(S);
  const PortNumbers ports =
      portNumbers(*static_cast<const AudioInfo*>(ssGetDWork(S, kAudioInfoWork)),
                  *static_cast<const VideoInfo*>(ssGetDWork(S, kVideoInfoWork)), choices);
  if (ports.endOfLoop) *static_cast<std::uint32_t*>(ssGetDWork(S, kLoopCount)) = 0;
  if (ports.endOfFile) *flagOutput(S, ports.endOfFilePort()) = 0;
  if (ports.endOfLoop) *flagOutput(S, ports.endOfLoopPort()) = 0;
  HostLib* lib = hostLib(S);
  LibReset(lib);
  if (IsErrorSet(GetErrorBuffer(lib))) {
    lib->errorMessage[HOSTLIB_ERROR_SIZE - 1] = '\0';
    dspError(S, msg::libResetAvReadLib(std::string(GetErrorBuffer(lib))));
  }
}

QX_BLOCK_CALLBACK void mdlOutputs(SysObjAdaptorBlock* S, int) {
  const ReaderChoices choices = choicesOf(S);
  const auto& video = *static_cast<const VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
  const PortNumbers ports =
      portNumbers(*static_cast<const AudioInfo*>(ssGetDWork(S, kAudioInfoWork)), video, choices);
  // With the end-of-loop output but no end-of-file output the library reports into a flag of
  // the block's own, so that the plays can still be counted.
  std::uint8_t privateEndOfFile = 0;
  std::uint8_t* endOfFile = ports.endOfFile   ? flagOutput(S, ports.endOfFilePort())
                            : ports.endOfLoop ? &privateEndOfFile
                                              : nullptr;
  void* audio = ports.audio ? ssGetOutputPortSignal(S, ports.audioPort()) : nullptr;
  void* video0 = ports.videoPorts > 0 ? ssGetOutputPortSignal(S, 0) : nullptr;
  const bool separate = ports.videoPorts > 0 && video.signalLayout == MM_LAYOUT_SEPARATE_SIGNALS;
  void* video1 = separate ? ssGetOutputPortSignal(S, 1) : nullptr;
  void* video2 = separate ? ssGetOutputPortSignal(S, 2) : nullptr;

  HostLib* lib = hostLib(S);
  LibOutputs_AvReadLib(lib, endOfFile, audio, video0, video1, video2);
  if (IsErrorSet(GetErrorBuffer(lib))) {
    lib->errorMessage[HOSTLIB_ERROR_SIZE - 1] = '\0';
    return dspError(S, msg::libOutAvReadLib(std::string(GetErrorBuffer(lib))));
  }
  if (!ports.endOfLoop) return;
  std::uint8_t* endOfLoop = flagOutput(S, ports.endOfLoopPort());
  *endOfLoop =
      nextEndOfLoop(*static_cast<std::uint32_t*>(ssGetDWork(S, kLoopCount)), *endOfLoop,
                    *endOfFile != 0, loopSettings(choices.playRepeatedly, choices.timesToPlay));
}

QX_BLOCK_CALLBACK void mdlTerminate(SysObjAdaptorBlock* S) {
  if (ssGetNumDWork(S) <= 0 || ssGetDWork(S, kHostLibWork) == nullptr) return;
  HostLib* lib = hostLib(S);
  // Whatever failed before was reported then; the text of terminate says what the run skipped.
  GetErrorBuffer(lib)[0] = '\0';
  LibTerminate(lib);
  if (IsErrorSet(GetErrorBuffer(lib))) {
    lib->errorMessage[HOSTLIB_ERROR_SIZE - 1] = '\0';
    BlockSupport::dspWarning(msg::libTerminateAvReadLibW(std::string(GetErrorBuffer(lib))));
  }
  LibDestroy(lib, 0);
  DestroyHostLibrary(lib);
}

// Code generation, after mdlStart filled the records: they, the texts, the loop settings and the
// ports of now become the constants of the generated code (reader_codegen.h).
QX_BLOCK_CALLBACK void mdlZEBCG(SysObjAdaptorBlock* S, ZEBCG::CodeGenHandle* handle) {
  const ReaderChoices choices = choicesOf(S);
  ReaderCode code;
  code.audioInfo = static_cast<const AudioInfo*>(ssGetDWork(S, kAudioInfoWork));
  code.videoInfo = static_cast<const VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
  const PortNumbers ports = portNumbers(*code.audioInfo, *code.videoInfo, choices);
  if (!holdFileName(S)) return dspError(S, msg::fileNameTooLong());
  code.fileName = fileNameBuffer;
  code.pluginPath = static_cast<const char*>(GetRTPDataPtr(S, 0));
  code.converterPath = static_cast<const char*>(GetRTPDataPtr(S, 1));
  const LoopSettings loops = loopSettings(choices.playRepeatedly, choices.timesToPlay);
  code.repeatCount = static_cast<std::uint32_t>(loops.repeatCount);
  code.playForever = loops.playForever;
  code.colour = choices.colour;
  code.audioScaledDouble = audioScaledDoubleCode(S, ports);
  code.videoScaledDouble = videoScaledDoubleCode(S, ports);
  if (ports.videoPorts > 0) code.videoPort = 0;
  if (ports.audio) code.audioPort = ports.audioPort();
  if (ports.endOfFile) code.endOfFilePort = ports.endOfFilePort();
  if (ports.endOfLoop) code.endOfLoopPort = ports.endOfLoopPort();
  ZEBCG_AvReadLib(S, handle, std::move(code)).constructCode();
}
