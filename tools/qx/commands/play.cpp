// qx play FILE: plays a media file through the reader block, in a model of the block simulator
// with mediainfo's structure as the block's file information, and reports what the plays
// delivered: steps, video frames, audio samples and the steps that ended the file. The run stops
// on the step that ends the last play (a Stop block on the end-of-loop output); one that fails part
// way (a file cut short) reports what it played before the error.
#include <CLI/CLI.hpp>

#include <climits>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "avsourceblock/reader_dialog.h"
#include "avsourceblock/reader_parameters.h"
#include "exit_status.h"
#include "media_details_library.h"
#include "progress_line.h"
#include "quarix/sim/simulation.h"
#include "registry.h"

namespace qx {
namespace {

// "48x64x3 uint8".
std::string portText(const quarix::sim::PortReport& port) {
  std::string text;
  for (size_t i = 0; i < port.dims.size(); ++i) {
    text += (i == 0 ? "" : "x") + std::to_string(port.dims[i]);
  }
  return text + " " + std::string(avsource::dataTypeText(port.dataType));
}

std::string secondsText(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

class PlayCommand : public Command {
 public:
  std::string name() const override { return "play"; }
  std::string description() const override {
    return "Play a media file through the reader block and report what it delivers";
  }
  void configure(CLI::App& command) override {
    command.add_option("file", file_, "Media file (AVI, WAV, FLAC, MP4, ...)")->required();
    command.add_option("--plays", plays_, "Times to play the file")->check(CLI::Range(1, INT_MAX));
    // The block judges the texts: an unknown one is its error, with its identifier.
    command.add_option("--colour", colour_, "Colour format: RGB, Intensity or 'YCbCr 4:2:2'");
    command.add_option("--video-type", videoType_,
                       "Data type of the pictures: double, single, int8, uint8, ..., boolean, "
                       "'Inherit from file'");
    command.add_option("--audio-type", audioType_, "Data type of the sound, as --video-type");
    command.add_option("--frame-length", frameLength_, "Audio samples a step")
        ->check(CLI::Range(1, 1 << 20));
  }

  int run(Context& context) override {
    avsource::ReaderDialog dialog = avsource::readerDialogFor(context.host, file_);
    dialog.colourFormat = colour_;
    dialog.videoDataType = videoType_;
    dialog.audioDataType = audioType_;
    dialog.samplesPerAudioFrame = frameLength_;
    dialog.playRepeatedly = plays_ > 1;
    dialog.timesToPlay = plays_;
    dialog.endOfFileOutput = true;
    dialog.endOfLoopOutput = true;

    quarix::sim::Model model;
    const std::optional<avsource::ReaderShape> reader =
        avsource::addReader(model, "reader", dialog);
    if (reader) {
      model.addBlock("endOfFile", "Recorder");
      model.connect("reader", reader->ports.endOfFilePort(), "endOfFile", 0);
      model.addBlock("stop", "Stop");
      model.connect("reader", reader->ports.endOfLoopPort(), "stop", 0);
    }
    model.steps = LLONG_MAX;  // until the Stop block ends the run

    ProgressLine progress;
    const double period = reader ? reader->sampleTime : 0;
    quarix::sim::RunOptions options;
    options.onWarning = [&progress](const quarix::sim::Message& warning) {
      progress.finish();
      std::cerr << "warning: " << warning.identifier << ": " << warning.text << "\n";
    };
    // The plays' whole length, where the file states its duration.
    const std::optional<double> duration = mediaDurationSeconds(file_);
    options.onProgress = [&](long long done, long long) {
      if (!progress.due()) return;
      progress.show("step " + std::to_string(done) + " (" +
                    (duration ? secondsProgressText(done * period, plays_ * *duration)
                              : secondsText(done * period)) +
                    ")");
    };
    const quarix::sim::RunResult result = quarix::sim::run(model, options);
    progress.finish();
    if (!result.ok()) {
      // A file that fails part way (cut short, unreadable) has played what came before.
      if (reader && result.stepsRun > 0) report(dialog, reader->ports, result);
      // A run without a decodable file information fails with the block's error.
      throw quarix::HostError(result.error->identifier, result.error->text);
    }
    report(dialog, reader->ports, result);
    return result.interrupted ? kExitInterrupted : kExitSuccess;
  }

 private:
  void report(const avsource::ReaderDialog& dialog, const avsource::PortNumbers& ports,
              const quarix::sim::RunResult& result) const {
    const quarix::sim::BlockReport& reader = result.blocks.at("reader");
    const long long steps = result.stepsRun;
    std::cout << file_ << ": " << (result.interrupted ? "interrupted after " : "") << steps
              << " steps of " << secondsText(reader.sampleTime) << " ("
              << secondsText(steps * reader.sampleTime) << ")\n";
    if (ports.videoPorts > 0) {
      std::cout << "video: " << steps << " frames of " << portText(reader.outputs[0]);
      for (int p = 1; p < ports.videoPorts; ++p) std::cout << " + " << portText(reader.outputs[p]);
      std::cout << " (" << dialog.colourFormat << ")\n";
    }
    if (ports.audio) {
      const quarix::sim::PortReport& audio = reader.outputs[ports.audioPort()];
      std::cout << "audio: " << steps << " frames of " << portText(audio) << " ("
                << steps * static_cast<long long>(audio.dims[0]) << " samples a channel)\n";
    }
    const vqArray* flags = result.recordings.at("endOfFile").get();
    std::vector<std::string> ends;
    for (size_t k = 0; k < vqGetNumberOfElements(flags); ++k) {
      if (vqGetElementAsDouble(flags, k) != 0) ends.push_back(std::to_string(k + 1));
    }
    std::cout << "end of file: " << (ends.empty() ? "none" : "at step");
    for (size_t i = 0; i < ends.size(); ++i) {
      std::cout << (i == 0 ? (ends.size() > 1 ? "s " : " ") : ", ") << ends[i];
    }
    std::cout << "\n";
  }

  std::string file_;
  int plays_ = 1;
  std::string colour_ = "RGB";
  std::string videoType_ = "uint8";
  std::string audioType_ = "int16";
  int frameLength_ = 1024;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::PlayCommand);
