// One play-through-and-repeat of a media file, step by step: step k stands for the time k x Ts
// (Ts is frameLength / sampleRate with audio, else 1 / frameRate) after the start of the play,
// the earlier of the first picture's and the first sound's time stamps; the video outputs show
// the picture of that time (the first picture until then), held while the stream is slower than
// the steps; the audio output takes the next frameLength samples, silence until the sound
// starts. The end-of-file byte marks the step that outputs the last data
// of a play; the next step begins the next play while plays remain, and after the last one the
// picture stays and the sound is silent.
//
//   MediaPlayer player("clip.avi", audio, video, {/*repeatCount=*/2, /*playForever=*/false},
//                      AVREADLIB_COLOUR_RGB, 0, 0);
//   player.start();
//   player.step(&endOfFile, audioBuffer, {image, nullptr, nullptr});
//
// Throws MediaError at construction for a file or record it cannot play. A packet that cannot be
// decoded is skipped (the picture before it held, its sound missing) and counted for
// skippedPackets. A step that meets the end of what can be played (a read error, a file cut
// short) still fills every output with what came before, then throws MediaError with the reason.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "media_source.h"
#include "mmrecords.h"
#include "picture_output.h"
#include "sound_output.h"
#include "step_clock.h"

namespace avread {

struct PlaySettings {
  int32_t repeatCount = 0;  // plays after the first
  bool playForever = false;
};

class MediaPlayer {
 public:
  MediaPlayer(const std::string& path, const AudioInfo& audio, const VideoInfo& video,
              PlaySettings plays, uint8_t colourFormat, uint8_t audioScaledDouble,
              uint8_t videoScaledDouble);

  // What had to be converted to give the described outputs ("" when nothing).
  const std::string& warning() const { return warning_; }

  // The first play from the beginning of the file, every play still to come.
  void restart();
  // Buffers are borrowed for the call; endOfFile may be null.
  void step(uint8_t* endOfFile, void* audio, const std::array<void*, 3>& video);
  // The packets that could not be decoded and were skipped over the run ("" when none).
  std::string skippedPackets() const { return source_->skippedPackets(); }

 private:
  void beginPlay();
  void alignStreams(std::string& error);
  void advanceVideo(std::string& error);
  bool fetchVideo(std::string& error);
  bool isDue(const AVFrame& frame) const;
  void fillAudio(int samples, std::string& error);
  bool playEnded() const;

  std::unique_ptr<MediaSource> source_;
  std::optional<PictureOutput> picture_;
  std::optional<SoundOutput> sound_;
  PlaySettings plays_;
  std::optional<StepClock> clock_;
  AVRational framePeriod_{};  // of the video, for pictures without time stamps
  int frameLength_ = 0;       // audio samples a step
  // The sound's length as the file states it, in its time base; AV_NOPTS_VALUE when unknown.
  int64_t soundLength_ = AV_NOPTS_VALUE;
  AVRational soundTimeBase_{1, 1};
  int soundRate_ = 0;       // of the audio output
  int64_t soundStart_ = 0;  // after the start of the play, in soundTimeBase_
  bool aligned_ = false;    // the play's start found
  std::string warning_;

  int64_t steps_ = 0;  // of the current play
  int64_t playsDone_ = 0;
  bool rewindDue_ = false;
  bool finished_ = false;
  media::FramePtr nextVideo_;
  bool videoEnded_ = false;
  bool audioEnded_ = false;
  int64_t firstTimestamp_ = AV_NOPTS_VALUE;
  int64_t framesSeen_ = 0;
  std::string pendingError_;  // met while looking ahead; reported by the next step
};

}  // namespace avread
