// Settings along the lines, the defaults of what no line decides, and the check of every line.
#include "engine/propagation.h"

#include <algorithm>
#include <string>

#include "quarix/sim_errors.h"

namespace quarix::sim::detail {
namespace {

namespace errors = host_errors::sim;
using sysobj::SysObjAdaptorBlock;

// Dimensions 2 and 3 give "2x3"; the text is used in the mismatch error only.
std::string dimsText(const Port& port) {
  if (!port.isSized()) return "dynamically sized";
  std::string text;
  for (int d : port.dims) text += (text.empty() ? "" : "x") + std::to_string(d);
  return text;
}

// Dimensions agree when they are equal up to trailing ones, or when either side is a vector of
// the other's width.
bool dimensionsAgree(const Port& out, const Port& in) {
  // Equal widths are needed first, but do not suffice: 2x3 and 3x2 are both 6 wide and still
  // disagree, while a vector of 3 agrees with 3x1 and with 1x3.
  if (out.width() != in.width()) return false;
  if (out.dims.size() == 1 || in.dims.size() == 1) return true;
  // Works on a copy and keeps at least two dimensions: 2x3x1 becomes 2x3, but 4x1 stays 4x1 and so
  // differs from 1x4.
  auto trimmed = [](std::vector<int> dims) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    return dims;
  };
  return trimmed(out.dims) == trimmed(in.dims);
}

// The host's default for a block without the callback: the input takes the setting, and the
// block's undecided outputs follow it.
template <typename Undecided, typename Assign>
void passToOutputs(SysObjAdaptorBlock& s, Undecided&& undecided, Assign&& assign) {
  // Outputs that are already decided keep their setting, even when it differs from the input's.
  for (Port& out : s.outputs) {
    if (undecided(out)) assign(out);
  }
}

// Frame and complexity settings are the host's alone.
bool giveSetting(SysObjAdaptorBlock& s, int port, int Port::*field, int value) {
  // The field is a member pointer, so the same code serves frameData and complexity, where -1
  // means undecided. No block code is called, so this cannot fail.
  s.inputs[port].*field = value;
  passToOutputs(
      s, [&](const Port& p) { return p.*field == -1; }, [&](Port& p) { p.*field = value; });
  return true;
}

// One open setting is enough to make the port undecided; propagate goes on until no port of any
// block passes this test.
bool isUndecided(const Port& p) {
  return !p.isSized() || p.dataType == sysobj::DYNAMICALLY_TYPED || p.frameData == -1 ||
         p.complexity == -1;
}

}  // namespace

// Offers the dimensions to the block's own code first and falls back on the host's default only
// when that code reports it did not handle them.
bool SignalPropagation::giveDimensions(DiagramBlock& block, int port,
                                       const std::vector<int>& dims) {
  // The info needs a pointer to writable dimensions, and dims may belong to a port that the call
  // changes, so the block gets a copy that lives as long as this function.
  std::vector<int> copy = dims;
  DimsInfo_tag info{1, static_cast<int>(copy.size()), copy.data()};
  // Width starts at 1 and becomes the product of the dimensions: 2x3 gives 6.
  for (int d : copy) info.width *= d;
  SysObjAdaptorBlock& s = *block.s;
  bool handled = false;
  if (!diagram_.call(block, [&](BlockCode& code, SysObjAdaptorBlock* S) {
        handled = code.setInputPortDimensionInfo(S, port, &info);
      })) {
    return false;
  }
  if (!handled) {
    passToOutputs(
        s, [](const Port& p) { return !p.isSized(); },
        [&](Port& p) {
          // The setter wants a port number, which is the port's distance from the start of
          // outputs.
          const int index = static_cast<int>(&p - s.outputs.data());
          sysobj::ssSetOutputPortDimensionInfo(&s, index, &info);
        });
  }
  // The block's code may have sized the input itself, perhaps otherwise than the line offered;
  // that choice stands, and checkLines compares it later.
  if (!s.inputs[port].isSized()) sysobj::ssSetInputPortDimensionInfo(&s, port, &info);
  // The setters above run outside diagram_.call, so the block's state is checked once more here.
  return diagram_.blockOk(block);
}

// The same steps as giveDimensions, but the type is written straight into the ports, so only the
// block's own code can fail.
bool SignalPropagation::giveDataType(DiagramBlock& block, int port, int dataType) {
  SysObjAdaptorBlock& s = *block.s;
  bool handled = false;
  if (!diagram_.call(block, [&](BlockCode& code, SysObjAdaptorBlock* S) {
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

// One pass over the lines; true when something was decided.
bool SignalPropagation::passAlongLines(bool& failed) {
  // The lines go in model order and see what earlier lines of the same pass decided. A chain
  // listed from its source onwards settles in one pass; listed backwards, it needs about a pass
  // for each line.
  bool changed = false;
  for (const Connection& c : diagram_.connections) {
    DiagramBlock& target = diagram_.blocks[c.to];
    const Port& out = diagram_.blocks[c.from].s->outputs[c.fromPort];
    const Port& in = target.s->inputs[c.toPort];
    if (out.isSized() && !in.isSized()) {
      changed = true;
      // The assignment also gives the return value, but the caller must look at failed first.
      if (!giveDimensions(target, c.toPort, out.dims)) return failed = true;
    }
    if (out.dataType != sysobj::DYNAMICALLY_TYPED && in.dataType == sysobj::DYNAMICALLY_TYPED) {
      changed = true;
      if (!giveDataType(target, c.toPort, out.dataType)) return failed = true;
    }
    for (int Port::*field : {&Port::frameData, &Port::complexity}) {
      if (out.*field != -1 && in.*field == -1) {
        // giveSetting returns true whenever it returns, so this does not lose a change noted
        // earlier in the pass.
        changed = giveSetting(*target.s, c.toPort, field, out.*field);
      }
    }
  }
  return changed;
}

// When the lines decide nothing more: the defaults of the first block with an undecided port.
bool SignalPropagation::applyDefaults(DiagramBlock& block) {
  // Decides every port of this one block, so each call leaves propagate with fewer undecided
  // blocks.
  SysObjAdaptorBlock& s = *block.s;
  const bool anyUnsized =
      std::any_of(s.inputs.begin(), s.inputs.end(), [](const Port& p) { return !p.isSized(); }) ||
      std::any_of(s.outputs.begin(), s.outputs.end(), [](const Port& p) { return !p.isSized(); });
  // The block's callback is asked only when a size is open, not for an open type or setting, and
  // it comes before the 1x1 default so that its sizes win.
  if (anyUnsized && !diagram_.call(block, [](BlockCode& code, SysObjAdaptorBlock* S) {
        code.setDefaultPortDimensionInfo(S);
      })) {
    return false;
  }
  const std::vector<int> scalar = {1, 1};
  for (int p = 0; p < static_cast<int>(s.inputs.size()); ++p) {
    // Inputs go through the same functions as settings from a line, so the block's callbacks see
    // the defaults too and may decide outputs from them.
    if (!s.inputs[p].isSized() && !giveDimensions(block, p, scalar)) return false;
    if (s.inputs[p].dataType == sysobj::DYNAMICALLY_TYPED &&
        !giveDataType(block, p, sysobj::SS_DOUBLE)) {
      return false;
    }
    for (int Port::*field : {&Port::frameData, &Port::complexity}) {
      if (s.inputs[p].*field == -1) giveSetting(s, p, field, 0);
    }
  }
  // Outputs come last: by now the inputs have passed on what they could, and only what is still
  // open gets the fixed default.
  for (Port& out : s.outputs) {
    if (!out.isSized()) out.dims = scalar;
    if (out.dataType == sysobj::DYNAMICALLY_TYPED) out.dataType = sysobj::SS_DOUBLE;
    if (out.frameData == -1) out.frameData = 0;
    if (out.complexity == -1) out.complexity = 0;
  }
  return true;
}

bool SignalPropagation::propagate() {
  for (DiagramBlock& block : diagram_.blocks) block.s->phase = Phase::Propagation;
  for (;;) {
    bool failed = false;
    const bool changed = passAlongLines(failed);
    if (failed) return false;
    if (changed) continue;
    // Only the first undecided block gets defaults before the lines go again, since its outputs
    // may now decide the blocks after it. Giving defaults to all at once would override what the
    // lines could still bring.
    auto undecided =
        std::find_if(diagram_.blocks.begin(), diagram_.blocks.end(), [](const DiagramBlock& b) {
          return std::any_of(b.s->inputs.begin(), b.s->inputs.end(), isUndecided) ||
                 std::any_of(b.s->outputs.begin(), b.s->outputs.end(), isUndecided);
        });
    if (undecided == diagram_.blocks.end()) break;
    if (!applyDefaults(*undecided)) return false;
  }
  return checkLines();
}

// Needed because an input that was already decided takes nothing from its line: a block may have
// declared a type or size that its source does not have. Dimensions, data type and complexity are
// compared.
bool SignalPropagation::checkLines() {
  for (const Connection& c : diagram_.connections) {
    const SysObjAdaptorBlock& source = *diagram_.blocks[c.from].s;
    const Port& out = source.outputs[c.fromPort];
    const Port& in = diagram_.blocks[c.to].s->inputs[c.toPort];
    const auto& types = diagram_.context.dataTypes;
    const auto describe = [&](const Port& p) {
      return dimsText(p) + " " + (p.complexity == 1 ? "complex " : "") + types.name(p.dataType);
    };
    if (!dimensionsAgree(out, in) || out.dataType != in.dataType ||
        out.complexity != in.complexity) {
      return diagram_.modelError(
          errors::signalMismatch(diagram_.lineName(c.line), describe(out), describe(in)));
    }
  }
  return true;
}

}  // namespace quarix::sim::detail
