// Start, the steps in signal order, code generation's one step, terminate and the recordings.
#include "engine/run_loop.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "quarix/host.h"

namespace quarix::sim::detail {

using sysobj::SysObjAdaptorBlock;

bool RunLoop::start() {
  for (int i : diagram_.order) {
    diagram_.blocks[i].started = true;
    if (!diagram_.call(diagram_.blocks[i],
                       [](BlockCode& code, SysObjAdaptorBlock* s) { code.start(s); })) {
      return false;
    }
  }
  if (diagram_.generatingCode) return true;
  return initializeConditions();
}

bool RunLoop::initializeConditions() {
  for (int i : diagram_.order) {
    if (!diagram_.call(diagram_.blocks[i], [](BlockCode& code, SysObjAdaptorBlock* s) {
          code.initializeConditions(s);
        })) {
      return false;
    }
  }
  return true;
}

void RunLoop::steps() {
  const Model& model = diagram_.model;
  RunResult& result = diagram_.result;
  const long long total = result.totalSteps;
  for (long long step = 0; step < total; ++step) {
    if (utIsInterruptPending()) {
      result.interrupted = true;
      break;
    }
    if (std::find(model.reinitializeAt.begin(), model.reinitializeAt.end(), step) !=
            model.reinitializeAt.end() &&
        !initializeConditions()) {
      return;
    }
    for (int i : diagram_.order) {
      DiagramBlock& block = diagram_.blocks[i];
      if (block.hitAt(step) && !diagram_.call(block, [](BlockCode& code, SysObjAdaptorBlock* s) {
            code.outputs(s, 0);
          })) {
        return;
      }
    }
    for (int i : diagram_.order) {
      DiagramBlock& block = diagram_.blocks[i];
      if (block.hitAt(step) && !diagram_.call(block, [](BlockCode& code, SysObjAdaptorBlock* s) {
            code.update(s, 0);
          })) {
        return;
      }
    }
    result.stepsRun = step + 1;
    result.stopped = diagram_.context.stopRequested;
    if (diagram_.options.onProgress && (step % 64 == 63 || step + 1 == total || result.stopped)) {
      diagram_.options.onProgress(step + 1, total);
    }
    if (result.stopped) break;
  }
}

void RunLoop::generateCode(const CodeGenerationStep& step) {
  std::vector<ScheduledBlock> blocks;
  for (int i : diagram_.order) {
    DiagramBlock& b = diagram_.blocks[i];
    blocks.push_back({b.type, b.s.get(), b.code.get(), b.period, b.phase, b.once});
  }
  if (auto error = step(blocks, diagram_.result.totalSteps)) diagram_.recordError(*error);
}

// Every block whose start was called, in signal order, also after one of them fails here; errors
// here are kept only when the run had none (a writer that could not finish its file).
void RunLoop::terminate() {
  for (int i : diagram_.order) {
    DiagramBlock& block = diagram_.blocks[i];
    if (!block.started) continue;
    diagram_.call(block, [](BlockCode& code, SysObjAdaptorBlock* s) { code.terminate(s); });
  }
}

// What the recording blocks hold, after an error too (the steps before it); a block whose
// error is already the run's has nothing more to give.
void RunLoop::collectRecordings() {
  for (DiagramBlock& block : diagram_.blocks) {
    if (block.s->error) continue;
    std::optional<std::pair<std::string, Value>> recording;
    if (!diagram_.call(block, [&](BlockCode& code, SysObjAdaptorBlock* s) {
          recording = code.takeRecording(s);
        })) {
      return;
    }
    if (recording) diagram_.result.recordings[recording->first] = std::move(recording->second);
  }
}

}  // namespace quarix::sim::detail
