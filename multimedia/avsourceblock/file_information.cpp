#include "file_information.h"

#include <cstring>
#include <optional>
#include <string>

namespace avsource {
namespace {

// The first element's fields; a missing field reads as nothing.
class Fields {
 public:
  explicit Fields(const vqArray* info) : info_(info) {}
  const vqArray* get(const char* name) const { return vqGetField(info_, size_t{0}, name); }
  std::optional<bool> flag(const char* name) const {
    const vqArray* value = get(name);
    if (value == nullptr || vqIsEmpty(value) || !(vqIsLogical(value) || vqIsNumeric(value))) {
      return std::nullopt;
    }
    return vqGetScalar(value) != 0;
  }
  std::optional<double> number(const char* name) const {
    const vqArray* value = get(name);
    if (value == nullptr || vqIsEmpty(value) || !(vqIsNumeric(value) || vqIsLogical(value))) {
      return std::nullopt;
    }
    return vqGetScalar(value);
  }

 private:
  const vqArray* info_;
};

bool isStructure(const vqArray* info) {
  if (info == nullptr) return false;
  const vqClassID id = vqGetClassID(info);
  return (id == vqSTRUCT_CLASS || id == vqOBJECT_CLASS) && vqGetNumberOfElements(info) > 0;
}

}  // namespace

int fileAudioDataType(const vqArray* info) {
  if (!isStructure(info)) return MM_DTYPE_UINT8;
  const Fields fields(info);
  const std::optional<double> bits = fields.number("audioNumBits");
  const std::optional<bool> isFloat = fields.flag("audioIsFloat");
  if (!bits || !isFloat) return MM_DTYPE_UINT8;
  if (*isFloat) return *bits > 32 ? MM_DTYPE_DOUBLE : MM_DTYPE_SINGLE;
  if (*bits <= 8) return MM_DTYPE_UINT8;
  return *bits <= 16 ? MM_DTYPE_INT16 : MM_DTYPE_INT32;
}

const char* decodeFileInformation(const vqArray* info, const ReaderChoices& choices,
                                  AudioInfo& audio, VideoInfo& video) {
  if (!isStructure(info)) return kNotFileInformation;
  const Fields fields(info);
  const std::optional<bool> hasAudio = fields.flag("hasAudio");
  const std::optional<bool> hasVideo = fields.flag("hasVideo");
  const std::optional<bool> useMediaReader = fields.flag("useMediaReader");
  if (!hasAudio || !hasVideo || !useMediaReader) return kNotFileInformation;

  audio.hasAudio = *hasAudio && choices.audioWanted ? 1 : 0;
  if (*hasAudio) {
    const auto rate = fields.number("audioSampleRate");
    const auto bits = fields.number("audioNumBits");
    const auto channels = fields.number("audioNumChannels");
    const auto isFloat = fields.flag("audioIsFloat");
    if (!rate || !bits || !channels || !isFloat) return kNotFileInformation;
    audio.sampleRate = *rate;
    audio.bitsPerSample = static_cast<std::int32_t>(toInt64(*bits));
    audio.numChannels = static_cast<std::int32_t>(toInt64(*channels));
    audio.isFloat = *isFloat ? 1 : 0;
    audio.frameLength = choices.frameLength;
    audio.dataType = choices.audioDataType;
    audio.compressor = nullptr;
  }

  if (!*hasVideo) {
    video.hasVideo = 0;
    video.useMMPlugin = *useMediaReader ? 1 : 0;
    return nullptr;
  }
  const auto fps = fields.number("videoFramesPerSecond");
  const auto computedFps = fields.number("videoFPSComputed");
  const auto width = fields.number("videoWidthInPixels");
  const auto height = fields.number("videoHeightInPixels");
  const vqArray* format = fields.get("videoFormat");
  if (!fps || !computedFps || !width || !height || format == nullptr || !vqIsChar(format)) {
    return kNotFileInformation;
  }
  const std::string fourcc = textOf(format);
  const bool yuy2 = fourcc.compare(0, 4, "YUY2") == 0 && fourcc.size() >= 4;
  const bool rgb = fourcc.compare(0, 4, "RGB ") == 0 && fourcc.size() >= 4;
  if (!yuy2 && !rgb) return kInvalidFourcc;

  video.hasVideo = choices.videoWanted ? 1 : 0;
  video.frameRate = *fps;
  video.computedFrameRate = *computedFps;
  std::memcpy(video.fourcc, fourcc.data(), 4);
  video.numPlanes = choices.colour == kIntensity ? 1 : 3;
  video.signalLayout =
      choices.colour == kIntensity || (choices.colour == kRgb && choices.imageSignal == 1)
          ? MM_LAYOUT_ONE_SIGNAL
          : MM_LAYOUT_SEPARATE_SIGNALS;
  const auto w = static_cast<std::int32_t>(toInt64(*width));
  const auto h = static_cast<std::int32_t>(toInt64(*height));
  for (int plane = 0; plane < video.numPlanes; ++plane) {
    video.planeWidth[plane] = plane > 0 && yuy2 ? w / 2 : w;
    video.planeHeight[plane] = h;
  }
  video.dataType = choices.videoDataType;
  video.orientation = choices.orientation;
  video.compressor = nullptr;
  video.useMMPlugin = *useMediaReader ? 1 : 0;
  return nullptr;
}

}  // namespace avsource
