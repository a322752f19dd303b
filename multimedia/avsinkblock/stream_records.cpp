/*
 * Turns the block's settings and port facts into start-of-run decisions: whether a file name suits
 * its type, what the audio and video records hold, and which block may write a file. The row that
 * WriterSettings::type() finds carries the rules of a file type, so the functions switch on those
 * rules instead of on type codes. fillRecords runs fillAudio before fillVideo, and both write
 * useMMPlugin in the same VideoInfo. The registry is the one static object that changes, shared by
 * the blocks of the process.
 */
#include "stream_records.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fl/ascii.h"

namespace avsink {

namespace {

// An extension for one kind of stream needs that kind written and the other left out: ".m4a" fails
// when video is written as well as sound.
bool fitsStreams(media::ExtensionStreams streams, const WriterSettings& settings) {
  const bool video = settings.writesVideo(), audio = settings.writesAudio();
  switch (streams) {
    case media::ExtensionStreams::kAudioAlone:
      return audio && !video;
    case media::ExtensionStreams::kVideoAlone:
      return video && !audio;
    case media::ExtensionStreams::kAny:
      break;
  }
  return true;
}

// False lets the name pass unread, even one with no extension at all.
bool checksName(media::NamingRule rule, bool hasAudioCompressor) {
  switch (rule) {
    case media::NamingRule::kAnyName:
      return false;
    case media::NamingRule::kUnlessAudioCompressor:
      return !hasAudioCompressor;
    case media::NamingRule::kExtension:
      break;
  }
  return true;
}

}  // namespace

FileNameCheck checkFileName(const std::string& fileName, const WriterSettings& settings,
                            bool hasAudioCompressor) {
  const media::WriterFileType* type = settings.type();
  // Tested before the naming rule, because the row is dereferenced from here on.
  if (type == nullptr) return FileNameCheck::kFileTypeInvalid;
  if (!checksName(type->naming, hasAudioCompressor)) return FileNameCheck::kOk;
  // From the last dot of the last component, so that ".flac" has the extension "flac".
  const std::string name = std::filesystem::path(fileName).filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return FileNameCheck::kNoExtension;
  // A view into the local name, which has to outlive it. For "sound." dot + 1 equals the size,
  // which substr allows: the extension is then empty, not absent.
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  // A matching text with unsuitable streams does not end the search; if no later entry fits, it is
  // reported like an unknown extension.
  for (const media::WriterExtension& allowed : type->namedExtensions()) {
    if (fl::ascii::equalIgnoringCase(extension, allowed.text) &&
        fitsStreams(allowed.streams, settings)) {
      return FileNameCheck::kOk;
    }
  }
  return FileNameCheck::kExtensionMismatch;
}

namespace {

// Missing dimensions count as 1, so a vector {441} is 441 rows of one channel.
int rowsOf(const std::vector<int>& dims) { return dims.empty() ? 1 : dims[0]; }
int columnsOf(const std::vector<int>& dims) { return dims.size() < 2 ? 1 : dims[1]; }
bool isFloatType(int dataType) {
  return dataType == MM_DTYPE_DOUBLE || dataType == MM_DTYPE_SINGLE;
}

// The nearest type a compressed file takes (WAV's codecs).
int compressedType(int dataType) {
  // Integers up to 16 bits keep their width but may change sign type; 32-bit integers shrink to 24
  // bits and double to single.
  switch (dataType) {
    case MM_DTYPE_DOUBLE:
    case MM_DTYPE_SINGLE:
      return MM_DTYPE_SINGLE;
    case MM_DTYPE_INT8:
    case MM_DTYPE_UINT8:
      return MM_DTYPE_UINT8;
    case MM_DTYPE_INT16:
    case MM_DTYPE_UINT16:
      return MM_DTYPE_INT16;
    default:  // int32, uint32, 24-bit
      return MM_DTYPE_INT24;
  }
}

bool soundThroughPlugin(media::SoundPlugin plugin, bool compressed) {
  switch (plugin) {
    case media::SoundPlugin::kAlways:
      return true;
    case media::SoundPlugin::kWhenUncompressed:
      return !compressed;
    case media::SoundPlugin::kNever:
      break;
  }
  return false;
}

// The row of the settings' type; for an unknown code, which the block refuses before it fills
// records, a row of the input's samples with no plug-in.
const media::WriterFileType& rowOf(const WriterSettings& settings) {
  // Static, so that the returned reference stays valid after the call.
  static constexpr media::WriterFileType kUnknown{};
  const media::WriterFileType* type = settings.type();
  return type != nullptr ? *type : kUnknown;
}

void fillAudio(const RecordInputs& in, AudioInfo& audio, VideoInfo& video) {
  const media::WriterFileType& type = rowOf(in.settings);
  audio.hasAudio = 1;
  audio.frameLength = rowsOf(in.audio.dims);
  audio.numChannels = columnsOf(in.audio.dims);
  // 800 rows every 0.1 s give 8000 samples per second. fillRecords has already turned away a
  // sample time of 0.
  audio.sampleRate = audio.frameLength / in.sampleTime;
  audio.dataType = in.audio.dataType;
  const bool inherit = in.audioDataType == kInheritAudioType;
  const bool native = soundThroughPlugin(type.soundPlugin, in.audioCompressor != nullptr);
  // Only raised here: fillRecords clears it beforehand, and fillVideo, when it runs, replaces it
  // with the video's own choice.
  if (native) video.useMMPlugin = 1;
  // The sample type in the file, while audio.dataType stays the input's. An inherited type skips
  // compressedType, so double input to a compressed WAV counts as 64-bit float.
  int fileType = in.audio.dataType;
  if (type.sound == media::SoundSamples::kChosen && !inherit) {
    fileType = native ? in.audioDataType : compressedType(in.audioDataType);
  }
  audio.bitsPerSample = 8 * mmDataTypeByteSize(fileType);
  audio.isFloat = isFloatType(fileType) ? 1 : 0;
  // Double input goes from 64 bits and float to 16 bits and integer; uint8 stays at 8 bits.
  if (type.sound == media::SoundSamples::kInputAtMost16) {
    audio.bitsPerSample = std::min(audio.bitsPerSample, 16);
    audio.isFloat = 0;
  }
  audio.compressor = in.audioCompressor;
}

void fillVideo(const RecordInputs& in, VideoInfo& video) {
  const WriterSettings& s = in.settings;
  video.hasVideo = 1;
  video.frameRate = 1.0 / in.sampleTime;
  video.dataType = in.video.dataType;
  // The popup's 1 or 2 becomes 0 or 1. With 1, a 480 by 640 input is 640 wide and 480 high; with 0
  // the two swap.
  video.orientation = in.orientation - 1;
  const bool separate = s.separateColourSignals();
  video.signalLayout = separate ? MM_LAYOUT_SEPARATE_SIGNALS : MM_LAYOUT_ONE_SIGNAL;
  const int rows = rowsOf(in.video.dims), columns = columnsOf(in.video.dims);
  const int width = video.orientation == 1 ? columns : rows;
  const int height = video.orientation == 1 ? rows : columns;
  // Separate signals make three planes although each port is a matrix; a single signal makes one
  // plane only when it has two dimensions.
  video.numPlanes = !separate && in.video.dims.size() == 2 ? 1 : 3;
  video.useMMPlugin = rowOf(s).videoPlugin ? 1 : 0;
  const bool ycbcr = s.colourFormat == kYCbCr422;
  if (ycbcr) {
    // The four letters fill the field without a NUL, so it must be compared by length, not as a C
    // string.
    std::memcpy(video.fourcc, "YUY2", 4);
  } else if (!separate && video.numPlanes == 1 && video.useMMPlugin == 1) {
    std::memcpy(video.fourcc, "GREY", 4);
  } else {
    std::memcpy(video.fourcc, "RGB", 4);  // R, G, B, NUL
  }
  for (int p = 0; p < video.numPlanes; ++p) {
    // The second and third planes of YCbCr 4:2:2 have half the width and the full height: 640
    // gives 320. Planes beyond numPlanes keep their old contents.
    video.planeWidth[p] = ycbcr && p > 0 ? width / 2 : width;
    video.planeHeight[p] = height;
  }
  video.compressor = in.videoCompressor;
}

}  // namespace

RecordOutcome fillRecords(const RecordInputs& in, AudioInfo& audio, VideoInfo& video) {
  if (in.sampleTime == 0) return RecordOutcome::kSampleTimeNotDiscrete;
  // hasAudio and hasVideo are set to 1 when a stream is filled but not cleared here, so the caller
  // passes in zeroed records.
  video.useMMPlugin = 0;
  if (in.settings.writesAudio() && in.audio.connected) fillAudio(in, audio, video);
  if (in.settings.writesVideo() && in.video.connected) {
    fillVideo(in, video);
    // Tested after the filling, so the records are complete with this outcome too.
    if (in.sampleTime > 1) return RecordOutcome::kFilledVideoRateTooLow;
  }
  return RecordOutcome::kFilled;
}

bool isFlacSampleTypeSupported(int audioDataType, const AudioInfo& audio) {
  auto flacType = [](int type) {
    return type == MM_DTYPE_UINT8 || type == MM_DTYPE_INT16 || type == MM_DTYPE_INT24;
  };
  // An inherited type is read from the record, so fillRecords must have run by then; a chosen type
  // ignores the input.
  if (audioDataType == kInheritAudioType) return flacType(audio.dataType);
  return flacType(audioDataType);
}

bool CompressorBuffer::assign(std::string_view name) {
  // One byte is kept back for the NUL, which also ends a short name written over a longer one.
  const size_t length = std::min(name.size(), kSize - 1);
  std::memcpy(text_, name.data(), length);
  text_[length] = '\0';
  return length == name.size();
}

SameFileRegistry& SameFileRegistry::process() {
  static SameFileRegistry registry;
  return registry;
}

bool SameFileRegistry::claim(const std::string& fileName, const void* block, bool accelerated) {
  auto listed = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.fileName == fileName; });
  if (listed == entries_.end()) {
    entries_.push_back({fileName, block, accelerated});
    return true;
  }
  // Either answer leaves the list as it was, so a sharing block has no entry of its own to
  // release.
  return accelerated && !listed->accelerated;
}

void SameFileRegistry::release(const void* block) {
  // Removes every name the block holds; a block with none changes nothing.
  std::erase_if(entries_, [&](const Entry& e) { return e.block == block; });
}

bool SameFileRegistry::isListed(const std::string& fileName) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.fileName == fileName; });
}

}  // namespace avsink
