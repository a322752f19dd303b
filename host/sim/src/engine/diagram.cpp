// The run's shared state: the run context the blocks see, and the recording of errors.
#include "engine/diagram.h"

#include <utility>

namespace quarix::sim::detail {

Diagram::Diagram(const Model& model, const RunOptions& options, bool generatingCode)
    : model(model), options(options), generatingCode(generatingCode) {
  context.mode = model.mode;
  context.dataTypeOverride = model.dataTypeOverride;
  context.overrideAppliesTo = model.overrideAppliesTo;
  context.generatingCode = generatingCode;
  context.warn = [this](const Diagnostic& d) {
    Message message{d.block, d.identifier, d.text};
    if (this->options.onWarning) this->options.onWarning(message);
    result.warnings.push_back(std::move(message));
  };
}

bool Diagram::modelError(const HostError& error, const std::string& block) {
  return recordError(Message{block, error.identifier(), error.text()});
}

bool Diagram::recordError(Message message) {
  if (!result.error) result.error = std::move(message);
  return false;
}

bool Diagram::recordBlockError(const DiagramBlock& block) {
  const Diagnostic& e = *block.s->error;
  return recordError(Message{e.block, e.identifier, e.text});
}

std::string Diagram::lineName(size_t line) const {
  const LineSpec& l = model.lines[line];
  return "Line " + std::to_string(line + 1) + " (" + l.fromBlock + ":" +
         std::to_string(l.fromPort + 1) + " -> " + l.toBlock + ":" + std::to_string(l.toPort + 1) +
         ")";
}

}  // namespace quarix::sim::detail
