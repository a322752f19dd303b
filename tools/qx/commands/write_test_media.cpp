// qx write-test-media OUT [--type T] [--seconds S] [--size WxH]: a media file of the built-in test
// pattern (25 frames per second) and a stereo 440 Hz tone (44.1 kHz), written by the writer block
// in a model the command builds, for trying readers and players on files of every type.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "avsinkblock/writer_dialog.h"
#include "exit_status.h"
#include "media/writer_file_types.h"
#include "progress_line.h"
#include "quarix/sim/simulation.h"
#include "registry.h"

namespace qx {
namespace {

// Picture rate, tone frame length, step count and progress times all derive from this. It must
// divide 44100 evenly for the tone's frames to hold a whole number of samples: 44100 / 25 = 1764.
constexpr double kFrameRate = 25.0;

std::string lowerCase(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

quarix::Value text(const std::string& utf8) { return quarix::Value(vqCreateString(utf8.c_str())); }
quarix::Value number(double value) { return quarix::Value(vqCreateDoubleScalar(value)); }

class WriteTestMediaCommand : public Command {
 public:
  std::string name() const override { return "write-test-media"; }
  std::string description() const override {
    return "Write a test pattern and a tone to a media file through the writer block";
  }
  void configure(CLI::App& command) override {
    command.add_option("out", out_, "The file to write")->required();
    command
        .add_option("--type", type_,
                    media::writerFileTypeNames(" or ") +
                        ", or an extension such as mp4 or m4a, in any case (default: from the "
                        "extension)")
        ->check([](const std::string& typed) -> std::string {
          // For CLI11 an empty string means the value is accepted; other text is the error shown.
          return avsink::fileTypeForTyped(typed).empty()
                     ? "'" + typed + "' is not a file type: " + media::writerFileTypeNames(", ") +
                           " or an extension of one"
                     : "";
        });
    // The lower bound is one frame, 0.04 * 25 = 1, so the rounding in run() cannot give a model of
    // zero steps.
    command.add_option("--seconds", seconds_, "Length (default 2)")
        ->check(CLI::Range(0.04, 3600.0));
    command.add_option("--size", size_, "Picture width x height (default 160x120)")
        ->check([](const std::string& value) -> std::string {
          int w = 0, h = 0;
          char end = 0;
          // The trailing %c catches leftovers: "160x120" converts two items and passes, "160x120p"
          // converts three and "160" only one, so both are refused.
          if (std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 2 || h < 2 ||
              w > 7680 || h > 4320 || w % 2 != 0 || h % 2 != 0) {
            return "the size must be WIDTHxHEIGHT, even numbers from 2x2 to 7680x4320";
          }
          return "";
        });
  }
  int run(Context&) override {
    const std::string extension = lowerCase(std::filesystem::path(out_).extension().string());
    // A typed --type wins over the extension of OUT. Since the option's check has already refused
    // unknown types, an empty result below means that the name gave none.
    const std::string type =
        type_.empty() ? avsink::fileTypeForName(out_) : avsink::fileTypeForTyped(type_);
    if (type.empty()) {
      throw CLI::ValidationError(
          "--type", "give --type: the extension '" + extension + "' names no file type");
    }
    int width = 160, height = 120;
    // The result needs no test: size_ is either the default or text that the option's check
    // accepted.
    std::sscanf(size_.c_str(), "%dx%d", &width, &height);
    avsink::WriterDialog dialog;
    dialog.fileName = out_;
    dialog.fileType = type;
    const media::ExtensionStreams named = avsink::streamsOfName(type, out_);
    // Some names imply a single stream, and a typed m4a does so whatever OUT is called. If the
    // name stands for video alone, the assignment after this one wins.
    if (named == media::ExtensionStreams::kAudioAlone || avsink::isM4a(type_)) {
      dialog.streams = "Audio only";
    }
    if (named == media::ExtensionStreams::kVideoAlone) dialog.streams = "Video only";
    // 16-bit samples where the type keeps samples as given: what every player takes.
    const bool wholeSamples = type == "FLAC" || type == "WAV";
    dialog.audioDataType = wholeSamples ? "int16" : "inherit";
    quarix::sim::Model model;
    // The writer goes in before its sources because its settings decide which of them the model
    // needs. An unwanted stream gets no source block at all.
    const avsink::WriterSettings writer = avsink::addWriter(model, "writer", dialog);
    const bool video = writer.writesVideo();
    const bool audio = writer.writesAudio();
    if (video) {
      quarix::sim::NamedParameters pattern;
      quarix::Value size(vqCreateDoubleMatrix(1, 2, vqREAL));
      // The pattern takes rows before columns, the reverse of --size: 160x120 becomes [120 160].
      vqGetPr(size.get())[0] = height;
      vqGetPr(size.get())[1] = width;
      pattern.emplace_back("size", std::move(size));
      pattern.emplace_back("rate", number(kFrameRate));
      model.addBlock("pattern", "TestPattern", std::move(pattern));
      model.connect("pattern", 0, "writer", 0);
    }
    if (audio) {
      quarix::sim::NamedParameters tone;
      tone.emplace_back("sampleRate", number(44100));
      tone.emplace_back("channels", number(2));
      // One tone frame lasts as long as one picture, 1764 samples or 0.04 s, so sound and video
      // advance together at each step.
      tone.emplace_back("frameLength", number(44100 / kFrameRate));
      tone.emplace_back("dataType", text(wholeSamples ? "int16" : "double"));
      model.addBlock("tone", "Tone", std::move(tone));
      // The port comes from the writer's settings rather than a constant, as the tone may be the
      // only input connected.
      model.connect("tone", 0, "writer", writer.audioPort());
    }
    // The length is rounded to whole frames: 2 s gives 50 steps, while 0.05 s gives 1.25 and so a
    // single step.
    model.steps = std::llround(seconds_ * kFrameRate);

    ProgressLine progress;
    quarix::sim::RunOptions options;
    options.onWarning = [&progress](const quarix::sim::Message& warning) {
      // The progress line is ended first so that the warning starts on a line of its own.
      progress.finish();
      std::cerr << "warning: " << warning.identifier << ": " << warning.text << "\n";
    };
    options.onProgress = [&](long long done, long long total) {
      if (progress.due()) progress.show(secondsProgressText(done / kFrameRate, total / kFrameRate));
    };
    const quarix::sim::RunResult result = quarix::sim::run(model, options);
    progress.finish();
    // A failed run is reported in the result, so it is turned into an exception here, before
    // anything claims that the file was written.
    if (!result.ok()) throw quarix::HostError(result.error->identifier, result.error->text);
    // The length printed is what actually ran, stepsRun / 25, which is shorter than --seconds
    // after an interrupt; the exit status then tells the two cases apart.
    std::cout << "wrote " << out_ << " (" << type << ", " << result.stepsRun / kFrameRate << " s"
              << (video ? ", " + std::to_string(width) + "x" + std::to_string(height) : "")
              << (audio ? ", 44.1 kHz stereo" : "") << ")\n";
    return result.interrupted ? kExitInterrupted : kExitSuccess;
  }

 private:
  std::string out_, type_, size_ = "160x120";
  double seconds_ = 2.0;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::WriteTestMediaCommand);
