// The model runner: the model's building methods, the list of built-in block types, and the
// Engine that runs a model's phases in order: build the diagram (engine/diagram_builder.h),
// propagate the signals' settings (engine/propagation.h), order the blocks
// (engine/signal_order.h), schedule them (engine/schedule.h), give them memory
// (engine/block_memory.h), and run (engine/run_loop.h).
#include "quarix/sim/simulation.h"

#include <utility>

#include "builtin_blocks.h"
#include "code_generation_run.h"
#include "engine/block_memory.h"
#include "engine/diagram.h"
#include "engine/diagram_builder.h"
#include "engine/propagation.h"
#include "engine/run_loop.h"
#include "engine/schedule.h"
#include "engine/signal_order.h"

namespace quarix::sim {

ModelBlock& Model::addBlock(std::string name, std::string type, std::vector<Value> parameters) {
  blocks.push_back({std::move(name), std::move(type), std::move(parameters), {}});
  return blocks.back();
}

ModelBlock& Model::addBlock(std::string name, std::string type, NamedParameters parameters) {
  blocks.push_back({std::move(name), std::move(type), {}, std::move(parameters)});
  return blocks.back();
}

void Model::connect(std::string fromBlock, int fromPort, std::string toBlock, int toPort) {
  lines.push_back({std::move(fromBlock), fromPort, std::move(toBlock), toPort});
}

std::vector<BuiltInBlockDescription> builtInBlockTypes() {
  std::vector<BuiltInBlockDescription> types;
  for (const auto& type : detail::builtInTypes()) {
    BuiltInBlockDescription description{type.type, type.summary, {}};
    for (const auto& parameter : type.parameters) {
      description.parameters.emplace_back(
          parameter.name, parameter.makeDefault ? parameter.makeDefault() : Value());
    }
    types.push_back(std::move(description));
  }
  return types;
}

namespace {

using detail::Diagram;

// A run's phases in order (each in a file of engine/), on one diagram.
class Engine {
 public:
  Engine(const Model& model, const RunOptions& options,
         const detail::CodeGenerationStep* codeGeneration = nullptr)
      : codeGeneration_(codeGeneration),
        diagram_(model, options, model.generatingCode || codeGeneration != nullptr) {}

  RunResult run() {
    detail::BlockMemory memory(diagram_);
    if (detail::DiagramBuilder(diagram_).build() &&
        detail::SignalPropagation(diagram_).propagate() && detail::orderBlocks(diagram_) &&
        detail::SampleTimeSchedule(diagram_).resolve() && memory.allocateWorkVectors() &&
        report() && diagram_.model.mode != sysobj::SS_SIMMODE_SIZES_CALL_ONLY &&
        memory.allocateSignals()) {
      detail::RunLoop loop(diagram_);
      if (loop.start()) {
        if (!diagram_.generatingCode) {
          if (diagram_.options.onStarted) diagram_.options.onStarted();
          loop.steps();
        } else if (codeGeneration_ != nullptr) {
          loop.generateCode(*codeGeneration_);
        }
      }
      loop.terminate();
      loop.collectRecordings();
    }
    return std::move(diagram_.result);
  }

 private:
  // What every block declared, as the phases decided it, in every simulation mode.
  bool report() {
    for (const detail::DiagramBlock& block : diagram_.blocks) {
      const sysobj::SysObjAdaptorBlock& s = *block.s;
      BlockReport& r = diagram_.result.blocks[s.name];
      r.sampleTime = s.sampleTime;
      r.offsetTime = s.offsetTime;
      for (const detail::Port& out : s.outputs) {
        r.outputs.push_back({out.dims, out.dataType, out.frameData, out.complexity, out.optimOpts});
      }
      for (const auto& vector : s.workVectors) {
        r.workVectors.push_back({vector.name, vector.width, vector.dataType});
      }
      for (const auto& parameter : s.runTimeParameters)
        r.runTimeParameters.push_back(parameter.name);
    }
    return true;
  }

  const detail::CodeGenerationStep* codeGeneration_;
  Diagram diagram_;
};

}  // namespace

RunResult run(const Model& model, const RunOptions& options) {
  return Engine(model, options).run();
}

RunResult detail::runGeneratingCode(const Model& model, const RunOptions& options,
                                    const CodeGenerationStep& step) {
  return Engine(model, options, &step).run();
}

}  // namespace quarix::sim
