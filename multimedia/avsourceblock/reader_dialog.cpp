#include "avsourceblock/reader_dialog.h"

#include <utility>

#include "avsourceblock/reader_parameters.h"

namespace avsource {
namespace {

quarix::Value text(const std::string& value) {
  return quarix::Value(vqCreateString(value.c_str()));
}
quarix::Value number(double value) { return quarix::Value(vqCreateDoubleScalar(value)); }
quarix::Value checkbox(bool value) { return quarix::Value(vqCreateLogicalScalar(value)); }

// What the block declares for the parameters when the simulator asks it for sizes only; empty
// when it refuses them.
std::optional<quarix::sim::BlockReport> declaredBlock(std::vector<quarix::Value> parameters) {
  quarix::sim::Model model;
  model.addBlock("reader", "avsourceblock", std::move(parameters));
  model.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
  model.steps = 0;
  quarix::sim::RunResult result = quarix::sim::run(model);
  if (!result.ok()) return std::nullopt;
  return std::move(result.blocks.at("reader"));
}

}  // namespace

std::vector<quarix::Value> ReaderDialog::parameters() const {
  std::vector<quarix::Value> p(kParameterCount);
  p[kFileName] = text(fileName);
  p[kFileInformation] = fileInformation.clone();
  p[kVideoDataType] = text(videoDataType);
  p[kOrientation] = number(orientation);
  p[kAudioDataType] = text(audioDataType);
  p[kOutputStreams] = text(outputStreams);
  p[kPlayRepeatedly] = checkbox(playRepeatedly);
  p[kTimesToPlay] = number(timesToPlay);
  p[kInheritSampleTime] = checkbox(inheritSampleTime);
  p[kSampleTime] = number(sampleTime);
  p[kAudioOff] = checkbox(audioOff);
  p[kColourFormat] = text(colourFormat);
  p[kEndOfFileOutput] = checkbox(endOfFileOutput);
  p[kEndOfLoopOutput] = checkbox(endOfLoopOutput);
  p[kImageSignal] = number(imageSignal);
  p[kSamplesPerAudioFrame] = number(samplesPerAudioFrame);
  p[kPluginPath] = text(pluginPath);
  p[kAudioFraming] = number(audioFraming);
  p[kConverterPath] = text(converterPath);
  return p;
}

ReaderDialog readerDialogFor(quarix::Host& host, const std::string& file) {
  std::vector<quarix::Value> name;
  name.push_back(text(file));
  quarix::CallResult info = host.call("mediainfo", name);
  info.throwIfFailed();
  ReaderDialog dialog;
  dialog.fileName = file;
  dialog.fileInformation = std::move(info.outputs[0]);
  return dialog;
}

std::optional<ReaderShape> readerShape(const ReaderDialog& dialog) {
  std::optional<quarix::sim::BlockReport> block = declaredBlock(dialog.parameters());
  if (!block) return std::nullopt;
  // The flags come last; the sound port is the one that goes when the sound is switched off.
  std::vector<quarix::Value> silent = dialog.parameters();
  silent[kAudioOff] = checkbox(true);
  const std::optional<quarix::sim::BlockReport> withoutSound =
      dialog.audioOff ? block : declaredBlock(std::move(silent));
  if (!withoutSound) return std::nullopt;
  PortNumbers ports;
  ports.audio = block->outputs.size() > withoutSound->outputs.size();
  ports.endOfFile = dialog.endOfFileOutput;
  ports.endOfLoop = dialog.endOfLoopOutput;
  const int others = (ports.audio ? 1 : 0) + (ports.endOfFile ? 1 : 0) + (ports.endOfLoop ? 1 : 0);
  ports.videoPorts = static_cast<int>(block->outputs.size()) - others;
  return ReaderShape{ports, block->sampleTime, std::move(block->outputs)};
}

std::optional<ReaderShape> addReader(quarix::sim::Model& model, const std::string& name,
                                     const ReaderDialog& dialog) {
  model.addBlock(name, "avsourceblock", dialog.parameters());
  return readerShape(dialog);
}

}  // namespace avsource
