// The writer block's dialog parameters by index, its settings as codes, and what follows from them:
// which streams it writes, whether colours come as separate signals, and how its input ports are
// numbered.
//
//   WriterSettings settings;
//   settings.fileType = fileTypeCode("mpeg4");   // MPEG4 (7); "M4A" gives 7 as well
//   settings.streams = streamsCode("Video and audio");
//   settings.colourFormat = colourFormatCode("RGB", settings.fileType);
//   settings.imageSignal = kOneSignal;
//   settings.portCount();  // 2: the image, then the audio frame
//
// Plain values, decoded afresh from the parameters wherever the block needs them; nothing here
// talks to the simulator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "media/writer_file_types.h"

namespace avsink {

// Dialog parameters, by 0-based index.
enum Parameter : int {
  kFileName = 0,
  kVideoCompressor = 1,
  kOrientation = 2,
  kAudioCompressor = 3,
  kStreams = 4,
  kImageSignal = 5,
  kFileType = 6,
  kAudioDataType = 7,
  kColourFormat = 8,
  kPluginPath = 9,
  kConverterPath = 10,
  kFilterPath = 11,
  kVideoQuality = 12,
  kCompressionFactor = 13,
  kParameterCount = 14,
};

// Streams to write (kStreams).
enum Streams : int { kVideoAndAudio = 1, kVideoOnly = 2, kAudioOnly = 3, kInvalidStreams = 4 };
// Image signal (kImageSignal).
enum ImageSignal : int { kOneSignal = 1, kSeparateSignals = 2 };
// Colour format (kColourFormat).
enum ColourFormat : int { kIntensity = 0, kRgb = 1, kYCbCr422 = 3 };
// The audio data type code meaning "the input's own type".
inline constexpr int kInheritAudioType = 8;

// The code of a file type's name or alias (media/writer_file_types.h), in any letter case:
// "M4A" is MPEG4's; 0 for any other text.
int fileTypeCode(std::string_view text);
// The text is MPEG4's alias, which names a file of sound alone.
bool isM4a(std::string_view text);
// 1 to 3, or 4 for any other text.
int streamsCode(std::string_view text);
// RGB 1, YCbCr 4:2:2 3, anything else 0; always 0 for an audio-only file type.
int colourFormatCode(std::string_view text, int fileType);
// A simulator data type id (9: 24-bit integers, 8: inherit), or nullopt for an unknown text.
std::optional<int> audioDataTypeCode(std::string_view text);

struct WriterSettings {
  int fileType = 0;
  int streams = kVideoAndAudio;
  int imageSignal = kOneSignal;
  int colourFormat = kRgb;

  // The file type's row; null for an unknown code.
  const media::WriterFileType* type() const;
  bool isAudioOnlyFileType() const;
  bool writesVideo() const;
  bool writesAudio() const;
  bool separateColourSignals() const;
  // 0, 1 or 3.
  int videoPortCount() const;
  // The audio port's index, or -1 when no audio is written.
  int audioPort() const;
  int portCount() const;
  bool isVideoPort(int port) const { return port >= 0 && port < videoPortCount(); }
};

}  // namespace avsink
