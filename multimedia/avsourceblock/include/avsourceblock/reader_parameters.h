// The reader block's dialog as a program sees it: the parameters' order and the data type texts
// its type popups take. Part of the block's published face (with avsourceblock/reader_dialog.h);
// how the block decodes these into records and ports stays inside the module.
//
//   std::vector<quarix::Value> p(avsource::kParameterCount);
//   p[avsource::kAudioDataType] = text(avsource::kInheritFromFile);
//   avsource::dataTypeText(port.dataType);  // "int16" for a port of data type id 4
//
// Plain values and pure functions.
#pragma once

#include <string_view>

namespace avsource {

// Dialog parameters, by 0-based index.
enum Parameter : int {
  kFileName = 0,
  kFileInformation = 1,
  kVideoDataType = 2,
  kOrientation = 3,
  kAudioDataType = 4,
  kOutputStreams = 5,
  kPlayRepeatedly = 6,
  kTimesToPlay = 7,
  kInheritSampleTime = 8,
  kSampleTime = 9,
  kAudioOff = 10,
  kColourFormat = 11,
  kEndOfFileOutput = 12,
  kEndOfLoopOutput = 13,
  kImageSignal = 14,
  kSamplesPerAudioFrame = 15,
  kPluginPath = 16,
  kAudioFraming = 17,
  kConverterPath = 18,
  kParameterCount = 19,
};

// The type popups' choice that takes the type from the file.
inline constexpr std::string_view kInheritFromFile = "Inherit from file";

// A data type text as a data type id: "double" 0 ... "boolean" 8, "Inherit from file" 3 (uint8),
// anything else -1. Exact and case-sensitive; only the first 63 characters count.
int dataTypeFromText(std::string_view text);
// The text is "Inherit from file" (as dataTypeFromText reads it). For the audio output it asks
// for the file's own sample type, for the video output for uint8.
bool isInheritFromFile(std::string_view text);
// The text of a data type id 0 to 8 ("double" ... "boolean"); "" for any other id.
std::string_view dataTypeText(int dataType);

}  // namespace avsource
