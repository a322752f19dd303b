#include "media_writer.h"

namespace avwrite {

MediaWriter::MediaWriter(const WriterSettings& settings)
    : settings_(settings), container_(ContainerChoice::forFileType(settings.fileType)) {
  bool hasVideo = settings.video.hasVideo != 0;
  bool hasAudio = settings.audio.hasAudio != 0;
  if (hasVideo && !container_.takesVideo()) {
    throw media::MediaError(std::string("A ") + container_.name() + " file holds no video");
  }
  if (settings.path.empty()) throw media::MediaError("The output file name is empty");
  muxer_ = std::make_unique<Muxer>(container_, settings.path);
  worker_ = std::make_unique<EncodeWorker>();
  bool compresses = false;
  if (hasVideo) {
    videoFormat_ = VideoFormat::fromRecord(settings.video, settings.videoScaledDouble);
    VideoQuality quality{settings.videoQuality, settings.compressionFactor,
                         container_.prefersCompatibleYuv()};
    const AVCodec* encoder = container_.videoEncoder(settings.videoCompressor.c_str());
    compresses = compresses || encoder;
    videoTrack_ = makeVideoTrack(*muxer_, *worker_, *videoFormat_, encoder, quality);
  }
  if (hasAudio) {
    AudioFormat format =
        AudioFormat::fromRecord(settings.audio, settings.audioScaledDouble, warning_);
    const AVCodec* encoder = container_.audioEncoder(settings.audioCompressor.c_str(),
                                                     format.bitsPerSample, format.isFloat);
    // PCM and the like take samples for samples, about as fast as the copy they are.
    compresses = compresses || av_get_exact_bits_per_sample(encoder->id) == 0;
    audioTrack_ = std::make_unique<AudioTrack>(*muxer_, *worker_, format, encoder);
  }
  // Uncompressed pictures and sample-for-sample sound only copy: handing them over would cost
  // more than it overlaps.
  if (compresses) worker_->startThread();
}

MediaWriter::~MediaWriter() {
  // The worker stops before the tracks and muxer its jobs use, and they go before the sink, whose
  // destructor removes an unfinished file.
  worker_.reset();
  videoTrack_.reset();
  audioTrack_.reset();
  muxer_.reset();
}

template <typename Step>
void MediaWriter::guarded(Step step) {
  try {
    step();
  } catch (...) {
    state_ = state_ == State::kStarted ? State::kFileLost : State::kFailed;
    worker_.reset();
    videoTrack_.reset();
    audioTrack_.reset();
    muxer_.reset();
    sink_.reset();
    throw;
  }
}

void MediaWriter::start() {
  if (state_ != State::kCreated || (!videoTrack_ && !audioTrack_)) return;
  guarded([&] {
    sink_ = std::make_unique<FileSink>(settings_.path);
    muxer_->open(*sink_);
    state_ = State::kStarted;
  });
}

void MediaWriter::update(const void* audio, const std::array<const void*, 3>& video) {
  if (state_ != State::kStarted) return;
  guarded([&] {
    if (videoTrack_) videoTrack_->write(video);
    if (audioTrack_) audioTrack_->write(audio);
  });
}

void MediaWriter::finish() {
  // After a failed step (reported then, or by generated code only as a warning) the file is
  // gone, which the end of the run must not hide.
  if (state_ == State::kFileLost) {
    state_ = State::kFailed;  // said once
    throw media::MediaError("'" + settings_.path + "' was not written: an earlier step failed");
  }
  if (state_ != State::kStarted) return;
  guarded([&] {
    if (videoTrack_) videoTrack_->finish();
    if (audioTrack_) audioTrack_->finish();
    worker_->drain();
    muxer_->finish();
    sink_->commit();
    state_ = State::kFinished;
  });
}

}  // namespace avwrite
