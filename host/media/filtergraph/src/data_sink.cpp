#include "filtergraph/data_sink.h"

#include <string>

#include "ffmpeg_objects.h"
#include "media/ffmpeg_owners.h"
#include "media/local_input.h"
#include "negotiated_types.h"

namespace filtergraph::detail {
namespace {

class FfmpegDataSink final : public IQuarixDataSink {
 public:
  FfmpegDataSink(MMAudioQueue& audioQueue, MMVideoQueue& videoQueue)
      : audioQueue_(audioQueue), videoQueue_(videoQueue) {
    keepFfmpegQuiet();
  }

  bool setMode(int mode) override {
    if (mode != kSinkModeQuickTime && mode != kSinkModeAutomatic) return false;
    mode_ = static_cast<SinkMode>(mode);
    return true;
  }

  bool open(const char* fileName) override {
    input_.reset();
    error_.clear();
    if (fileName == nullptr || *fileName == '\0') {
      error_ = "no file name";
      return false;
    }
    const AVInputFormat* format =
        mode_ == kSinkModeQuickTime ? av_find_input_format("mov") : nullptr;
    std::string why;
    media::InputContextPtr input(media::openLocalInput(fileName, format, why));
    if (!input) {
      error_ = why + ": " + fileName;
      return false;
    }
    if (const int failed = avformat_find_stream_info(input.get(), nullptr); failed < 0) {
      error_ = "the streams of " + std::string(fileName) +
               " cannot be read: " + media::ffmpegCodeText(failed);
      return false;
    }
    input_ = std::move(input);
    return true;
  }

  const char* errorText() const override { return error_.c_str(); }

  bool getAudioMediaType(AM_MEDIA_TYPE* type) override {
    const AVStream* stream = streamOf(AVMEDIA_TYPE_AUDIO);
    return stream != nullptr && type != nullptr && negotiateAudioType(*stream, *type);
  }

  bool getVideoMediaType(AM_MEDIA_TYPE* type) override {
    const AVStream* stream = streamOf(AVMEDIA_TYPE_VIDEO);
    return stream != nullptr && type != nullptr && negotiateVideoType(*stream, *type);
  }

 private:
  const AVStream* streamOf(AVMediaType kind) const {
    return input_ ? deliverableStream(*input_, kind) : nullptr;
  }

  [[maybe_unused]] MMAudioQueue& audioQueue_;  // frames go here once the sink delivers them
  [[maybe_unused]] MMVideoQueue& videoQueue_;
  SinkMode mode_ = kSinkModeAutomatic;
  media::InputContextPtr input_;
  std::string error_;
};

}  // namespace
}  // namespace filtergraph::detail

std::unique_ptr<IQuarixDataSink> createQuarixDataSink(MMAudioQueue& audioQueue,
                                                      MMVideoQueue& videoQueue) {
  return std::make_unique<filtergraph::detail::FfmpegDataSink>(audioQueue, videoQueue);
}
