// avsinkblock: the simulator block that writes the video and audio on its inputs to a media file
// through the writer run-time library (avwritelib). The callbacks decide parameters, ports and
// work vectors, describe the streams once at start, and hand each step's buffers on unchanged;
// the work is in writer_settings and stream_records.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "avsinkblock/writer_settings.h"
#include "hostlib.h"
#include "mmrecords.h"
#include "quarix/extension.h"
#include "quarix/sim/block.h"
#include "quarix/sim/block_support.h"
#include "resource_core/messages.h"
#include "stream_records.h"
#include "writer_codegen.h"

using namespace sysobj;
using namespace BlockSupport;
namespace msg = dspshared::system;
namespace fragment = dspshared::systemmessagefragment;

namespace {

// Dialog parameters by index (writer_settings.h).
using enum avsink::Parameter;

// Work vectors, numbered as the code generator numbers them.
using SUtil::kAudioInfoWork;
using SUtil::kHostLibWork;
using SUtil::kVideoInfoWork;

const char* const kRunTimeParameterNames[] = {"AV_ASYNCIO_PLUGIN_PATH", "AV_ASYNCIO_CONVERTER_PATH",
                                              "AV_ASYNCIO_FILTER_PATH"};

// The run-time library, a module-wide name as the generated code has it.
const char* writerLibraryName = AVWRITELIB_NAME;

// Shared by every writer block of the process; each create call reads them before it returns.
avsink::CompressorBuffer audioCompressorBuffer, videoCompressorBuffer;

const vqArray* parameter(SysObjAdaptorBlock* S, int index) { return ssGetBlockParam(S, index); }

bool isText(const vqArray* value) { return value != nullptr && vqIsChar(value); }
bool isNonEmptyText(const vqArray* value) { return isText(value) && !vqIsEmpty(value); }

// The parameter's text (UTF-8), or empty when it is no text.
std::string text(SysObjAdaptorBlock* S, int index) {
  const vqArray* value = parameter(S, index);
  if (!isNonEmptyText(value)) return {};
  try {
    return fl::i18n::to_string(matrix::get_ustring(value));
  } catch (...) {
    return {};
  }
}

int popup(SysObjAdaptorBlock* S, int index) {
  const vqArray* value = parameter(S, index);
  return value != nullptr && vqIsNumeric(value) && vqGetNumberOfElements(value) > 0
             ? static_cast<int>(vqGetScalar(value))
             : 0;
}

avsink::WriterSettings settingsOf(SysObjAdaptorBlock* S) {
  avsink::WriterSettings settings;
  settings.fileType = avsink::fileTypeCode(text(S, kFileType));
  settings.streams = avsink::streamsCode(text(S, kStreams));
  settings.imageSignal = popup(S, kImageSignal);
  settings.colourFormat = avsink::colourFormatCode(text(S, kColourFormat), settings.fileType);
  return settings;
}

bool hasCompressor(const std::string& name) { return name != avsink::kNoCompressor; }

SS_SimMode simulationMode(SysObjAdaptorBlock* S) {
  SS_SimMode mode = SS_SIMMODE_NORMAL;
  ssGetSimMode(S, &mode);
  return mode;
}

bool checkValueLimits(SysObjAdaptorBlock* S, int index, int kind, double lower, double upper,
                      int integerLimit, const resource_core::BaseMsgID& name) {
  dspParamCheckerID checker(0);
  checker.kind = kind;
  checker.lowerLimit = lower;
  checker.upperLimit = upper;
  checker.integerLimit = integerLimit;
  checker.allowInfinite = true;
  checker.setValueClassCheck(dspParamCheckerID::AnyValue);
  return checker.check(S, index, name, 0, 0);
}

std::vector<int> dimensionsOf(SysObjAdaptorBlock* S, int port) {
  const int count = ssGetInputPortNumDimensions(S, port);
  const int* dims = ssGetInputPortDimensions(S, port);
  if (dims == nullptr || count <= 0) return {};
  return std::vector<int>(dims, dims + count);
}

// The type the records report for a port: a scaled double as the type it stands for, whole
// fixed-point numbers of 8, 16 or 32 bits as the integer type, and signed 16-bit audio with 15
// fraction bits as int16.
int reportedType(SysObjAdaptorBlock* S, int port, bool isAudio) {
  int type = ssGetInputPortDataType(S, port);
  if (isInputPortFixpt(S, port)) type = dspGetNonOverrideDTypeIdForScaledDoubleInputPort(S, port);
  if (isAudio && isInputPortFixpt(S, port) && isInputPortSigned(S, port) &&
      dspGetInputPortWordLength(S, port) == 16 && dspGetInputPortFracLength(S, port) == 15) {
    type = MM_DTYPE_INT16;
  }
  return type;
}

std::uint8_t scaledDoubleCode(SysObjAdaptorBlock* S, int port) {
  if (port < 0 || !isInputPortScaledDouble(S, port)) return 0;
  return mmScaledDoubleCode(1, isInputPortSigned(S, port) ? 1 : 0,
                            dspGetInputPortWordLength(S, port));
}

void setDimensions(SysObjAdaptorBlock* S, int port, std::vector<int> dims) {
  int width = 1;
  for (int d : dims) width *= d;
  DimsInfo_tag info{width, static_cast<int>(dims.size()), dims.data()};
  ssSetInputPortDimensionInfo(S, port, &info);
}

// Separate colour signals: each two-dimensional; the chroma planes of YCbCr 4:2:2 are half as
// wide as the luma. False after reporting.
// The dimension of a picture signal along its lines, which 4:2:2 chroma halves: columns when
// rows are picture lines (orientation 2), rows when columns are (orientation 1).
int pictureWidthAxis(SysObjAdaptorBlock* S) { return popup(S, kOrientation) == 2 ? 1 : 0; }

bool propagateColourDimensions(SysObjAdaptorBlock* S, int port, const DimsInfo_tag* info,
                               const avsink::WriterSettings& settings) {
  if (info->numDims > 2) {
    dspError(S, msg::rgbInputDimsWrong());
    return false;
  }
  std::vector<int> copy = {info->numDims > 0 ? info->dims[0] : 1,
                           info->numDims > 1 ? info->dims[1] : 1};
  const bool ycbcr = settings.colourFormat == avsink::kYCbCr422;
  const int width = pictureWidthAxis(S);
  if (port == 0) {
    if (ycbcr) {
      if (copy[width] % 2 != 0) {
        dspError(S, msg::intensityInNotMult2());
        return false;
      }
      copy[width] /= 2;
    }
    setDimensions(S, 1, copy);
    setDimensions(S, 2, copy);
    return true;
  }
  setDimensions(S, 1, copy);
  setDimensions(S, 2, copy);
  if (ycbcr) copy[width] *= 2;
  setDimensions(S, 0, copy);
  return true;
}

// A numeric parameter truncated towards zero, as the library takes whole numbers.
std::int32_t wholeParameter(SysObjAdaptorBlock* S, int index,
                            const resource_core::BaseMsgID& fragment) {
  const double value = dspParam(S, 0, index, fragment).getRealValueAsDouble(0);
  if (!(value == value)) return 0;
  return static_cast<std::int32_t>(
      std::trunc(std::fmin(std::fmax(value, -2147483648.0), 2147483647.0)));
}

// A dialog parameter as users count them, from 1.
std::int64_t parameterNumber(int index) { return index + 1; }

HostLib* hostLib(SysObjAdaptorBlock* S) {
  return static_cast<HostLib*>(ssGetDWork(S, kHostLibWork));
}

// Steps 1 to 5 of the start: the file name, the records, the FLAC rule, the scaled-double codes
// and the same-file guard. False after reporting.
bool prepareStart(SysObjAdaptorBlock* S, const avsink::WriterSettings& settings,
                  const std::string& fileName, std::uint8_t& audioCode, std::uint8_t& videoCode) {
  const std::string audioCompressor = text(S, kAudioCompressor);
  const std::string videoCompressor = text(S, kVideoCompressor);
  switch (avsink::checkFileName(fileName, settings, hasCompressor(audioCompressor))) {
    case avsink::FileNameCheck::kOk:
      break;
    case avsink::FileNameCheck::kFileTypeInvalid:
      dspError(S, msg::fileTypeInvalid());
      return false;
    case avsink::FileNameCheck::kNoExtension:
      dspError(S, msg::fileNameNoExtension());
      return false;
    case avsink::FileNameCheck::kExtensionMismatch:
      dspError(S, msg::fileNameExtensionMismatch());
      return false;
  }

  const int audioPort = settings.audioPort();
  avsink::RecordInputs in;
  in.settings = settings;
  in.audioDataType =
      avsink::audioDataTypeCode(text(S, kAudioDataType)).value_or(avsink::kInheritAudioType);
  in.orientation = popup(S, kOrientation);
  in.sampleTime = ssGetSampleTime(S, 0);
  if (audioPort >= 0 && ssGetInputPortConnected(S, audioPort)) {
    in.audio = {true, dimensionsOf(S, audioPort), reportedType(S, audioPort, true)};
  }
  if (settings.writesVideo() && ssGetInputPortConnected(S, 0)) {
    in.video = {true, dimensionsOf(S, 0), reportedType(S, 0, false)};
  }
  if (hasCompressor(audioCompressor)) {
    if (!audioCompressorBuffer.assign(audioCompressor)) {
      dspError(S, msg::fileNameTooLong());
      return false;
    }
    in.audioCompressor = audioCompressorBuffer.text();
  }
  if (hasCompressor(videoCompressor)) {
    if (!videoCompressorBuffer.assign(videoCompressor)) {
      dspError(S, msg::fileNameTooLong());
      return false;
    }
    in.videoCompressor = videoCompressorBuffer.text();
  }
  auto* audio = static_cast<AudioInfo*>(ssGetDWork(S, kAudioInfoWork));
  auto* video = static_cast<VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
  switch (avsink::fillRecords(in, *audio, *video)) {
    case avsink::RecordOutcome::kSampleTimeNotDiscrete:
      dspError(S, msg::sampleTimeNotDiscrete());
      return false;
    case avsink::RecordOutcome::kFilledVideoRateTooLow:
      dspWarning(msg::videoRateTooLow());
      break;
    case avsink::RecordOutcome::kFilled:
      break;
  }

  if (settings.type()->samplesUpTo24Bits &&
      !avsink::isFlacSampleTypeSupported(in.audioDataType, *audio)) {
    dspError(S, msg::dataTypeUnsupportedFlac());
    return false;
  }

  audioCode = audio->hasAudio ? scaledDoubleCode(S, audioPort) : 0;
  videoCode = video->hasVideo ? scaledDoubleCode(S, 0) : 0;

  if (!avsink::SameFileRegistry::process().claim(fileName, S,
                                                 simulationMode(S) == SS_SIMMODE_ACCELERATED)) {
    dspError(S, msg::sameOutFileNames());
    return false;
  }
  return true;
}

}  // namespace

QX_BLOCK_CALLBACK void mdlCheckParameters(SysObjAdaptorBlock* S) {
  const vqArray* fileName = parameter(S, kFileName);
  const bool emptyAccepted =
      simulationMode(S) == SS_SIMMODE_SIZES_CALL_ONLY && fileName != nullptr && vqIsEmpty(fileName);
  if (!isText(fileName) && !emptyAccepted) {
    dspError(S, msg::fileNameEmpty());
    return;
  }
  if (avsink::streamsCode(text(S, kStreams)) == avsink::kInvalidStreams) {
    dspError(S, msg::invalidParameter(parameterNumber(kStreams)));
    return;
  }
  if (!dspIsPopupParamValid(S, kOrientation, 1, 2)) return;
  DataTypeOverride override = DTO_USE_LOCAL;
  ssGetDataTypeOverride(S, &override);
  if (override == DTO_TRUE_DOUBLES || override == DTO_TRUE_SINGLES) {
    dspError(S, msg::dtTrueDblsNotSupported());
    return;
  }
  if (!dspIsPopupParamValid(S, kImageSignal, 1, 2)) return;
  const std::string fileType = text(S, kFileType);
  if (avsink::isM4a(fileType)) dspWarning(msg::m4aChangedToMpeg4());
  const avsink::WriterSettings settings = settingsOf(S);
  if (settings.fileType == 0) {
    dspError(S, msg::fileTypeInvalid());
    return;
  }
  if (!settings.isAudioOnlyFileType() && !isNonEmptyText(parameter(S, kColourFormat))) {
    dspError(S, msg::invalidParameter(parameterNumber(kColourFormat)));
    return;
  }
  if (settings.isAudioOnlyFileType() && !isNonEmptyText(parameter(S, kAudioDataType))) {
    dspError(S, msg::invalidParameter(parameterNumber(kAudioDataType)));
    return;
  }
  if (!avsink::audioDataTypeCode(text(S, kAudioDataType))) {
    dspError(S, msg::dataTypeUnknown());
    return;
  }
  if (!isNonEmptyText(parameter(S, kPluginPath))) {
    dspError(S, msg::pluginPathsNonChar());
    return;
  }
  if (!isNonEmptyText(parameter(S, kConverterPath))) {
    dspError(S, msg::converterPathNonChar());
    return;
  }
  if (!isNonEmptyText(parameter(S, kFilterPath))) {
    dspError(S, msg::filterPathNonChar());
    return;
  }
  if (settings.type()->videoQuality && settings.streams == avsink::kVideoOnly &&
      !checkValueLimits(S, kVideoQuality, dspParamCheckerID::WithinLimits, 0.0, 100.0, 100,
                        fragment::mapBlkVideoQuality())) {
    return;
  }
  if (settings.type()->compressionFactor &&
      !checkValueLimits(S, kCompressionFactor, dspParamCheckerID::AtLeastLower, 1.0, 0.0, 0,
                        fragment::mapBlkCompressionFactor())) {
    return;
  }
}

QX_BLOCK_CALLBACK void mdlInitializeSizes(SysObjAdaptorBlock* S) {
  if (!registerBlockParams(S, kParameterCount)) return;
  ssSetModelReferenceSampleTimeInheritanceRule(S, 1);
  for (int i = 0; i < kParameterCount; ++i) ssSetBlockParamNotTunable(S, i);
  const avsink::WriterSettings settings = settingsOf(S);
  const int ports = settings.portCount();
  if (!ssSetNumInputPorts(S, ports)) return;
  if (!ssSetNumOutputPorts(S, 0)) return;
  for (int p = 0; p < ports; ++p) {
    ssSetInputPortDimensionInfo(S, p, getDefaultDimensionInfo());
    ssSetInputPortWidth(S, p, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, p, DYNAMICALLY_TYPED);
    ssSetInputPortFrameData(S, p, FRAME_INHERITED);
    ssSetInputPortRequiredContiguous(S, p, 1);
    ssSetInputPortDirectFeedThrough(S, p, 0);
    ssSetInputPortOptimOpts(S, p, 0);
  }
  ssSetNumSampleTimes(S, 1);
  ssSetSimStateCompliance(S, 4);
  ssSetZEBCG(S, 1);
  ssSetOptions(S, 0x20280002u);
  ssAllowSignalsWithMoreThan2D(S);
}

QX_BLOCK_CALLBACK void mdlInitializeSampleTimes(SysObjAdaptorBlock* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

QX_BLOCK_CALLBACK void mdlSetWorkWidths(SysObjAdaptorBlock* S) {
  if (!SUtil::declareMediaWorkVectors(S, SUtil::kMediaWorkVectors)) return;
  if (!ssSetNumRunTimeParams(S, 3)) {
    dspError(S, msg::rtpAllocFailed());
    return;
  }
  const int pathParameters[] = {kPluginPath, kConverterPath, kFilterPath};
  for (int i = 0; i < 3; ++i) {
    const std::string path = text(S, pathParameters[i]);
    const int length = static_cast<int>(path.size()) + 1;
    if (!ConvertDTypeAndCreateRTP(S, path.c_str(), 1, &length, SS_UINT8, 0, i,
                                  kRunTimeParameterNames[i], SS_UINT8, 0, 0, 0, nullptr)) {
      return;
    }
  }
}

QX_BLOCK_CALLBACK void mdlSetInputPortDataType(SysObjAdaptorBlock* S, int port, int dataType) {
  ssSetInputPortDataType(S, port, dataType);
  const avsink::WriterSettings settings = settingsOf(S);
  if (port == settings.audioPort() && ssGetInputPortConnected(S, port)) {
    if (!dspIsDataTypeSupported(S, dataType, 0, 0, nullptr, 0x625F, 0)) return;
    const int plain = dspGetNonOverrideDTypeIdForScaledDoubleInputPort(S, port);
    if (isInputPortFixpt(S, port) && (plain < SS_INT8 || plain > SS_UINT32)) {
      if (!isInputPortSigned(S, port) || dspGetInputPortWordLength(S, port) != 16 ||
          dspGetInputPortFracLength(S, port) != 15) {
        dspError(S, msg::audioInFixptTypeWrong());
      }
      return;
    }
    dspIsDataTypeSupported(S, dataType, 0, 0, nullptr, 0x605B, 0);
    return;
  }
  if (!settings.isVideoPort(port) || !ssGetInputPortConnected(S, port)) return;
  if (!dspIsDataTypeSupported(S, dataType, 0, 0, nullptr, 0x61FF, 0)) return;
  const int plain = dspGetNonOverrideDTypeIdForScaledDoubleInputPort(S, port);
  if (isInputPortFixpt(S, port) && (plain < SS_INT8 || plain > SS_UINT32)) {
    dspError(S, msg::inputFixpt());
    return;
  }
  if (settings.separateColourSignals()) {
    for (int p = 0; p < 3; ++p) ssSetInputPortDataType(S, p, dataType);
  }
}

QX_BLOCK_CALLBACK void mdlSetInputPortDimensionInfo(SysObjAdaptorBlock* S, int port,
                                                    const DimsInfo_tag* info) {
  if (!ssSetInputPortDimensionInfo(S, port, info)) return;
  const avsink::WriterSettings settings = settingsOf(S);
  // Colour settings count only where video is written: without it port 0 is the audio port.
  if (settings.isVideoPort(port) && settings.separateColourSignals()) {
    if (!propagateColourDimensions(S, port, info, settings)) return;
  } else if (settings.isVideoPort(port)) {
    if (info->numDims == 3 && info->dims[2] != 3) {
      dspError(S, msg::imageNotMxNx3());
      return;
    }
    if (info->numDims != 2 && info->numDims != 3) {
      dspError(S, msg::imgInNotMxNOrMxNx3());
      return;
    }
  } else if (port == settings.audioPort()) {
    if (info->numDims > 2) {
      dspError(S, msg::audioInNotVecOrMat());
      return;
    }
    const media::WriterFileType* type = settings.type();
    if (type != nullptr && type->maxChannels > 0 && info->numDims == 2 &&
        info->dims[1] > type->maxChannels) {
      dspError(S, msg::mpeg4TooManyOutputChannels());
      return;
    }
  }
  ssSetInputPortDimensionInfo(S, port, info);
}

QX_BLOCK_CALLBACK void mdlSetDefaultPortDimensionInfo(SysObjAdaptorBlock* S) {
  const avsink::WriterSettings settings = settingsOf(S);
  for (int p = 0; p < settings.videoPortCount(); ++p) {
    if (!isInputDynamicallySized(S, p)) continue;
    if (!settings.separateColourSignals()) {
      setDimensions(S, p, {2, 2, 3});
    } else if (settings.colourFormat == avsink::kYCbCr422 && p > 0) {
      setDimensions(S, p,
                    pictureWidthAxis(S) == 1 ? std::vector<int>{2, 1} : std::vector<int>{1, 2});
    } else {
      setDimensions(S, p, {2, 2});
    }
  }
  const int audioPort = settings.audioPort();
  if (audioPort >= 0 && isInputDynamicallySized(S, audioPort)) setDimensions(S, audioPort, {2, 1});
}

QX_BLOCK_CALLBACK void mdlStart(SysObjAdaptorBlock* S) {
  const avsink::WriterSettings settings = settingsOf(S);
  const std::string fileName = text(S, kFileName);
  std::uint8_t audioCode = 0, videoCode = 0;
  if (!prepareStart(S, settings, fileName, audioCode, videoCode)) return;
  const std::int32_t quality = wholeParameter(S, kVideoQuality, fragment::mapBlkVideoQuality());
  const std::int32_t factor =
      wholeParameter(S, kCompressionFactor, fragment::mapBlkCompressionFactor());

  HostLib* lib = hostLib(S);
  CreateHostLibrary(writerLibraryName, lib);
  if (!IsErrorSet(GetErrorBuffer(lib))) {
    auto* audio = static_cast<AudioInfo*>(ssGetDWork(S, kAudioInfoWork));
    auto* video = static_cast<VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
    LibCreate_AvWriteLib(lib, nullptr, fileName.c_str(), settings.fileType, audio, video, audioCode,
                         videoCode, static_cast<const char*>(GetRTPDataPtr(S, 0)),
                         static_cast<const char*>(GetRTPDataPtr(S, 1)),
                         static_cast<const char*>(GetRTPDataPtr(S, 2)), quality, factor);
    if (IsErrorSet(GetErrorBuffer(lib))) {
      dspError(S, msg::libCreateAvWriteLib(std::string(GetErrorBuffer(lib))));
      return;
    }
    const int audioPort = settings.audioPort();
    const bool videoFed = settings.writesVideo() && ssGetInputPortConnected(S, 0);
    const bool audioFed = audioPort >= 0 && ssGetInputPortConnected(S, audioPort);
    // Colour ports 2 and 3 alone feed nothing: the picture needs its first plane. (Generated
    // code needs every input fed, and says so itself.)
    if (!videoFed && !audioFed && !ssZEBGenIsCodeGen(S)) dspWarning(msg::nothingToWrite());
    if ((videoFed || audioFed) && simulationMode(S) == SS_SIMMODE_NORMAL && !ssZEBGenIsCodeGen(S)) {
      LibStart(lib);
    }
  }
  if (IsErrorSet(GetErrorBuffer(lib))) {
    dspError(S, msg::libCreateAvWriteLib(std::string(GetErrorBuffer(lib))));
  }
}

QX_BLOCK_CALLBACK void mdlOutputs(SysObjAdaptorBlock*, int) {}

QX_BLOCK_CALLBACK void mdlUpdate(SysObjAdaptorBlock* S, int) {
  const avsink::WriterSettings settings = settingsOf(S);
  auto signal = [S](int port) { return const_cast<void*>(ssGetInputPortSignal(S, port)); };
  void* audio = nullptr;
  void* video[3] = {nullptr, nullptr, nullptr};
  const int audioPort = settings.audioPort();
  if (audioPort >= 0 && ssGetInputPortConnected(S, audioPort)) audio = signal(audioPort);
  if (settings.writesVideo() && ssGetInputPortConnected(S, 0)) {
    video[0] = signal(0);
    if (settings.separateColourSignals()) {
      video[1] = signal(1);
      video[2] = signal(2);
    }
  }
  HostLib* lib = hostLib(S);
  LibUpdate_AvWriteLib(lib, audio, video[0], video[1], video[2]);
  char* error = GetErrorBuffer(lib);
  if (IsErrorSet(error)) {
    dspError(S, msg::libUpdateAvWriteLib(std::string(error)));
    error[0] = '\0';
  }
}

// A file that cannot be finished (a full disk, a file-size limit) is lost, so its reason is
// reported, where a run that had no error before makes it the run's error.
QX_BLOCK_CALLBACK void mdlTerminate(SysObjAdaptorBlock* S) {
  if (ssGetNumDWork(S) == 0 || ssGetDWork(S, kHostLibWork) == nullptr) return;
  avsink::SameFileRegistry::process().release(S);
  HostLib* lib = hostLib(S);
  char* error = GetErrorBuffer(lib);
  error[0] = '\0';  // an earlier error is reported already
  LibTerminate(lib);
  const std::string unfinished = IsErrorSet(error) ? error : "";
  LibDestroy(lib, 0);
  DestroyHostLibrary(lib);
  if (!unfinished.empty()) dspError(S, msg::libTerminateAvWriteLib(unfinished));
}

// Code generation, after mdlStart filled the records: they and the texts and codes of now become
// the constants of the generated code (writer_codegen.h).
QX_BLOCK_CALLBACK void mdlZEBCG(SysObjAdaptorBlock* S, ZEBCG::CodeGenHandle* handle) {
  const avsink::WriterSettings settings = settingsOf(S);
  avsink::WriterCode code;
  code.fileName = text(S, kFileName);
  code.fileType = settings.fileType;
  code.audioInfo = static_cast<const AudioInfo*>(ssGetDWork(S, kAudioInfoWork));
  code.videoInfo = static_cast<const VideoInfo*>(ssGetDWork(S, kVideoInfoWork));
  code.audioCompressor = text(S, kAudioCompressor);
  code.videoCompressor = text(S, kVideoCompressor);
  const int audioPort = settings.audioPort();
  code.audioScaledDouble = code.audioInfo->hasAudio ? scaledDoubleCode(S, audioPort) : 0;
  code.videoScaledDouble = code.videoInfo->hasVideo ? scaledDoubleCode(S, 0) : 0;
  code.pluginPath = static_cast<const char*>(GetRTPDataPtr(S, 0));
  code.converterPath = static_cast<const char*>(GetRTPDataPtr(S, 1));
  code.filterPath = static_cast<const char*>(GetRTPDataPtr(S, 2));
  code.videoQuality =
      static_cast<std::uint32_t>(wholeParameter(S, kVideoQuality, fragment::mapBlkVideoQuality()));
  code.compressionFactor = static_cast<std::uint32_t>(
      wholeParameter(S, kCompressionFactor, fragment::mapBlkCompressionFactor()));
  if (audioPort >= 0 && ssGetInputPortConnected(S, audioPort)) code.audioPort = audioPort;
  if (settings.writesVideo() && ssGetInputPortConnected(S, 0)) {
    code.videoPorts = settings.separateColourSignals() ? 3 : 1;
  }
  ZEBCG_AvWriteLib(S, handle, std::move(code)).constructCode();
}

QX_MODULE_ENTRY void vokFunction(int, vqArray*[], int, const vqArray*[]) {}
