#include "reader_settings.h"

#include "file_information.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace avsource {

ColourFormat colourFormatFromText(std::string_view text) {
  if (text == "RGB") return kRgb;
  if (text == "Intensity") return kIntensity;
  if (text == "YCbCr 4:2:2") return kYCbCr422;
  return kOtherColour;
}

bool streamsIncludeAudio(std::string_view streams) {
  return streams.find("udio") != std::string_view::npos;
}
bool streamsIncludeVideo(std::string_view streams) {
  return streams.find("ideo") != std::string_view::npos;
}

int overriddenDataType(int dataType, int overrideSetting, int appliesTo) {
  if (overrideSetting == 1 && dataType == 1 && appliesTo != 2) return 0;
  return dataType;
}

std::int64_t toInt64(double value) {
  using Limits = std::numeric_limits<std::int64_t>;
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return Limits::max();
  if (value <= -9223372036854775808.0) return Limits::min();
  return static_cast<std::int64_t>(value);
}

bool isValidTimesToPlay(double times) {
  return times == std::numeric_limits<double>::infinity() ||
         (times >= 1 && std::isfinite(times) && std::trunc(times) == times);
}

bool isValidSamplesPerAudioFrame(double samples) {
  return samples >= 1 && samples <= std::numeric_limits<std::int32_t>::max() &&
         std::trunc(samples) == samples;
}

bool isValidSampleTime(double seconds) { return seconds > 0 && std::isfinite(seconds); }

LoopSettings loopSettings(bool playRepeatedly, double timesToPlay) {
  LoopSettings settings;
  if (!playRepeatedly) return settings;
  if (std::isinf(timesToPlay)) {
    // Forever: no count to convert (the conversion of an infinite value has no result).
    settings.playForever = 1;
    return settings;
  }
  settings.repeatCount = static_cast<std::int32_t>(toInt64(timesToPlay) - 1);
  return settings;
}

std::string textOf(const vqArray* value) {
  if (value == nullptr || !vqIsChar(value)) return "";
  const std::unique_ptr<char, void (*)(void*)> text(vqArrayToString(value), vqFree);
  return text ? std::string(text.get()) : std::string();
}

double numberOf(const vqArray* value) {
  if (value == nullptr || vqIsEmpty(value)) return 0;
  return vqGetScalar(value);
}

ReaderChoices readChoices(const ParameterLookup& parameter, int overrideSetting, int appliesTo) {
  ReaderChoices c;
  const std::string streams = textOf(parameter(kOutputStreams));
  c.audioWanted = streamsIncludeAudio(streams) && numberOf(parameter(kAudioOff)) == 0;
  c.videoWanted = streamsIncludeVideo(streams);
  const std::string audioType = textOf(parameter(kAudioDataType));
  c.audioDataType = overriddenDataType(isInheritFromFile(audioType)
                                           ? fileAudioDataType(parameter(kFileInformation))
                                           : dataTypeFromText(audioType),
                                       overrideSetting, appliesTo);
  c.videoDataType = overriddenDataType(dataTypeFromText(textOf(parameter(kVideoDataType))),
                                       overrideSetting, appliesTo);
  c.orientation = 2 - static_cast<int>(numberOf(parameter(kOrientation)));
  c.colour = colourFormatFromText(textOf(parameter(kColourFormat)));
  c.imageSignal = static_cast<int>(numberOf(parameter(kImageSignal)));
  const double frameLength = numberOf(parameter(kSamplesPerAudioFrame));
  c.frameLength = std::isfinite(frameLength) && std::abs(frameLength) < 2147483648.0
                      ? static_cast<int>(frameLength)
                      : 0;
  c.frameBasedAudio = numberOf(parameter(kAudioFraming)) == 2;
  c.endOfFileOutput = numberOf(parameter(kEndOfFileOutput)) != 0;
  c.endOfLoopOutput = numberOf(parameter(kEndOfLoopOutput)) != 0;
  c.inheritSampleTime = numberOf(parameter(kInheritSampleTime)) != 0;
  c.sampleTime = numberOf(parameter(kSampleTime));
  c.timesToPlay = numberOf(parameter(kTimesToPlay));
  c.playRepeatedly = numberOf(parameter(kPlayRepeatedly)) != 0;
  return c;
}

}  // namespace avsource
