// qx transcode IN OUT [--type T] [--video-only|--audio-only] [--compressor NAME]: a media file
// into a file of another type, through a model of the reader block (its file information from
// mediainfo) feeding the writer block. The output appears only once it is whole: a failed or
// interrupted transcode leaves OUT as it was.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "exit_status.h"
#include "media/writer_file_types.h"
#include "media_details_library.h"
#include "progress_line.h"
#include "registry.h"
#include "transcode_plan.h"

namespace qx {
namespace {

std::string secondsText(double seconds, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
  return text;
}

class TranscodeCommand : public Command {
 public:
  std::string name() const override { return "transcode"; }
  std::string description() const override {
    return "Transcode a media file into another type through the reader and writer blocks";
  }
  void configure(CLI::App& command) override {
    command.add_option("in", request_.input, "The media file to read")->required();
    command.add_option("out", request_.output, "The file to write")->required();
    command.add_option("--type", request_.fileType,
                       media::writerFileTypeNames(" or ") +
                           ", or an extension such as mp4 or m4a, in any case (default: from the "
                           "extension of OUT)");
    auto* videoOnly = command.add_flag("--video-only", videoOnly_, "Write the video alone");
    command.add_flag("--audio-only", audioOnly_, "Write the audio alone")->excludes(videoOnly);
    command.add_option("--compressor", request_.compressor,
                       "The video compressor (qx codecs video), or the audio one (qx codecs "
                       "audio) for a file that holds audio only; default: the type's own");
  }
  int run(Context& context) override {
    if (videoOnly_) request_.streams = TranscodeStreams::kVideoOnly;
    if (audioOnly_) request_.streams = TranscodeStreams::kAudioOnly;
    const TranscodePlan plan = planTranscode(context.host, request_);
    ProgressLine progress;
    quarix::sim::RunOptions options;
    options.onWarning = [&progress](const quarix::sim::Message& warning) {
      progress.finish();
      std::cerr << "warning: " << warning.identifier << ": " << warning.text << "\n";
    };
    const std::optional<double> total = mediaDurationSeconds(request_.input);
    options.onProgress = [&](long long done, long long) {
      if (!progress.due()) return;
      const double seconds = done * plan.stepSeconds;
      progress.show(
          "transcoded " +
          (total ? secondsProgressText(seconds, *total) : secondsText(seconds, 1) + " s") + " of " +
          request_.input);
    };
    // On a failure the progress line ends as it goes, before qx reports the error.
    const double seconds = transcode(plan, options);
    progress.finish();
    std::cout << "wrote " << request_.output << " (" << plan.describe() << "; "
              << secondsText(seconds, 2) << " s)\n";
    return kExitSuccess;
  }

 private:
  TranscodeRequest request_;
  bool videoOnly_ = false, audioOnly_ = false;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::TranscodeCommand);
