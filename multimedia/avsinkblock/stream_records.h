// The start-of-run work of the writer block that needs no simulator: the file-name extension
// rule of each file type, filling the AudioInfo and VideoInfo records from the ports' shapes and
// types, the FLAC sample-type rule, the compressor-name buffers, and the process-wide list of the
// files being written.
//
//   RecordInputs in;                       // the settings and the ports, as the block sees them
//   in.settings = settings; in.sampleTime = 0.1; in.video = {true, {48, 64, 3}, SS_UINT8}; ...
//   AudioInfo audio{}; VideoInfo video{};  // in practice: work vectors 1 and 2
//   RecordOutcome outcome = fillRecords(in, audio, video);
//
// The records are filled in place and never own the compressor texts they point at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "avsinkblock/writer_settings.h"
#include "mmrecords.h"

namespace avsink {

// The text meaning "no compressor" (compared exactly).
inline constexpr std::string_view kNoCompressor = "None (uncompressed)";

enum class FileNameCheck { kOk, kFileTypeInvalid, kNoExtension, kExtensionMismatch };

// Whether fileName's extension fits the file type: none is tested for AVI, WMV, WMA and for WAV
// with an audio compressor; OGG takes "ogg" or "oga"; MPEG4 "mp4", "m4a" with audio alone, "m4v"
// with video alone; the others exactly their own. Letter case does not count.
FileNameCheck checkFileName(const std::string& fileName, const WriterSettings& settings,
                            bool hasAudioCompressor);

// One input port as the records describe it.
struct PortFacts {
  bool connected = false;
  std::vector<int> dims;
  int dataType = MM_DTYPE_DOUBLE;  // as reported: scaled doubles as their own type, sfix16_En15
                                   // audio as int16
};

struct RecordInputs {
  WriterSettings settings;
  int audioDataType = kInheritAudioType;  // the dialog's code
  int orientation = 2;                    // the dialog's popup value, 1 or 2
  double sampleTime = 0.0;
  PortFacts audio, video;                 // the audio port and video port 0
  const char* audioCompressor = nullptr;  // null: none
  const char* videoCompressor = nullptr;
};

enum class RecordOutcome {
  kFilled,
  kFilledVideoRateTooLow,  // the sample time is above 1 s: fewer than 1 frame per second
  kSampleTimeNotDiscrete,  // a sample time of 0: nothing filled
};

RecordOutcome fillRecords(const RecordInputs& in, AudioInfo& audio, VideoInfo& video);

// FLAC holds uint8, int16 and 24-bit samples only (the dialog's type, or the input's on inherit).
bool isFlacSampleTypeSupported(int audioDataType, const AudioInfo& audio);

// A compressor name held for the run-time library's create call: at most 1023 characters and
// the NUL.
class CompressorBuffer {
 public:
  static constexpr size_t kSize = 1024;
  // False when the name had to be cut to fit.
  bool assign(std::string_view name);
  const char* text() const { return text_; }

 private:
  char text_[kSize] = {};
};

// The files the writer blocks of this process are writing, with the block that writes each.
// Not thread-safe: the simulator calls blocks from one thread.
class SameFileRegistry {
 public:
  static SameFileRegistry& process();

  // Adds (fileName, block) unless the name is listed. A listed name is refused, except for an
  // accelerated copy of a model whose listed writer is not one: that block shares the file and
  // is not listed again. Names compare exactly.
  bool claim(const std::string& fileName, const void* block, bool accelerated);
  // Drops what block claimed.
  void release(const void* block);
  bool isListed(const std::string& fileName) const;

 private:
  struct Entry {
    std::string fileName;
    const void* block;
    bool accelerated;
  };
  std::vector<Entry> entries_;
};

}  // namespace avsink
