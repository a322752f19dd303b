// The model runner: builds the blocks, propagates what travels along lines, orders the blocks,
// resolves sample times, and runs the steps.
#include "quarix/sim/simulation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "adaptor_block.h"
#include "builtin_blocks.h"
#include "calling_block.h"
#include "code_generation_run.h"
#include "module_block.h"
#include "quarix/host.h"
#include "quarix/host_error.h"
#include "quarix/sim_errors.h"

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

namespace errors = host_errors::sim;
using detail::BlockCode;
using detail::Port;
using sysobj::SysObjAdaptorBlock;

std::string dimsText(const Port& port) {
  if (!port.isSized()) return "dynamically sized";
  std::string text;
  for (int d : port.dims) text += (text.empty() ? "" : "x") + std::to_string(d);
  return text;
}

// Dimensions agree when they are equal up to trailing ones, or when either side is a vector of
// the other's width.
bool dimensionsAgree(const Port& out, const Port& in) {
  if (out.width() != in.width()) return false;
  if (out.dims.size() == 1 || in.dims.size() == 1) return true;
  auto trimmed = [](std::vector<int> dims) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    return dims;
  };
  return trimmed(out.dims) == trimmed(in.dims);
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool isPlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

class Engine {
 public:
  Engine(const Model& model, const RunOptions& options,
         const detail::CodeGenerationStep* codeGeneration = nullptr)
      : model_(model),
        options_(options),
        codeGeneration_(codeGeneration),
        generatingCode_(model.generatingCode || codeGeneration != nullptr) {
    context_.mode = model.mode;
    context_.dataTypeOverride = model.dataTypeOverride;
    context_.overrideAppliesTo = model.overrideAppliesTo;
    context_.generatingCode = generatingCode_;
    context_.warn = [this](const detail::Diagnostic& d) {
      Message message{d.block, d.identifier, d.text};
      if (options_.onWarning) options_.onWarning(message);
      result_.warnings.push_back(std::move(message));
    };
  }

  RunResult run() {
    if (build() && initializeSizes() && connect() && propagate() && order() && sampleTimes() &&
        workWidths() && report() && model_.mode != sysobj::SS_SIMMODE_SIZES_CALL_ONLY &&
        allocateSignals()) {
      if (start()) {
        if (!generatingCode_) {
          if (options_.onStarted) options_.onStarted();
          steps();
        } else if (codeGeneration_ != nullptr) {
          generateCode();
        }
      }
      terminate();
      collectRecordings();
    }
    return std::move(result_);
  }

 private:
  struct Block {
    std::string type;
    std::unique_ptr<SysObjAdaptorBlock> s;
    std::unique_ptr<BlockCode> code;
    // The parameters the model left out, made for the run; the block borrows the others from
    // the model, which outlives the run (a source's data can be large).
    std::vector<Value> defaults;
    bool started = false;
    long long period = 1, phase = 0;
    bool once = false;
    bool hitAt(long long step) const {
      return once ? step == 0 : step >= phase && (step - phase) % period == 0;
    }
  };
  struct Connection {
    size_t line;
    int from, fromPort, to, toPort;
  };

  bool modelError(const HostError& error, const std::string& block = "") {
    return recordError(Message{block, error.identifier(), error.text()});
  }
  bool recordError(Message message) {
    if (!result_.error) result_.error = std::move(message);
    return false;
  }

  // False, with the run's error set, when an error is pending on the block.
  bool blockOk(const Block& block) {
    if (!block.s->error) return true;
    const detail::Diagnostic& e = *block.s->error;
    return recordError(Message{e.block, e.identifier, e.text});
  }

  // Runs one callback; false when it left an error on the block.
  template <typename Callback>
  bool call(Block& block, Callback&& callback) {
    {
      detail::CallingBlockScope scope(block.s.get());
      callback(*block.code, block.s.get());
    }
    return blockOk(block);
  }

  template <typename Callback>
  bool callEach(Callback&& callback) {
    for (Block& block : blocks_) {
      if (!call(block, callback)) return false;
    }
    return true;
  }

  std::string lineName(size_t line) const {
    const LineSpec& l = model_.lines[line];
    return "Line " + std::to_string(line + 1) + " (" + l.fromBlock + ":" +
           std::to_string(l.fromPort + 1) + " -> " + l.toBlock + ":" +
           std::to_string(l.toPort + 1) + ")";
  }

  bool parametersFor(const ModelBlock& entry, const detail::BuiltInBlockType* builtIn,
                     Block& block) {
    std::vector<const vqArray*>& parameters = block.s->parameters;
    for (const Value& value : entry.parameters) parameters.push_back(value.get());
    if (entry.namedParameters.empty()) {
      if (builtIn == nullptr || !parameters.empty()) return true;
    } else if (builtIn == nullptr || !parameters.empty()) {
      return modelError(errors::badParameterNamed(entry.name, entry.type), entry.name);
    }
    for (const auto& [name, value] : entry.namedParameters) {
      const bool known = std::any_of(builtIn->parameters.begin(), builtIn->parameters.end(),
                                     [&](const auto& p) { return p.name == name; });
      if (!known) {
        std::string list;
        for (const auto& p : builtIn->parameters) list += (list.empty() ? "" : ", ") + p.name;
        return modelError(errors::badParameterName(entry.name, entry.type, name, list), entry.name);
      }
    }
    for (const auto& parameter : builtIn->parameters) {
      auto given = std::find_if(entry.namedParameters.begin(), entry.namedParameters.end(),
                                [&](const auto& p) { return p.first == parameter.name; });
      if (given != entry.namedParameters.end()) {
        parameters.push_back(given->second.get());
      } else if (parameter.makeDefault) {
        parameters.push_back(block.defaults.emplace_back(parameter.makeDefault()).get());
      } else {
        return modelError(errors::badParameterMissing(entry.name, entry.type, parameter.name),
                          entry.name);
      }
    }
    return true;
  }

  bool build() {
    std::set<std::string> names;
    for (const ModelBlock& entry : model_.blocks) {
      if (entry.name.empty() || entry.name.find(':') != std::string::npos) {
        return modelError(errors::badModelBlockName(entry.name));
      }
      if (!names.insert(entry.name).second) {
        return modelError(errors::badModelDuplicate(entry.name), entry.name);
      }
      Block block;
      block.type = entry.type;
      const detail::BuiltInBlockType* builtIn = detail::findBuiltIn(entry.type);
      if (builtIn != nullptr) {
        block.code = builtIn->make();
      } else if (!isPlainName(entry.type)) {
        return modelError(errors::unknownBlockTypeName(entry.name, entry.type), entry.name);
      } else {
        std::string file, reason;
        auto module = modules_.find(entry.type, file, reason);
        if (!module && file.empty()) {
          return modelError(
              errors::unknownBlockType(entry.name, entry.type, entry.type + kModuleSuffix),
              entry.name);
        }
        if (!module)
          return modelError(errors::badBlockModule(entry.name, file, reason), entry.name);
        block.code = module->makeBlock();
      }
      block.s = std::make_unique<SysObjAdaptorBlock>();
      if (!parametersFor(entry, builtIn, block)) return false;
      block.s->name = entry.name;
      block.s->run = &context_;
      index_.emplace(entry.name, static_cast<int>(blocks_.size()));
      blocks_.push_back(std::move(block));
    }
    return true;
  }

  bool initializeSizes() {
    return callEach([](BlockCode& code, SysObjAdaptorBlock* s) { code.checkParameters(s); }) &&
           callEach([](BlockCode& code, SysObjAdaptorBlock* s) { code.initializeSizes(s); });
  }

  bool connect() {
    for (size_t i = 0; i < model_.lines.size(); ++i) {
      const LineSpec& line = model_.lines[i];
      const auto from = index_.find(line.fromBlock), to = index_.find(line.toBlock);
      if (from == index_.end() || to == index_.end()) {
        const std::string& missing = from == index_.end() ? line.fromBlock : line.toBlock;
        return modelError(errors::badLineBlock(lineName(i), missing));
      }
      SysObjAdaptorBlock& source = *blocks_[from->second].s;
      SysObjAdaptorBlock& target = *blocks_[to->second].s;
      if (line.fromPort < 0 || line.fromPort >= static_cast<int>(source.outputs.size())) {
        return modelError(errors::badLineOutput(lineName(i), source.name, source.outputs.size()));
      }
      if (line.toPort < 0 || line.toPort >= static_cast<int>(target.inputs.size())) {
        return modelError(errors::badLineInput(lineName(i), target.name, target.inputs.size()));
      }
      Port& input = target.inputs[line.toPort];
      if (input.source != nullptr) {
        return modelError(errors::badLineTaken(lineName(i)));
      }
      input.source = &source.outputs[line.fromPort];
      connections_.push_back({i, from->second, line.fromPort, to->second, line.toPort});
    }
    return true;
  }

  // The host's default for a block without the callback: the input takes the setting, and the
  // block's undecided outputs follow it.
  template <typename Undecided, typename Assign>
  static void passToOutputs(SysObjAdaptorBlock& s, Undecided&& undecided, Assign&& assign) {
    for (Port& out : s.outputs) {
      if (undecided(out)) assign(out);
    }
  }

  bool giveDimensions(Block& block, int port, const std::vector<int>& dims) {
    std::vector<int> copy = dims;
    DimsInfo_tag info{1, static_cast<int>(copy.size()), copy.data()};
    for (int d : copy) info.width *= d;
    SysObjAdaptorBlock& s = *block.s;
    bool handled = false;
    if (!call(block, [&](BlockCode& code, SysObjAdaptorBlock* S) {
          handled = code.setInputPortDimensionInfo(S, port, &info);
        })) {
      return false;
    }
    if (!handled) {
      passToOutputs(
          s, [](const Port& p) { return !p.isSized(); },
          [&](Port& p) {
            const int index = static_cast<int>(&p - s.outputs.data());
            sysobj::ssSetOutputPortDimensionInfo(&s, index, &info);
          });
    }
    if (!s.inputs[port].isSized()) sysobj::ssSetInputPortDimensionInfo(&s, port, &info);
    return blockOk(block);
  }

  bool giveDataType(Block& block, int port, int dataType) {
    SysObjAdaptorBlock& s = *block.s;
    bool handled = false;
    if (!call(block, [&](BlockCode& code, SysObjAdaptorBlock* S) {
          handled = code.setInputPortDataType(S, port, dataType);
        })) {
      return false;
    }
    if (!handled) {
      passToOutputs(
          s, [](const Port& p) { return p.dataType == sysobj::DYNAMICALLY_TYPED; },
          [&](Port& p) { p.dataType = dataType; });
    }
    if (s.inputs[port].dataType == sysobj::DYNAMICALLY_TYPED) s.inputs[port].dataType = dataType;
    return true;
  }

  // Frame and complexity settings are the host's alone.
  static bool giveSetting(SysObjAdaptorBlock& s, int port, int Port::*field, int value) {
    s.inputs[port].*field = value;
    passToOutputs(
        s, [&](const Port& p) { return p.*field == -1; }, [&](Port& p) { p.*field = value; });
    return true;
  }

  // One pass over the lines; true when something was decided.
  bool passAlongLines(bool& failed) {
    bool changed = false;
    for (const Connection& c : connections_) {
      Block& target = blocks_[c.to];
      const Port& out = blocks_[c.from].s->outputs[c.fromPort];
      const Port& in = target.s->inputs[c.toPort];
      if (out.isSized() && !in.isSized()) {
        changed = true;
        if (!giveDimensions(target, c.toPort, out.dims)) return failed = true;
      }
      if (out.dataType != sysobj::DYNAMICALLY_TYPED && in.dataType == sysobj::DYNAMICALLY_TYPED) {
        changed = true;
        if (!giveDataType(target, c.toPort, out.dataType)) return failed = true;
      }
      for (int Port::*field : {&Port::frameData, &Port::complexity}) {
        if (out.*field != -1 && in.*field == -1) {
          changed = giveSetting(*target.s, c.toPort, field, out.*field);
        }
      }
    }
    return changed;
  }

  static bool isUndecided(const Port& p) {
    return !p.isSized() || p.dataType == sysobj::DYNAMICALLY_TYPED || p.frameData == -1 ||
           p.complexity == -1;
  }

  // When the lines decide nothing more: the defaults of the first block with an undecided port.
  bool applyDefaults(Block& block) {
    SysObjAdaptorBlock& s = *block.s;
    const bool anyUnsized =
        std::any_of(s.inputs.begin(), s.inputs.end(), [](const Port& p) { return !p.isSized(); }) ||
        std::any_of(s.outputs.begin(), s.outputs.end(), [](const Port& p) { return !p.isSized(); });
    if (anyUnsized && !call(block, [](BlockCode& code, SysObjAdaptorBlock* S) {
          code.setDefaultPortDimensionInfo(S);
        })) {
      return false;
    }
    const std::vector<int> scalar = {1, 1};
    for (int p = 0; p < static_cast<int>(s.inputs.size()); ++p) {
      if (!s.inputs[p].isSized() && !giveDimensions(block, p, scalar)) return false;
      if (s.inputs[p].dataType == sysobj::DYNAMICALLY_TYPED &&
          !giveDataType(block, p, sysobj::SS_DOUBLE)) {
        return false;
      }
      for (int Port::*field : {&Port::frameData, &Port::complexity}) {
        if (s.inputs[p].*field == -1) giveSetting(s, p, field, 0);
      }
    }
    for (Port& out : s.outputs) {
      if (!out.isSized()) out.dims = scalar;
      if (out.dataType == sysobj::DYNAMICALLY_TYPED) out.dataType = sysobj::SS_DOUBLE;
      if (out.frameData == -1) out.frameData = 0;
      if (out.complexity == -1) out.complexity = 0;
    }
    return true;
  }

  bool propagate() {
    for (Block& block : blocks_) block.s->phase = detail::Phase::Propagation;
    for (;;) {
      bool failed = false;
      const bool changed = passAlongLines(failed);
      if (failed) return false;
      if (changed) continue;
      auto undecided = std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) {
        return std::any_of(b.s->inputs.begin(), b.s->inputs.end(), isUndecided) ||
               std::any_of(b.s->outputs.begin(), b.s->outputs.end(), isUndecided);
      });
      if (undecided == blocks_.end()) break;
      if (!applyDefaults(*undecided)) return false;
    }
    return checkLines();
  }

  bool checkLines() {
    for (const Connection& c : connections_) {
      const SysObjAdaptorBlock& source = *blocks_[c.from].s;
      const Port& out = source.outputs[c.fromPort];
      const Port& in = blocks_[c.to].s->inputs[c.toPort];
      const auto& types = context_.dataTypes;
      const auto describe = [&](const Port& p) {
        return dimsText(p) + " " + (p.complexity == 1 ? "complex " : "") + types.name(p.dataType);
      };
      if (!dimensionsAgree(out, in) || out.dataType != in.dataType ||
          out.complexity != in.complexity) {
        return modelError(errors::signalMismatch(lineName(c.line), describe(out), describe(in)));
      }
    }
    return true;
  }

  // Signal order: a block runs after the blocks that feed its direct-feed-through inputs.
  bool order() {
    std::vector<int> waiting(blocks_.size(), 0);
    std::vector<std::vector<int>> feeds(blocks_.size());
    for (const Connection& c : connections_) {
      if (blocks_[c.to].s->inputs[c.toPort].directFeedThrough == 0) continue;
      feeds[c.from].push_back(c.to);
      ++waiting[c.to];
    }
    std::deque<int> ready;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (waiting[i] == 0) ready.push_back(static_cast<int>(i));
    }
    while (!ready.empty()) {
      const int next = ready.front();
      ready.pop_front();
      order_.push_back(next);
      for (int target : feeds[next]) {
        if (--waiting[target] == 0) ready.push_back(target);
      }
    }
    if (order_.size() == blocks_.size()) return true;
    std::string loop;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (waiting[i] > 0) loop += (loop.empty() ? "'" : ", '") + blocks_[i].s->name + "'";
    }
    return modelError(errors::algebraicLoop(loop));
  }

  bool sampleTimes() {
    if (!callEach([](BlockCode& code, SysObjAdaptorBlock* s) { code.initializeSampleTimes(s); })) {
      return false;
    }
    std::vector<bool> inherits(blocks_.size());
    for (size_t i = 0; i < blocks_.size(); ++i) {
      inherits[i] = blocks_[i].s->sampleTime == sysobj::INHERITED_SAMPLE_TIME;
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (const Connection& c : connections_) {
        SysObjAdaptorBlock& target = *blocks_[c.to].s;
        const SysObjAdaptorBlock& source = *blocks_[c.from].s;
        if (target.sampleTime == sysobj::INHERITED_SAMPLE_TIME &&
            source.sampleTime != sysobj::INHERITED_SAMPLE_TIME) {
          target.sampleTime = source.sampleTime;
          target.offsetTime = source.offsetTime;
          changed = true;
        }
      }
    }
    if (!inputRatesAgree(inherits)) return false;
    double base = HUGE_VAL;
    for (const Block& block : blocks_) {
      const double t = block.s->sampleTime;
      if (t > 0 && std::isfinite(t)) base = std::min(base, t);
    }
    if (model_.fixedStep) base = *model_.fixedStep;
    if (!std::isfinite(base)) base = 1.0;
    if (!(base > 0)) {
      return modelError(errors::badModelFixedStep());
    }
    for (Block& block : blocks_) {
      if (!schedule(block, base)) return false;
    }
    return countSteps(base);
  }

  // A block that inherits its sample time takes the first rate that reaches it; an input at
  // another rate would be read at the wrong steps (frames dropped or repeated), so it is refused.
  bool inputRatesAgree(const std::vector<bool>& inherits) {
    std::vector<const Connection*> firstTimed(blocks_.size(), nullptr);
    for (const Connection& c : connections_) {
      const SysObjAdaptorBlock& source = *blocks_[c.from].s;
      if (!inherits[c.to] || source.sampleTime == sysobj::INHERITED_SAMPLE_TIME) continue;
      const Connection*& first = firstTimed[c.to];
      if (!first) {
        first = &c;
        continue;
      }
      const SysObjAdaptorBlock& other = *blocks_[first->from].s;
      if (sameRate(source, other)) continue;
      const SysObjAdaptorBlock& target = *blocks_[c.to].s;
      return modelError(errors::inputRatesDiffer(target.name, first->toPort + 1, rateText(other),
                                                 c.toPort + 1, rateText(source)),
                        target.name);
    }
    return true;
  }

  static bool sameRate(const SysObjAdaptorBlock& a, const SysObjAdaptorBlock& b) {
    const auto near = [](double x, double y) {
      return x == y || std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
    };
    return near(a.sampleTime, b.sampleTime) && near(a.offsetTime, b.offsetTime);
  }

  static std::string rateText(const SysObjAdaptorBlock& s) {
    std::string text = "the sample time " + number(s.sampleTime) + " s";
    if (s.offsetTime != 0) text += " (offset " + number(s.offsetTime) + " s)";
    return text + " from block '" + s.name + "'";
  }

  // Which base steps the block runs at.
  bool schedule(Block& block, double base) {
    SysObjAdaptorBlock& s = *block.s;
    if (s.sampleTime == sysobj::INHERITED_SAMPLE_TIME) s.sampleTime = base;
    const double t = s.sampleTime, offset = s.offsetTime;
    if (std::isinf(t) && t > 0) {
      block.once = true;
      return true;
    }
    if (t == 0) return true;  // runs every base step
    const double ratio = t / base, phase = offset / base;
    const bool multiple = t > 0 && ratio >= 1 - 1e-9 &&
                          std::abs(ratio - std::round(ratio)) <= 1e-9 * ratio && offset >= 0 &&
                          offset < t &&
                          std::abs(phase - std::round(phase)) <= 1e-9 * std::max(1.0, phase);
    if (!multiple) {
      return modelError(errors::badSampleTime(s.name, number(t), number(offset), number(base)),
                        s.name);
    }
    block.period = std::llround(ratio);
    block.phase = std::llround(phase);
    return true;
  }

  bool countSteps(double base) {
    if (model_.steps) {
      if (*model_.steps < 0) return modelError(errors::badModelSteps());
      result_.totalSteps = *model_.steps;
      return true;
    }
    if (!model_.stopTime || !(*model_.stopTime >= 0)) {
      return modelError(errors::badModelStop());
    }
    const double steps = std::floor(*model_.stopTime / base + 1e-9) + 1;
    result_.totalSteps =
        steps >= static_cast<double>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(steps);
    return true;
  }

  bool workWidths() {
    for (Block& block : blocks_) block.s->phase = detail::Phase::WorkWidths;
    if (!callEach([](BlockCode& code, SysObjAdaptorBlock* s) { code.setWorkWidths(s); })) {
      return false;
    }
    for (Block& block : blocks_) {
      for (auto& vector : block.s->workVectors) {
        const size_t bytes =
            static_cast<size_t>(vector.width) * context_.dataTypes.elementSize(vector.dataType);
        if (!vector.data.allocate(bytes)) return outOfMemory(block, "work vector " + vector.name);
      }
    }
    return true;
  }

  bool report() {
    for (const Block& block : blocks_) {
      const SysObjAdaptorBlock& s = *block.s;
      BlockReport& r = result_.blocks[s.name];
      r.sampleTime = s.sampleTime;
      r.offsetTime = s.offsetTime;
      for (const Port& out : s.outputs) {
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

  bool outOfMemory(const Block& block, const std::string& what) {
    return modelError(errors::outOfMemory("the " + what, block.s->name), block.s->name);
  }

  size_t signalBytes(const Port& port) const {
    return static_cast<size_t>(port.width()) * context_.dataTypes.elementSize(port.dataType) *
           (port.complexity == 1 ? 2 : 1);
  }

  bool allocateSignals() {
    for (Block& block : blocks_) {
      block.s->phase = detail::Phase::Running;
      for (Port& out : block.s->outputs) {
        if (!out.buffer.allocate(signalBytes(out))) return outOfMemory(block, "output signals");
      }
    }
    for (Block& block : blocks_) {
      for (Port& in : block.s->inputs) {
        if (in.source != nullptr) {
          in.signal = in.source->buffer.data();
        } else if (!in.buffer.allocate(signalBytes(in))) {
          return outOfMemory(block, "unconnected inputs");
        } else {
          in.signal = in.buffer.data();
        }
      }
    }
    return true;
  }

  bool start() {
    for (int i : order_) {
      blocks_[i].started = true;
      if (!call(blocks_[i], [](BlockCode& code, SysObjAdaptorBlock* s) { code.start(s); })) {
        return false;
      }
    }
    if (generatingCode_) return true;
    return initializeConditions();
  }

  bool initializeConditions() {
    for (int i : order_) {
      if (!call(blocks_[i],
                [](BlockCode& code, SysObjAdaptorBlock* s) { code.initializeConditions(s); })) {
        return false;
      }
    }
    return true;
  }

  void steps() {
    const long long total = result_.totalSteps;
    for (long long step = 0; step < total; ++step) {
      if (utIsInterruptPending()) {
        result_.interrupted = true;
        break;
      }
      if (std::find(model_.reinitializeAt.begin(), model_.reinitializeAt.end(), step) !=
              model_.reinitializeAt.end() &&
          !initializeConditions()) {
        return;
      }
      for (int i : order_) {
        Block& block = blocks_[i];
        if (block.hitAt(step) &&
            !call(block, [](BlockCode& code, SysObjAdaptorBlock* s) { code.outputs(s, 0); })) {
          return;
        }
      }
      for (int i : order_) {
        Block& block = blocks_[i];
        if (block.hitAt(step) &&
            !call(block, [](BlockCode& code, SysObjAdaptorBlock* s) { code.update(s, 0); })) {
          return;
        }
      }
      result_.stepsRun = step + 1;
      result_.stopped = context_.stopRequested;
      if (options_.onProgress && (step % 64 == 63 || step + 1 == total || result_.stopped)) {
        options_.onProgress(step + 1, total);
      }
      if (result_.stopped) break;
    }
  }

  void generateCode() {
    std::vector<detail::ScheduledBlock> blocks;
    for (int i : order_) {
      Block& b = blocks_[i];
      blocks.push_back({b.type, b.s.get(), b.code.get(), b.period, b.phase, b.once});
    }
    if (auto error = (*codeGeneration_)(blocks, result_.totalSteps)) recordError(*error);
  }

  // Every block whose start was called, in signal order, also after one of them fails here; errors
  // here are kept only when the run had none (a writer that could not finish its file).
  void terminate() {
    for (int i : order_) {
      Block& block = blocks_[i];
      if (!block.started) continue;
      call(block, [](BlockCode& code, SysObjAdaptorBlock* s) { code.terminate(s); });
    }
  }

  // What the recording blocks hold, after an error too (the steps before it); a block whose
  // error is already the run's has nothing more to give.
  void collectRecordings() {
    for (Block& block : blocks_) {
      if (block.s->error) continue;
      std::optional<std::pair<std::string, Value>> recording;
      if (!call(block, [&](BlockCode& code, SysObjAdaptorBlock* s) {
            recording = code.takeRecording(s);
          })) {
        return;
      }
      if (recording) result_.recordings[recording->first] = std::move(recording->second);
    }
  }

  const Model& model_;
  const RunOptions& options_;
  const detail::CodeGenerationStep* codeGeneration_;
  bool generatingCode_;
  detail::RunContext context_;
  RunResult result_;
  detail::BlockModuleCache modules_;  // outlives the blocks, which run its code
  std::vector<Block> blocks_;
  std::map<std::string, int> index_;
  std::vector<Connection> connections_;
  std::vector<int> order_;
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
