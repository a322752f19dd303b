// The writer block's dialog settings as codes, and what follows from them: which streams it
// writes, whether colours come as separate signals, and how its input ports are numbered.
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

namespace avsink {

// Streams to write (dialog parameter 5).
enum Streams : int { kVideoAndAudio = 1, kVideoOnly = 2, kAudioOnly = 3, kInvalidStreams = 4 };
// Image signal (dialog parameter 6).
enum ImageSignal : int { kOneSignal = 1, kSeparateSignals = 2 };
// Colour format (dialog parameter 9).
enum ColourFormat : int { kIntensity = 0, kRgb = 1, kYCbCr422 = 3 };
// The audio data type code meaning "the input's own type".
inline constexpr int kInheritAudioType = 8;

// The file type code, 1 (AVI) to 8 (MJ2000); "M4A" is 7 (MPEG4); 0 for any other text.
int fileTypeCode(std::string_view text);
bool isM4a(std::string_view text);
// 1 to 3, or 4 for any other text.
int streamsCode(std::string_view text);
// RGB 1, YCbCr 4:2:2 3, anything else 0; always 0 for an audio-only file type.
int colourFormatCode(std::string_view text, int fileType);
// A simulator data type id (9: 24-bit integers, 8: inherit), or nullopt for an unknown text.
std::optional<int> audioDataTypeCode(std::string_view text);
// The extension a file type is written with ("avi", ..., "mj2"); empty for an unknown code.
std::string expectedExtension(int fileType);
// Texts compare equal ignoring ASCII letter case, over their whole length.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct WriterSettings {
  int fileType = 0;
  int streams = kVideoAndAudio;
  int imageSignal = kOneSignal;
  int colourFormat = kRgb;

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
