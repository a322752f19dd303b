#include "media_writer.h"

#include "avsinkblock/writer_dialog.h"
#include "host_session.h"
#include "python_errors.h"
#include "quarix/host_error.h"

namespace quarix::python {
namespace {

Value copyOf(const vqArray* value) {
  Value copy(vqDuplicateArray(value));
  if (!copy) throw host_errors::python::outOfMemory();
  return copy;
}

Value number(double value) {
  Value scalar(vqCreateDoubleScalar(value));
  if (!scalar) throw host_errors::python::outOfMemory();
  return scalar;
}

sim::NamedParameters sourceParameters(const vqArray* data, double stepTime, bool frameBased) {
  sim::NamedParameters parameters;
  parameters.emplace_back("data", copyOf(data));
  parameters.emplace_back("sampleTime", number(stepTime));
  Value frames(vqCreateLogicalScalar(frameBased));
  if (!frames) throw host_errors::python::outOfMemory();
  parameters.emplace_back("frameBased", std::move(frames));
  return parameters;
}

}  // namespace

std::vector<sim::Message> writeMedia(const MediaWriteRequest& request) {
  avsink::WriterDialog dialog;
  dialog.fileName = request.file;
  dialog.fileType =
      request.fileType.empty() ? avsink::fileTypeForName(request.file) : request.fileType;
  dialog.streams = request.frames && request.audio ? "Video and audio"
                   : request.frames                ? "Video only"
                                                   : "Audio only";
  dialog.colourFormat = request.colour ? "RGB" : "Intensity";
  dialog.videoCompressor = request.videoCompressor;
  dialog.audioCompressor = request.audioCompressor;
  dialog.audioDataType = request.audioDataType;
  dialog.videoQuality = request.videoQuality;
  dialog.compressionFactor = request.compressionFactor;

  sim::Model model;
  const avsink::WriterSettings writer = avsink::addWriter(model, "writer", dialog);
  if (request.frames) {
    model.addBlock("frames", "ArraySource",
                   sourceParameters(request.frames, request.stepTime, false));
    model.connect("frames", 0, "writer", 0);
  }
  if (request.audio) {
    model.addBlock("audio", "ArraySource", sourceParameters(request.audio, request.stepTime, true));
    model.connect("audio", 0, "writer", writer.audioPort());
  }
  model.steps = request.steps;
  sim::RunResult result;
  HostSession::instance().run([&](Host&) { result = sim::run(model); });
  if (!result.ok()) throw HostError(result.error->identifier, result.error->text);
  return result.warnings;
}

}  // namespace quarix::python
