// Blocks from the model's entries, their parameters by position or by name, and the lines.
#include "engine/diagram_builder.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "quarix/host.h"
#include "quarix/sim_errors.h"

namespace quarix::sim::detail {
namespace {

namespace errors = host_errors::sim;

// An empty name fails, since all_of alone would accept it. The cast keeps characters with a
// negative char value within the range isalnum is defined for. buildBlocks asks this before a
// module lookup, so a type with a dot, slash or space never reaches modules.find.
bool isPlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

}  // namespace

// The order matters: initializeSizes calls the blocks that buildBlocks made, and connectLines
// checks port numbers against the ports declared there. The first step that fails skips the rest.
bool DiagramBuilder::build() { return buildBlocks() && initializeSizes() && connectLines(); }

// Positional and named parameters exclude each other, and only built-in types can have named ones.
// The vector holds borrowed pointers, so the model's entries must outlive the block.
bool DiagramBuilder::parametersFor(const ModelBlock& entry, const BuiltInBlockType* builtIn,
                                   DiagramBlock& block) {
  std::vector<const vqArray*>& parameters = block.s->parameters;
  for (const Value& value : entry.parameters) parameters.push_back(value.get());
  if (entry.namedParameters.empty()) {
    // A module block takes its positional parameters as they are, even none. A built-in with none
    // given goes on, so that the loop below can fill in its defaults.
    if (builtIn == nullptr || !parameters.empty()) return true;
  } else if (builtIn == nullptr || !parameters.empty()) {
    return diagram_.modelError(errors::badParameterNamed(entry.name, entry.type), entry.name);
  }
  // Unknown names are refused before anything is filled in, with the accepted names listed in the
  // error.
  for (const auto& [name, value] : entry.namedParameters) {
    const bool known = std::any_of(builtIn->parameters.begin(), builtIn->parameters.end(),
                                   [&](const auto& p) { return p.name == name; });
    if (!known) {
      std::string list;
      for (const auto& p : builtIn->parameters) list += (list.empty() ? "" : ", ") + p.name;
      return diagram_.modelError(errors::badParameterName(entry.name, entry.type, name, list),
                                 entry.name);
    }
  }
  // The result follows the type's declared order, not the model's: with a and b declared and b=2,
  // a=1 given, the block gets 1, 2.
  for (const auto& parameter : builtIn->parameters) {
    auto given = std::find_if(entry.namedParameters.begin(), entry.namedParameters.end(),
                              [&](const auto& p) { return p.first == parameter.name; });
    if (given != entry.namedParameters.end()) {
      parameters.push_back(given->second.get());
    } else if (parameter.makeDefault) {
      // The default is kept in block.defaults because parameters holds only a raw pointer to it.
      parameters.push_back(block.defaults.emplace_back(parameter.makeDefault()).get());
    } else {
      return diagram_.modelError(
          errors::badParameterMissing(entry.name, entry.type, parameter.name), entry.name);
    }
  }
  return true;
}

bool DiagramBuilder::buildBlocks() {
  std::set<std::string> names;
  for (const ModelBlock& entry : diagram_.model.blocks) {
    if (entry.name.empty() || entry.name.find(':') != std::string::npos) {
      return diagram_.modelError(errors::badModelBlockName(entry.name));
    }
    if (!names.insert(entry.name).second) {
      return diagram_.modelError(errors::badModelDuplicate(entry.name), entry.name);
    }
    DiagramBlock block;
    block.type = entry.type;
    // Built-in types come first, so a module with the same type name is not looked up.
    const BuiltInBlockType* builtIn = findBuiltIn(entry.type);
    if (builtIn != nullptr) {
      block.code = builtIn->make();
    } else if (!isPlainName(entry.type)) {
      return diagram_.modelError(errors::unknownBlockTypeName(entry.name, entry.type), entry.name);
    } else {
      std::string file, reason;
      auto module = diagram_.modules.find(entry.type, file, reason);
      // An empty file means that nothing was found for the type; a file without a module means
      // that one was found but could not be used, and reason goes into the error.
      if (!module && file.empty()) {
        return diagram_.modelError(
            errors::unknownBlockType(entry.name, entry.type, entry.type + kModuleSuffix),
            entry.name);
      }
      if (!module)
        return diagram_.modelError(errors::badBlockModule(entry.name, file, reason), entry.name);
      block.code = module->makeBlock();
    }
    block.s = std::make_unique<sysobj::SysObjAdaptorBlock>();
    if (!parametersFor(entry, builtIn, block)) return false;
    block.s->name = entry.name;
    block.s->run = &diagram_.context;
    // The size before push_back is the index this block is about to get, 0 for the first, so this
    // line must stay ahead of the push.
    index_.emplace(entry.name, static_cast<int>(diagram_.blocks.size()));
    diagram_.blocks.push_back(std::move(block));
  }
  return true;
}

bool DiagramBuilder::initializeSizes() {
  // All blocks check their parameters before any of them declares sizes, so initializeSizes can
  // rely on checked values.
  return diagram_.callEach([](BlockCode& code, sysobj::SysObjAdaptorBlock* s) {
    code.checkParameters(s);
  }) && diagram_.callEach([](BlockCode& code, sysobj::SysObjAdaptorBlock* s) {
    code.initializeSizes(s);
  });
}

bool DiagramBuilder::connectLines() {
  for (size_t i = 0; i < diagram_.model.lines.size(); ++i) {
    const LineSpec& line = diagram_.model.lines[i];
    const auto from = index_.find(line.fromBlock), to = index_.find(line.toBlock);
    if (from == index_.end() || to == index_.end()) {
      const std::string& missing = from == index_.end() ? line.fromBlock : line.toBlock;
      return diagram_.modelError(errors::badLineBlock(diagram_.lineName(i), missing));
    }
    sysobj::SysObjAdaptorBlock& source = *diagram_.blocks[from->second].s;
    sysobj::SysObjAdaptorBlock& target = *diagram_.blocks[to->second].s;
    // Ports count from zero here: a block with two outputs accepts 0 and 1, and one without
    // outputs refuses every line.
    if (line.fromPort < 0 || line.fromPort >= static_cast<int>(source.outputs.size())) {
      return diagram_.modelError(
          errors::badLineOutput(diagram_.lineName(i), source.name, source.outputs.size()));
    }
    if (line.toPort < 0 || line.toPort >= static_cast<int>(target.inputs.size())) {
      return diagram_.modelError(
          errors::badLineInput(diagram_.lineName(i), target.name, target.inputs.size()));
    }
    Port& input = target.inputs[line.toPort];
    // An input takes one line at most, while an output may feed several.
    if (input.source != nullptr) {
      return diagram_.modelError(errors::badLineTaken(diagram_.lineName(i)));
    }
    // This points into the source's outputs vector, so the ports must not be added to or moved
    // from here on. The connection keeps the line's index so that later errors can name the line.
    input.source = &source.outputs[line.fromPort];
    diagram_.connections.push_back({i, from->second, line.fromPort, to->second, line.toPort});
  }
  return true;
}

}  // namespace quarix::sim::detail
