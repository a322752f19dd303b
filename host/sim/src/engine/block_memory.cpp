// Work vectors and signal buffers, sized by the decided ports and data types.
#include "engine/block_memory.h"

#include "quarix/sim_errors.h"

namespace quarix::sim::detail {

bool BlockMemory::allocateWorkVectors() {
  for (DiagramBlock& block : diagram_.blocks) block.s->phase = Phase::WorkWidths;
  if (!diagram_.callEach(
          [](BlockCode& code, sysobj::SysObjAdaptorBlock* s) { code.setWorkWidths(s); })) {
    return false;
  }
  for (DiagramBlock& block : diagram_.blocks) {
    for (auto& vector : block.s->workVectors) {
      const size_t bytes = static_cast<size_t>(vector.width) *
                           diagram_.context.dataTypes.elementSize(vector.dataType);
      if (!vector.data.allocate(bytes)) return outOfMemory(block, "work vector " + vector.name);
    }
  }
  return true;
}

bool BlockMemory::outOfMemory(const DiagramBlock& block, const std::string& what) {
  return diagram_.modelError(host_errors::sim::outOfMemory("the " + what, block.s->name),
                             block.s->name);
}

size_t BlockMemory::signalBytes(const Port& port) const {
  return static_cast<size_t>(port.width()) * diagram_.context.dataTypes.elementSize(port.dataType) *
         (port.complexity == 1 ? 2 : 1);
}

bool BlockMemory::allocateSignals() {
  for (DiagramBlock& block : diagram_.blocks) {
    block.s->phase = Phase::Running;
    for (Port& out : block.s->outputs) {
      if (!out.buffer.allocate(signalBytes(out))) return outOfMemory(block, "output signals");
    }
  }
  for (DiagramBlock& block : diagram_.blocks) {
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

}  // namespace quarix::sim::detail
