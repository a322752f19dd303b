#include "avsinkblock/writer_settings.h"

#include <array>
#include <utility>

#include "fl/ascii.h"
#include "mmrecords.h"

namespace avsink {

int fileTypeCode(std::string_view text) {
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    if (fl::ascii::equalIgnoringCase(text, type.name)) return type.code;
    if (type.alias != nullptr && fl::ascii::equalIgnoringCase(text, type.alias)) return type.code;
  }
  return 0;
}

bool isM4a(std::string_view text) {
  const media::WriterFileType* mpeg4 = media::writerFileType(MM_FILE_MPEG4);
  return fl::ascii::equalIgnoringCase(text, mpeg4->alias);
}

int streamsCode(std::string_view text) {
  if (fl::ascii::equalIgnoringCase(text, "Video and audio")) return kVideoAndAudio;
  if (fl::ascii::equalIgnoringCase(text, "Video only")) return kVideoOnly;
  if (fl::ascii::equalIgnoringCase(text, "Audio only")) return kAudioOnly;
  return kInvalidStreams;
}

int colourFormatCode(std::string_view text, int fileType) {
  if (WriterSettings{fileType}.isAudioOnlyFileType()) return kIntensity;
  if (fl::ascii::equalIgnoringCase(text, "RGB")) return kRgb;
  if (fl::ascii::equalIgnoringCase(text, "YCbCr 4:2:2")) return kYCbCr422;
  return kIntensity;
}

std::optional<int> audioDataTypeCode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, int>, 14> kTypes = {{
      {"uint8", MM_DTYPE_UINT8},
      {"8-bit integer", MM_DTYPE_UINT8},
      {"int16", MM_DTYPE_INT16},
      {"16-bit integer", MM_DTYPE_INT16},
      {"int24", MM_DTYPE_INT24},
      {"24-bit integer", MM_DTYPE_INT24},
      {"int32", MM_DTYPE_INT32},
      {"32-bit integer", MM_DTYPE_INT32},
      {"single", MM_DTYPE_SINGLE},
      {"32-bit float", MM_DTYPE_SINGLE},
      {"double", MM_DTYPE_DOUBLE},
      {"64-bit float", MM_DTYPE_DOUBLE},
      {"inherit", kInheritAudioType},
      {"Determine from input data type", kInheritAudioType},
  }};
  for (const auto& [name, code] : kTypes) {
    if (fl::ascii::equalIgnoringCase(text, name)) return code;
  }
  return std::nullopt;
}

const media::WriterFileType* WriterSettings::type() const {
  return media::writerFileType(fileType);
}

bool WriterSettings::isAudioOnlyFileType() const {
  const media::WriterFileType* row = type();
  return row != nullptr && !row->takesVideo();
}

bool WriterSettings::writesVideo() const {
  return !isAudioOnlyFileType() && (streams == kVideoAndAudio || streams == kVideoOnly);
}

bool WriterSettings::writesAudio() const {
  return isAudioOnlyFileType() || streams == kVideoAndAudio || streams == kAudioOnly;
}

bool WriterSettings::separateColourSignals() const {
  if (isAudioOnlyFileType()) return false;
  return colourFormat == kYCbCr422 || (colourFormat == kRgb && imageSignal == kSeparateSignals);
}

int WriterSettings::videoPortCount() const {
  if (!writesVideo()) return 0;
  return separateColourSignals() ? 3 : 1;
}

int WriterSettings::audioPort() const { return writesAudio() ? videoPortCount() : -1; }

int WriterSettings::portCount() const { return videoPortCount() + (writesAudio() ? 1 : 0); }

}  // namespace avsink
