// The model as one run holds it while the phases work on it: the blocks with their code and
// adaptor records, the lines between their ports, the signal order and the run's result. Each
// phase (diagram_builder.h, propagation.h, signal_order.h, schedule.h, block_memory.h,
// run_loop.h) reads and fills it; simulation.cpp runs them in order. Also the one way a phase
// calls a block and records an error: errors go into the result, never out as exceptions.
//
//   Diagram diagram(model, options, generatingCode);
//   DiagramBuilder(diagram).build() && SignalPropagation(diagram).propagate() && ...;
//   return std::move(diagram.result);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adaptor_block.h"
#include "block_code.h"
#include "calling_block.h"
#include "module_block.h"
#include "quarix/host_error.h"
#include "quarix/sim/simulation.h"

namespace quarix::sim::detail {

struct DiagramBlock {
  std::string type;
  std::unique_ptr<sysobj::SysObjAdaptorBlock> s;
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

// A line of the model between two blocks of the diagram, by their indices.
struct Connection {
  size_t line;
  int from, fromPort, to, toPort;
};

// The model and options are borrowed for the run; the diagram stays where it was made (the run
// context's warning callback refers to it).
class Diagram {
 public:
  Diagram(const Model& model, const RunOptions& options, bool generatingCode);
  Diagram(const Diagram&) = delete;
  Diagram& operator=(const Diagram&) = delete;

  // False, with the run's error set (the first error stays).
  bool modelError(const HostError& error, const std::string& block = "");
  bool recordError(Message message);

  // False, with the run's error set, when an error is pending on the block. It follows every
  // callback of every step, so the check is inline and only the recording is a call.
  bool blockOk(const DiagramBlock& block) { return !block.s->error || recordBlockError(block); }

  // Runs one callback; false when it left an error on the block.
  template <typename Callback>
  bool call(DiagramBlock& block, Callback&& callback) {
    {
      CallingBlockScope scope(block.s.get());
      callback(*block.code, block.s.get());
    }
    return blockOk(block);
  }

  template <typename Callback>
  bool callEach(Callback&& callback) {
    for (DiagramBlock& block : blocks) {
      if (!call(block, callback)) return false;
    }
    return true;
  }

  // "Line 2 (src:1 -> rec:1)", for errors about a line of the model.
  std::string lineName(size_t line) const;

  const Model& model;
  const RunOptions& options;
  const bool generatingCode;
  RunContext context;
  RunResult result;
  BlockModuleCache modules;  // outlives the blocks, which run its code
  std::vector<DiagramBlock> blocks;
  std::vector<Connection> connections;
  std::vector<int> order;  // block indices in signal order

 private:
  // False, with the block's pending error made the run's (unless the run has one).
  bool recordBlockError(const DiagramBlock& block);
};

}  // namespace quarix::sim::detail
