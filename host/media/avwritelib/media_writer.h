// One writer instance behind the C entry points: it builds the container, the encoders and the
// converters from the stream records at create, opens the file at start, writes one step per
// update, and finishes (flushes every encoder, writes the trailer, names the file) at finish.
// Each update converts its step on the caller's thread and, where an encoder compresses, leaves
// the encoding and muxing to an EncodeWorker's thread, so a failure of that part comes back from a
// later update or from finish. After
// any failure it writes nothing more, and the unfinished file is gone.
//
//   MediaWriter writer(settings);  // throws MediaError for settings it cannot write
//   writer.start();
//   writer.update(audio, {video0, video1, video2});
//   writer.finish();
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "audio_track.h"
#include "container_choice.h"
#include "encode_worker.h"
#include "file_sink.h"
#include "mmrecords.h"
#include "muxer.h"
#include "video_converter.h"
#include "video_track.h"

namespace avwrite {

// Everything libCreate passes, copied: the records' compressor texts live in the strings here.
struct WriterSettings {
  std::string path;
  int fileType = 0;
  AudioInfo audio{};
  VideoInfo video{};
  std::string audioCompressor;  // "" for none
  std::string videoCompressor;
  uint8_t audioScaledDouble = 0;
  uint8_t videoScaledDouble = 0;
  int videoQuality = 75;
  int compressionFactor = 1;
};

class MediaWriter {
 public:
  explicit MediaWriter(const WriterSettings& settings);
  ~MediaWriter();

  // A text for the warning buffer, or empty.
  const std::string& warning() const { return warning_; }

  // Each throws MediaError; after a throw the writer is failed and every later call does nothing,
  // except that finish after a failed update throws that the file was not written.
  void start();
  void update(const void* audio, const std::array<const void*, 3>& video);
  void finish();

 private:
  template <typename Step>
  void guarded(Step step);

  // kFileLost: failed after the file was started, which is gone.
  enum class State { kCreated, kStarted, kFinished, kFailed, kFileLost };

  WriterSettings settings_;
  std::string warning_;
  ContainerChoice container_;
  std::unique_ptr<Muxer> muxer_;
  std::unique_ptr<EncodeWorker> worker_;  // runs jobs of the tracks and the muxer
  std::optional<VideoFormat> videoFormat_;
  std::unique_ptr<IVideoTrack> videoTrack_;
  std::unique_ptr<AudioTrack> audioTrack_;
  std::unique_ptr<FileSink> sink_;
  State state_ = State::kCreated;
};

}  // namespace avwrite
