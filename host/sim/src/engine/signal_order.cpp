// Signal order by Kahn's algorithm over the direct-feed-through lines.
#include "engine/signal_order.h"

#include <deque>
#include <string>
#include <vector>

#include "quarix/sim_errors.h"

namespace quarix::sim::detail {

// diagram.order must be empty on entry, as its size is compared with the number of blocks at the
// end.
bool orderBlocks(Diagram& diagram) {
  const std::vector<DiagramBlock>& blocks = diagram.blocks;
  std::vector<int> waiting(blocks.size(), 0);
  std::vector<std::vector<int>> feeds(blocks.size());
  for (const Connection& c : diagram.connections) {
    if (blocks[c.to].s->inputs[c.toPort].directFeedThrough == 0) continue;
    // Two lines between the same blocks are listed and counted twice, so the count still reaches
    // zero.
    feeds[c.from].push_back(c.to);
    ++waiting[c.to];
  }
  std::deque<int> ready;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Blocks that wait for nothing start in model order.
    if (waiting[i] == 0) ready.push_back(static_cast<int>(i));
  }
  while (!ready.empty()) {
    const int next = ready.front();
    ready.pop_front();
    diagram.order.push_back(next);
    for (int target : feeds[next]) {
      if (--waiting[target] == 0) ready.push_back(target);
    }
  }
  if (diagram.order.size() == blocks.size()) return true;
  std::string loop;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // What still waits is in a loop or fed from one.
    if (waiting[i] > 0) loop += (loop.empty() ? "'" : ", '") + blocks[i].s->name + "'";
  }
  return diagram.modelError(host_errors::sim::algebraicLoop(loop));
}

}  // namespace quarix::sim::detail
