// The model runner: builds a block diagram from blocks (built-in ones or block modules, found as
// <type>.voka64 on the host's search path) and lines, and runs it in fixed steps.
//
//   quarix::sim::Model model;
//   model.addBlock("src", "ArraySource", {{"data", std::move(frames)}, {"sampleTime",
//   scalar(0.1)}}); model.addBlock("rec", "Recorder"); model.connect("src", 0, "rec", 0);
//   model.steps = 10;
//   quarix::sim::RunResult result = quarix::sim::run(model);
//   if (!result.ok()) std::cerr << result.error->identifier << ": " << result.error->text;
//   const vqArray* recorded = result.recordings.at("rec").get();
//
// A run: every block's parameters are checked and its sizes initialized; dimensions, data types,
// frame and complexity settings travel along the lines (the blocks' mdlSetInputPortDimensionInfo,
// mdlSetInputPortDataType and mdlSetDefaultPortDimensionInfo where they have them, else the host's
// defaults: an input passes its setting to the block's undecided outputs, and what nothing decides
// becomes a real 1x1 double sample-based signal); sample times are inherited along lines; work
// vectors are made; then start, initialize conditions, and steps (every output of the step in
// signal order, then every update) to the stop time, a Stop block's request or the first error;
// terminate runs for every block whose start was called, also after an error or an interrupt
// (utIsInterruptPending).
//
// The base step is the model's fixedStep, else the shortest sample time; every sample time must be
// a multiple of it. Errors of the model and of blocks come back in the result, never as exceptions.
// One run at a time per thread; the model is only read.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarix/sim/block.h"
#include "quarix/value.h"

namespace quarix::sim {

using NamedParameters = std::vector<std::pair<std::string, Value>>;

struct ModelBlock {
  std::string name;
  std::string type;  // a built-in block type, or the name of a block module
  // Dialog parameters in order, or (built-in blocks only) by name, the rest taking their defaults.
  std::vector<Value> parameters;
  NamedParameters namedParameters;
};

// Ports are numbered from 0.
struct LineSpec {
  std::string fromBlock;
  int fromPort = 0;
  std::string toBlock;
  int toPort = 0;
};

struct Model {
  std::vector<ModelBlock> blocks;
  std::vector<LineSpec> lines;
  std::optional<double> stopTime;  // the run covers the steps at times 0 to stopTime
  std::optional<long long> steps;  // or this many base steps
  std::optional<double> fixedStep;
  sysobj::SS_SimMode mode = sysobj::SS_SIMMODE_NORMAL;
  sysobj::DataTypeOverride dataTypeOverride = sysobj::DTO_USE_LOCAL;
  sysobj::DataTypeOverrideAppliesTo overrideAppliesTo = sysobj::DTO_APPLIES_TO_ALL;
  // Blocks start and terminate with ssZEBGenIsCodeGen true, and no step runs.
  bool generatingCode = false;
  // Before each of these steps (counted from 0) every block's conditions are initialised again,
  // as when the subsystem that holds them is enabled again.
  std::vector<long long> reinitializeAt;

  ModelBlock& addBlock(std::string name, std::string type, std::vector<Value> parameters = {});
  ModelBlock& addBlock(std::string name, std::string type, NamedParameters parameters);
  void connect(std::string fromBlock, int fromPort, std::string toBlock, int toPort);
};

// An error or warning: the block it concerns (empty for the model itself), identifier, text.
struct Message {
  std::string block;
  std::string identifier;
  std::string text;
};

// What a block declared, as the run decided it.
struct PortReport {
  std::vector<int> dims;
  int dataType = -1;
  int frameData = -1;
  int complexity = -1;
  int optimOpts = 0;
};
struct WorkVectorReport {
  std::string name;
  int width = 0;
  int dataType = 0;
};
struct BlockReport {
  double sampleTime = 0;
  double offsetTime = 0;
  std::vector<PortReport> outputs;
  std::vector<WorkVectorReport> workVectors;
  std::vector<std::string> runTimeParameters;
};

struct RunResult {
  std::optional<Message> error;
  std::vector<Message> warnings;
  // What each Recorder block recorded, by its name (see the README's block list); after an error
  // in a step, the steps before it.
  std::map<std::string, Value> recordings;
  // Every block's ports, sample time and work vectors, by block name, once work widths are
  // decided (in every simulation mode).
  std::map<std::string, BlockReport> blocks;
  long long stepsRun = 0;
  long long totalSteps = 0;
  bool interrupted = false;
  bool stopped = false;  // a Stop block ended the run before totalSteps
  bool ok() const { return !error.has_value(); }
};

struct RunOptions {
  // Called for each warning as it arises (the result lists them too).
  std::function<void(const Message&)> onWarning;
  // Called every few steps and at the end with the steps done and the steps in the run.
  std::function<void(long long done, long long total)> onProgress;
  // Called once every block has started and initialised its conditions, before the first step.
  std::function<void()> onStarted;
};

QX_API RunResult run(const Model& model, const RunOptions& options = {});

// A built-in block type: its name in model files, what its outputs hold, and its parameters in
// dialog order with their defaults (an empty Value: the model must give the parameter).
struct BuiltInBlockDescription {
  std::string type;
  std::string summary;
  std::vector<std::pair<std::string, Value>> parameters;
};

QX_API std::vector<BuiltInBlockDescription> builtInBlockTypes();

}  // namespace quarix::sim
