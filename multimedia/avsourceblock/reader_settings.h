// What the reader block decodes from its dialog: the colour formats and output streams, the data
// type override rule and the loop settings handed to the run-time library, over the parameter
// indices and data type texts of its face (avsourceblock/reader_parameters.h). Pure functions
// over host values, so that every callback decodes the parameters afresh and tests can drive them
// without a simulator.
//
//   const ReaderChoices choices = readChoices([&](int i) { return ssGetBlockParam(S, i); },
//                                             override, appliesTo);
//   if (choices.audioWanted) ...
//
// Parameter values are borrowed; nothing here keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "avsourceblock/reader_parameters.h"
#include "quarix/array.h"

namespace avsource {

// The colour format code passed to the run-time library.
enum ColourFormat : std::uint8_t { kOtherColour = 0, kRgb = 1, kIntensity = 2, kYCbCr422 = 3 };

ColourFormat colourFormatFromText(std::string_view text);
// Audio is output when the streams text contains "udio", video when it contains "ideo".
bool streamsIncludeAudio(std::string_view streams);
bool streamsIncludeVideo(std::string_view streams);

// Under the scaled-doubles override (setting 1) a single becomes double, unless the override
// applies to fixed-point types only (2). Other settings and types pass unchanged.
int overriddenDataType(int dataType, int overrideSetting, int appliesTo);

// The double truncated towards zero to a 64-bit integer; NaN gives 0 and values beyond the range
// the nearest end, where a plain conversion would be undefined.
std::int64_t toInt64(double value);

// The limits of the numeric settings, which the block checks with its other parameters.
// Times to play: a whole number of at least 1, or +Inf (forever).
bool isValidTimesToPlay(double times);
// Samples per audio frame: a whole number from 1 to 2147483647.
bool isValidSamplesPerAudioFrame(double samples);
// Desired sample time: positive and finite.
bool isValidSampleTime(double seconds);

// What the library is told about plays: with play repeatedly on, forever for an infinite count,
// else the count minus one, narrowed to 32 bits; both 0 with play repeatedly off.
struct LoopSettings {
  std::int32_t repeatCount = 0;
  std::uint8_t playForever = 0;
};
LoopSettings loopSettings(bool playRepeatedly, double timesToPlay);

// A parameter's text (UTF-8), or "" for a value that is not character data.
std::string textOf(const vqArray* value);
// A checkbox or numeric parameter as a double; 0 for null or empty.
double numberOf(const vqArray* value);

using ParameterLookup = std::function<const vqArray*(int index)>;

// The decoded dialog, everything the structure decoder, the ports and the run time need.
struct ReaderChoices {
  bool audioWanted = false;  // streams contain "udio" and audio off is not set
  bool videoWanted = false;  // streams contain "ideo"
  int audioDataType = -1;    // after the override rule; the file's own for "Inherit from file"
  int videoDataType = -1;
  int orientation = 1;  // VideoInfo.orientation: 2 - the popup value
  ColourFormat colour = kOtherColour;
  int imageSignal = 1;
  int frameLength = 0;           // samples per audio frame, truncated
  bool frameBasedAudio = false;  // audio framing popup 2
  bool endOfFileOutput = false;
  bool endOfLoopOutput = false;
  bool inheritSampleTime = false;
  double sampleTime = 0;  // the desired sample time
  double timesToPlay = 1;
  bool playRepeatedly = false;
};

ReaderChoices readChoices(const ParameterLookup& parameter, int overrideSetting, int appliesTo);

}  // namespace avsource
