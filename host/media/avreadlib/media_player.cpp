/*
 * Turns decoded pictures and sound into one set of outputs per step, on a clock that counts steps
 * rather than real time. Each step first performs a rewind left due by the step before, aligns the
 * two streams once per play, takes the pictures and samples that are due, and writes the outputs.
 * It then looks ahead one picture and one sample to learn whether the play has just ended.
 * Decoding errors travel as text: the helpers keep the first reason, and the step throws it only
 * after its outputs are filled.
 */
#include "media_player.h"

#include <cmath>

namespace avread {
namespace {

std::string sizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Joins the conversion notes into one text with "; " between them, so a file with both its video
// and its audio converted gives a single warning.
void addLine(std::string& text, const std::string& line) {
  if (line.empty()) return;
  text += (text.empty() ? "" : "; ") + line;
}

}  // namespace

MediaPlayer::MediaPlayer(const std::string& path, const AudioInfo& audio, const VideoInfo& video,
                         PlaySettings plays, uint8_t colourFormat, uint8_t audioScaledDouble,
                         uint8_t videoScaledDouble)
    : plays_(plays) {
  bool wantVideo = video.hasVideo != 0, wantAudio = audio.hasAudio != 0;
  if (!wantVideo && !wantAudio) throw media::MediaError("Neither video nor audio is to be output");
  if (plays.repeatCount < 0 && !plays.playForever) {
    throw media::MediaError("The repeat count " + std::to_string(plays.repeatCount) +
                            " is negative");
  }
  // The records are checked before the file is opened.
  std::optional<PictureFormat> pictureFormat;
  std::optional<SoundFormat> soundFormat;
  if (wantVideo) pictureFormat = PictureFormat::fromRecord(video, colourFormat, videoScaledDouble);
  if (wantAudio) soundFormat = SoundFormat::fromRecord(audio, audioScaledDouble);
  source_ = std::make_unique<MediaSource>(path, wantVideo, wantAudio);

  if (wantVideo) {
    const AVCodecParameters& stream = *source_->stream(MediaSource::kVideo)->codecpar;
    if (stream.width != pictureFormat->pictureWidth || stream.height != pictureFormat->height) {
      addLine(warning_, "The video of '" + path + "' is " + sizeText(stream.width, stream.height) +
                            " and is scaled to " +
                            sizeText(pictureFormat->pictureWidth, pictureFormat->height));
    }
    // The record's frame rate wins if it is positive and finite; otherwise the stream's average
    // rate is used. With neither, the rate becomes 0.0 and is rejected below.
    const AVStream& videoStream = *source_->stream(MediaSource::kVideo);
    AVRational rate = videoStream.avg_frame_rate;
    double frameRate = video.frameRate > 0 && std::isfinite(video.frameRate) ? video.frameRate
                       : rate.num > 0 && rate.den > 0                        ? av_q2d(rate)
                                                                             : 0.0;
    if (!(frameRate > 0)) throw media::MediaError("The video frame rate must be a positive number");
    picture_.emplace(*pictureFormat);
    framePeriod_ = StepClock::videoPeriod(frameRate, videoStream);
    clock_.emplace(framePeriod_);
  }
  if (wantAudio) {
    const AVCodecParameters& stream = *source_->stream(MediaSource::kAudio)->codecpar;
    if (stream.sample_rate != soundFormat->sampleRate ||
        stream.ch_layout.nb_channels != soundFormat->channels) {
      addLine(warning_, "The audio of '" + path + "' (" + std::to_string(stream.sample_rate) +
                            " Hz, " + std::to_string(stream.ch_layout.nb_channels) +
                            " channels) is converted to " +
                            std::to_string(soundFormat->sampleRate) + " Hz, " +
                            std::to_string(soundFormat->channels) + " channels");
    }
    const AVStream& sound = *source_->stream(MediaSource::kAudio);
    soundTimeBase_ = sound.time_base;
    // An unknown or non-positive duration leaves AV_NOPTS_VALUE in place, which turns off the
    // stated-length test in playEnded.
    if (sound.duration != AV_NOPTS_VALUE && sound.duration > 0) soundLength_ = sound.duration;
    soundRate_ = soundFormat->sampleRate;
    sound_.emplace(*soundFormat);
    frameLength_ = soundFormat->frameLength;
    // With both outputs wanted this replaces the clock made from the video rate: the audio frame
    // then sets the length of a step, and framePeriod_ serves only pictures without time stamps.
    clock_.emplace(StepClock::audioPeriod(soundFormat->frameLength, audio.sampleRate));
  }
}

void MediaPlayer::restart() {
  playsDone_ = 0;
  finished_ = false;
  rewindDue_ = false;
  beginPlay();
}

// Resets what belongs to one play. playsDone_ is left alone because step also comes here between
// repeats. The source rewinds first, and it may throw.
void MediaPlayer::beginPlay() {
  source_->rewind();
  if (sound_) sound_->restart();
  nextVideo_.reset();
  videoEnded_ = audioEnded_ = false;
  firstTimestamp_ = AV_NOPTS_VALUE;
  soundStart_ = 0;
  aligned_ = false;
  framesSeen_ = 0;
  steps_ = 0;
  pendingError_.clear();
}

// Finds the common start of picture and sound, once per play. aligned_ is set before anything is
// fetched, so a failure here is not retried on the next step. The sound frame read for its stamp
// has already left the source, so it must be handed to sound_ at the end, after any delay has been
// set.
void MediaPlayer::alignStreams(std::string& error) {
  aligned_ = true;
  if (!picture_ || !sound_) return;  // one stream: its first frame starts the play
  if (!nextVideo_ && !videoEnded_ && !fetchVideo(error)) return;
  media::FramePtr sound;
  try {
    sound = source_->nextFrame(MediaSource::kAudio);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
    return;
  }
  if (!sound) {
    sound_->finish();
    audioEnded_ = true;
    return;
  }
  const int64_t pictureStamp = nextVideo_ ? nextVideo_->best_effort_timestamp : AV_NOPTS_VALUE;
  const int64_t soundStamp = sound->best_effort_timestamp;
  if (pictureStamp != AV_NOPTS_VALUE && soundStamp != AV_NOPTS_VALUE) {
    const AVRational pictureBase = source_->stream(MediaSource::kVideo)->time_base;
    if (av_compare_ts(soundStamp, soundTimeBase_, pictureStamp, pictureBase) < 0) {
      // The sound starts first: the pictures count from its start.
      firstTimestamp_ = av_rescale_q_rnd(soundStamp, soundTimeBase_, pictureBase,
                                         static_cast<AVRounding>(AV_ROUND_DOWN));
    } else {
      // The pictures start first: the sound waits for its time, unless it would start past
      // the pictures' stated end (stamps no player could follow).
      const int64_t lag = soundStamp - av_rescale_q(pictureStamp, pictureBase, soundTimeBase_);
      const int64_t pictureLength = source_->stream(MediaSource::kVideo)->duration;
      if (lag > 0 && (pictureLength == AV_NOPTS_VALUE ||
                      av_compare_ts(lag, soundTimeBase_, pictureLength, pictureBase) < 0)) {
        soundStart_ = lag;
        // The delay is counted in output samples: a lag of 4800 in 1/48000 is 0.1 s, or 4410
        // samples at 44100 Hz.
        sound_->delay(av_rescale_q(lag, soundTimeBase_, AVRational{1, soundRate_}));
      }
    }
  }
  try {
    sound_->take(*sound);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
}

void MediaPlayer::step(uint8_t* endOfFile, void* audio, const std::array<void*, 3>& video) {
  // A reason found by the previous look-ahead comes first, since the helpers write only into an
  // empty error.
  std::string error = std::move(pendingError_);
  pendingError_.clear();
  if (rewindDue_) {
    rewindDue_ = false;
    try {
      beginPlay();
    } catch (const std::exception& e) {
      // Nothing more can be played; the outputs hold what the last play ended with.
      error = e.what();
      finished_ = true;
    }
  }
  if (!finished_) {
    if (!aligned_) alignStreams(error);
    if (picture_) advanceVideo(error);
    if (sound_) fillAudio(frameLength_, error);
  }
  if (picture_) picture_->write(video);
  if (sound_) sound_->write(audio);
  bool last = false;
  if (!finished_) {
    // Counted before the look-ahead, so playEnded compares the time of the next step, not of the
    // one just written.
    ++steps_;
    // Look ahead: is there anything left for the next step?
    if (picture_ && !nextVideo_ && !videoEnded_) fetchVideo(pendingError_);
    // One sample is enough to show that the next step has sound to play.
    if (sound_) fillAudio(1, pendingError_);
    // A reason met while looking ahead is the next step's: the play ends there, so that whoever
    // stops at the end of file still hears why.
    last = playEnded() && pendingError_.empty();
    if (last) {
      ++playsDone_;
      // With repeatCount 2, playsDone_ is 1 and then 2 after the first two plays and both rewind;
      // at 3 the run is finished.
      if (plays_.playForever || playsDone_ <= plays_.repeatCount) {
        // The rewind waits for the next step, so a failure to rewind is reported there and this
        // step still marks its end of file.
        rewindDue_ = true;
      } else {
        // Sound past the play's end is not heard after it: the outputs hold silence.
        finished_ = true;
        if (sound_) sound_->restart();
      }
    }
  }
  if (endOfFile) *endOfFile = last ? 1 : 0;
  if (!error.empty()) throw media::MediaError(error);
}

bool MediaPlayer::playEnded() const {
  bool videoDone = !picture_ || (!nextVideo_ && videoEnded_);
  bool audioDone = !sound_ || (sound_->queued() == 0 && audioEnded_);
  // Sound decoded past the length the file states is an encoder's padding (AAC's), not worth a
  // picture more than the file has.
  bool soundPastItsLength =
      picture_ && soundLength_ != AV_NOPTS_VALUE &&
      av_compare_ts(steps_, clock_->period(), soundStart_ + soundLength_, soundTimeBase_) >= 0;
  // For a stated length of 48000 samples at 48000 Hz and 1024 a step, the sound counts as past its
  // length from 47 steps (48128), not at 46 (47104).
  return videoDone && (audioDone || soundPastItsLength);
}

// Returns true at the end of the stream too, with nextVideo_ empty and videoEnded_ set; false
// means only that an error was caught.
bool MediaPlayer::fetchVideo(std::string& error) {
  try {
    nextVideo_ = source_->nextFrame(MediaSource::kVideo);
    videoEnded_ = !nextVideo_;
    return true;
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
    return false;
  }
}

bool MediaPlayer::isDue(const AVFrame& frame) const {
  int64_t stamp = frame.best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE || firstTimestamp_ == AV_NOPTS_VALUE) {
    // Without stamps the picture's place in the play gives its time: after 3 pictures at 25 a
    // second the next is due at 0.12 s.
    return clock_->isDue(framesSeen_, framePeriod_, steps_);
  }
  return clock_->isDue(stamp - firstTimestamp_, source_->stream(MediaSource::kVideo)->time_base,
                       steps_);
}

// Takes every picture that is due and shows only the last, so a stream faster than the steps drops
// pictures. The first one not yet due stays in nextVideo_ for a later step.
void MediaPlayer::advanceVideo(std::string& error) {
  media::FramePtr latest;
  for (;;) {
    // Past a frame for this step, a failure belongs to a later picture: the next step says so.
    if (!nextVideo_ && !videoEnded_ && !fetchVideo(latest ? pendingError_ : error)) break;
    if (!nextVideo_) break;
    if (firstTimestamp_ == AV_NOPTS_VALUE) firstTimestamp_ = nextVideo_->best_effort_timestamp;
    if (!isDue(*nextVideo_)) break;
    latest = std::move(nextVideo_);
    ++framesSeen_;
  }
  if (!latest && framesSeen_ == 0 && nextVideo_) {
    // Before the first picture's time (the sound started first) the first picture is shown.
    try {
      // The picture is shown but not taken: it stays in nextVideo_ and is counted once its own
      // time comes.
      picture_->show(*nextVideo_);
    } catch (const std::exception& e) {
      if (error.empty()) error = e.what();
    }
    return;
  }
  // No new picture is due, so the output keeps the one it has.
  if (!latest) return;
  try {
    picture_->show(*latest);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
}

// Takes whole decoded frames until at least the asked number of samples is queued, so more may be
// left over. At the end of the stream it stops with fewer.
void MediaPlayer::fillAudio(int samples, std::string& error) {
  while (sound_->queued() < samples && !audioEnded_) {
    try {
      media::FramePtr frame = source_->nextFrame(MediaSource::kAudio);
      if (frame) {
        sound_->take(*frame);
      } else {
        sound_->finish();
        audioEnded_ = true;
      }
    } catch (const std::exception& e) {
      if (error.empty()) error = e.what();
      // audioEnded_ stays false, so the next call tries the source again.
      return;
    }
  }
}

}  // namespace avread
