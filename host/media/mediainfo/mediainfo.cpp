#include "quarix/mediainfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "media/file_name.h"
#include "media/local_file.h"
#include "quarix/extension.h"
#include "quarix/host.h"
#include "quarix/mediainfo_errors.h"

namespace quarix::media {
namespace {

// The structure's fields, in the order the reader block documents them.
struct FileInformation {
  bool hasAudio = false;
  bool hasVideo = false;
  double audioSampleRate = 0;
  double audioNumBits = 0;
  double audioNumChannels = 0;
  bool audioIsFloat = false;
  double videoFramesPerSecond = 0;
  double videoFPSComputed = 0;
  double videoWidthInPixels = 0;
  double videoHeightInPixels = 0;
  bool useMediaReader = false;
  std::string videoFormat;
};

// The outputs of one probe module call, owned here.
class ProbeOutputs {
 public:
  // Calls module on the file name; a failure is raised as the module's error.
  ProbeOutputs(const char* module, const std::string& fileName, int count) : outputs_(count) {
    Value name(vqCreateString(fileName.c_str()));
    if (!name) throw std::bad_alloc();
    std::vector<vqArray*> raw(count, nullptr);
    vqArray* inputs[] = {name.get()};
    vokCallQuarix(count, raw.data(), 1, inputs, module);
    for (int i = 0; i < count; ++i) outputs_[i].reset(raw[i]);
  }
  // Output i, counted from 1 as the module documents them.
  bool flag(int i) const { return vqIsLogicalScalarTrue(outputs_.at(i - 1).get()); }
  double number(int i) const { return vqGetScalar(outputs_.at(i - 1).get()); }
  std::string text(int i) const {
    const std::unique_ptr<char, void (*)(void*)> chars(vqArrayToString(outputs_.at(i - 1).get()),
                                                       vqFree);
    return chars ? chars.get() : "";
  }

 private:
  std::vector<Value> outputs_;
};

FileInformation describedByGraphProbe(const std::string& fileName) {
  const ProbeOutputs probe("graphprobe", fileName, 10);
  FileInformation info;
  info.hasAudio = probe.flag(1);
  info.hasVideo = probe.flag(2);
  info.audioSampleRate = probe.number(3);
  info.audioNumBits = probe.number(4);
  info.audioNumChannels = probe.number(5);
  info.audioIsFloat = probe.flag(6);
  info.videoFramesPerSecond = probe.number(7);
  info.videoFPSComputed = info.videoFramesPerSecond;
  info.videoWidthInPixels = probe.number(8);
  info.videoHeightInPixels = probe.number(9);
  info.useMediaReader = true;
  info.videoFormat = probe.text(10);
  // The media reader converts every picture that is not YUY2 to RGB.
  if (info.hasVideo && info.videoFormat != "YUY2") info.videoFormat = "RGB ";
  return info;
}

FileInformation describedByAviProbe(const std::string& fileName) {
  const ProbeOutputs probe("aviprobe", fileName, 11);
  const bool hasAudio = probe.flag(1);
  const bool hasVideo = probe.flag(2);
  if ((hasAudio && probe.flag(9)) || (hasVideo && probe.flag(10))) {
    return describedByGraphProbe(fileName);  // compressed: decoded by the media reader
  }
  FileInformation info;
  info.hasAudio = hasAudio;
  info.hasVideo = hasVideo;
  info.audioSampleRate = probe.number(3);
  info.audioNumBits = probe.number(4);
  info.audioNumChannels = probe.number(5);
  // AVI headers call PCM and IEEE-float samples alike uncompressed; the decoded type tells them
  // apart.
  info.audioIsFloat = hasAudio && ProbeOutputs("graphprobe", fileName, 6).flag(6);
  info.videoFramesPerSecond = probe.number(6);
  info.videoFPSComputed = info.videoFramesPerSecond;
  info.videoWidthInPixels = probe.number(7);
  info.videoHeightInPixels = probe.number(8);
  info.useMediaReader = false;
  info.videoFormat = probe.text(11);
  return info;
}

// An AVI file by its content, whatever its name: "RIFF", a size, then "AVI ".
bool holdsAvi(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  char start[12] = {};
  file.read(start, sizeof start);
  return file && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "AVI ", 4) == 0;
}

// A clear error for a file that is not there, is a folder, a FIFO or a device, or may not be
// read, before a probe reports it in its own terms; nothing here waits on a FIFO.
void checkReadable(const std::string& fileName) {
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) {
    throw host_errors::mediainfo::cannotReadFolder(fileName);
  }
  if (const std::string fault = ::media::localFileFault(fileName.c_str()); !fault.empty()) {
    throw host_errors::mediainfo::cannotRead(fileName, fault);
  }
}

// How many bytes of RGB picture one byte of a file can hold at most: an uncompressed picture
// takes at least a bit a pixel; compressed ones far less, and a blank picture coded by H.264 or
// HEVC reaches about 5000:1, well inside this bound.
constexpr double kUncompressedExpansion = 3 * 8;
constexpr double kCompressedExpansion = 65536;

// A picture larger than the file could hold is refused before a reader reserves room for it.
void checkPictureFits(const FileInformation& info, const std::string& fileName) {
  if (!info.hasVideo) return;
  std::error_code error;
  const double fileBytes = static_cast<double>(std::filesystem::file_size(fileName, error));
  const double pictureBytes = 3 * info.videoWidthInPixels * info.videoHeightInPixels;
  const double expansion = info.useMediaReader ? kCompressedExpansion : kUncompressedExpansion;
  if (!error && pictureBytes > expansion * fileBytes) {
    throw host_errors::mediainfo::pictureTooLarge(
        fileName, static_cast<std::uint64_t>(info.videoWidthInPixels),
        static_cast<std::uint64_t>(info.videoHeightInPixels),
        static_cast<std::uint64_t>(fileBytes));
  }
}

template <class Value>
Value* created(Value* value) {
  if (value == nullptr) throw std::bad_alloc();
  return value;
}

vqArray* structureOf(const FileInformation& info) {
  const char* fields[] = {"hasAudio",
                          "hasVideo",
                          "audioSampleRate",
                          "audioNumBits",
                          "audioNumChannels",
                          "audioIsFloat",
                          "videoFramesPerSecond",
                          "videoFPSComputed",
                          "videoWidthInPixels",
                          "videoHeightInPixels",
                          "useMediaReader",
                          "videoFormat"};
  Value structure(created(vqCreateStructMatrix(1, 1, std::size(fields), fields)));
  vqArray* values[] = {
      vqCreateLogicalScalar(info.hasAudio),
      vqCreateLogicalScalar(info.hasVideo),
      vqCreateDoubleScalar(info.audioSampleRate),
      vqCreateDoubleScalar(info.audioNumBits),
      vqCreateDoubleScalar(info.audioNumChannels),
      vqCreateLogicalScalar(info.audioIsFloat),
      vqCreateDoubleScalar(info.videoFramesPerSecond),
      vqCreateDoubleScalar(info.videoFPSComputed),
      vqCreateDoubleScalar(info.videoWidthInPixels),
      vqCreateDoubleScalar(info.videoHeightInPixels),
      vqCreateLogicalScalar(info.useMediaReader),
      vqCreateString(info.videoFormat.c_str()),
  };
  const bool allCreated = std::all_of(std::begin(values), std::end(values),
                                      [](const vqArray* value) { return value != nullptr; });
  for (int field = 0; field < static_cast<int>(std::size(values)); ++field) {
    if (allCreated) {
      vqSetFieldByNumber(structure.get(), 0, field, values[field]);
    } else {
      vqDestroyArray(values[field]);
    }
  }
  if (!allCreated) throw std::bad_alloc();
  return structure.release();
}

}  // namespace

void mediainfo(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  if (nlhs > 1) matrix::detail::error_maxlhs();
  if (nrhs > 1) matrix::detail::error_maxrhs();
  if (nrhs < 1) matrix::detail::error_minrhs();
  const std::unique_ptr<char, void (*)(void*)> name(vqArrayToString(prhs[0]), vqFree);
  if (!name || *name == '\0') throw host_errors::mediainfo::notAFileName();
  if (::media::holdsNulCharacter(prhs[0])) throw host_errors::mediainfo::notAFileNameWithNul();
  const std::string fileName = name.get();
  checkReadable(fileName);
  const FileInformation info =
      holdsAvi(fileName) ? describedByAviProbe(fileName) : describedByGraphProbe(fileName);
  checkPictureFits(info, fileName);
  plhs[0] = structureOf(info);
}

void registerMediainfo(Host& host) { host.registerFunction("mediainfo", mediainfo); }

}  // namespace quarix::media
