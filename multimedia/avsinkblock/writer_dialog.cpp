#include "avsinkblock/writer_dialog.h"

#include <filesystem>
#include <string_view>

#include "fl/ascii.h"

namespace avsink {
namespace {

quarix::Value text(const std::string& value) {
  return quarix::Value(vqCreateString(value.c_str()));
}
quarix::Value number(double value) { return quarix::Value(vqCreateDoubleScalar(value)); }

// The type's extension that the file name ends with (in any letter case), or null.
const media::WriterExtension* extensionOf(const media::WriterFileType& type,
                                          const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  if (extension.empty()) return nullptr;
  for (const media::WriterExtension& named : type.namedExtensions()) {
    if (fl::ascii::equalIgnoringCase(std::string_view(extension).substr(1), named.text))
      return &named;
  }
  return nullptr;
}

}  // namespace

std::vector<quarix::Value> WriterDialog::parameters() const {
  std::vector<quarix::Value> p(kParameterCount);
  p[kFileName] = text(fileName);
  p[kVideoCompressor] = text(videoCompressor);
  p[kOrientation] = number(orientation);
  p[kAudioCompressor] = text(audioCompressor);
  p[kStreams] = text(streams);
  p[kImageSignal] = number(imageSignal);
  p[kFileType] = text(fileType);
  p[kAudioDataType] = text(audioDataType);
  p[kColourFormat] = text(colourFormat);
  p[kPluginPath] = text(pluginPath);
  p[kConverterPath] = text(converterPath);
  p[kFilterPath] = text(filterPath);
  p[kVideoQuality] = number(videoQuality);
  p[kCompressionFactor] = number(compressionFactor);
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
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    if (extensionOf(type, fileName) != nullptr) return type.name;
  }
  return "";
}

std::string fileTypeForTyped(const std::string& typed) {
  // M4A is a name of MPEG4 files holding sound alone, so it is taken as the extension.
  if (fileTypeCode(typed) != 0 && !isM4a(typed))
    return media::writerFileType(fileTypeCode(typed))->name;
  return fileTypeForName("file" + (typed.starts_with('.') ? typed : "." + typed));
}

media::ExtensionStreams streamsOfName(const std::string& fileType, const std::string& fileName) {
  const media::WriterFileType* type = media::writerFileType(fileTypeCode(fileType));
  const media::WriterExtension* named = type ? extensionOf(*type, fileName) : nullptr;
  return named != nullptr ? named->streams : media::ExtensionStreams::kAny;
}

}  // namespace avsink
