#include "avsinkblock/writer_dialog.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "fl/ascii.h"

namespace avsink {
namespace {

quarix::Value text(const std::string& value) {
  return quarix::Value(vqCreateString(value.c_str()));
}
quarix::Value number(double value) { return quarix::Value(vqCreateDoubleScalar(value)); }

}  // namespace

std::vector<quarix::Value> WriterDialog::parameters() const {
  std::vector<quarix::Value> p;
  p.push_back(text(fileName));
  p.push_back(text(videoCompressor));
  p.push_back(number(orientation));
  p.push_back(text(audioCompressor));
  p.push_back(text(streams));
  p.push_back(number(imageSignal));
  p.push_back(text(fileType));
  p.push_back(text(audioDataType));
  p.push_back(text(colourFormat));
  p.push_back(text(pluginPath));
  p.push_back(text(converterPath));
  p.push_back(text(filterPath));
  p.push_back(number(videoQuality));
  p.push_back(number(compressionFactor));
  return p;
}

WriterSettings WriterDialog::settings() const {
  WriterSettings s;
  s.fileType = fileTypeCode(fileType);
  s.streams = streamsCode(streams);
  s.imageSignal = imageSignal;
  s.colourFormat = colourFormatCode(colourFormat, s.fileType);
  return s;
}

WriterSettings addWriter(quarix::sim::Model& model, const std::string& name,
                         const WriterDialog& dialog) {
  model.addBlock(name, "avsinkblock", dialog.parameters());
  return dialog.settings();
}

std::string fileTypeForName(const std::string& fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes = {{
      {".avi", "AVI"},
      {".wav", "WAV"},
      {".wmv", "WMV"},
      {".wma", "WMA"},
      {".flac", "FLAC"},
      {".ogg", "OGG"},
      {".oga", "OGG"},
      {".mp4", "MPEG4"},
      {".m4a", "MPEG4"},
      {".m4v", "MPEG4"},
      {".mj2", "MJ2000"},
  }};
  const std::string extension = std::filesystem::path(fileName).extension().string();
  for (const auto& [name, type] : kTypes) {
    if (equalsIgnoringCase(extension, name)) return std::string(type);
  }
  return "";
}

std::string fileTypeForTyped(const std::string& typed) {
  // M4A is a name of MPEG4 files holding sound alone, so it is taken as the extension.
  if (fileTypeCode(typed) != 0 && !isM4a(typed)) {
    return fl::ascii::upperCase(typed);
  }
  return fileTypeForName("file" + (typed.starts_with('.') ? typed : "." + typed));
}

}  // namespace avsink
