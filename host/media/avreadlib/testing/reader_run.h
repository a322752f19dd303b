// Test and benchmark side of avreadlib: the real shared object loaded through the host library
// loader (hostlib.h), with its records in work vectors as the reader block keeps them, and driven
// through its C entries.
//
//   ReaderRun run(path, audio, video);          // load, create, start
//   ASSERT_EQ(run.error(), "");
//   uint8_t endOfFile = 0;
//   run.step(&endOfFile, nullptr, picture.data());
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostlib.h"
#include "mmrecords.h"

namespace avread::testing {

struct ReaderSettings {
  int32_t repeatCount = 0;
  bool playForever = false;
  uint8_t colourFormat = 1;  // RGB
  uint8_t audioScaledDouble = 0;
  uint8_t videoScaledDouble = 0;
};

// One load ... unload life of the library with one reader; terminate, destroy and unload run in
// the destructor.
class ReaderRun {
 public:
  ReaderRun(const std::string& path, const AudioInfo& audio, const VideoInfo& video,
            const ReaderSettings& settings = {});
  ~ReaderRun();
  ReaderRun(const ReaderRun&) = delete;
  ReaderRun& operator=(const ReaderRun&) = delete;

  // The error text after the last call ("" when none); each call clears it first.
  std::string error() { return GetErrorBuffer(hostLib()); }
  const std::string& warning() const { return warning_; }
  bool created() { return static_cast<HostLib*>(hostLib())->instance != nullptr; }

  std::string step(uint8_t* endOfFile, void* audio, void* video0, void* video1 = nullptr,
                   void* video2 = nullptr);
  std::string reset();
  // The library's terminate: what the run skipped, "" when nothing.
  std::string terminate();

 private:
  void* hostLib() { return work_.data(); }
  AudioInfo* audio() { return reinterpret_cast<AudioInfo*>(work_.data() + HOSTLIB_WORK_WIDTH); }
  VideoInfo* video() {
    return reinterpret_cast<VideoInfo*>(work_.data() + HOSTLIB_WORK_WIDTH +
                                        MM_DWORK_WIDTH(AudioInfo));
  }

  std::vector<double> work_;
  std::string warning_;
};

// Video and audio records as the reader block decodes them from the file information.
VideoInfo videoRecord(int width, int height, int dataType, uint8_t colourFormat, int signalLayout,
                      double frameRate, int orientation = 1);
AudioInfo audioRecord(double sampleRate, int channels, int bitsPerSample, bool isFloat,
                      int frameLength, int dataType);

// Bytes of one output of `elements` elements of a data type.
std::vector<uint8_t> outputBuffer(size_t elements, int dataType);

}  // namespace avread::testing
