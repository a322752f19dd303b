// The phase that orders the blocks: a block runs after the blocks that feed its
// direct-feed-through inputs. Lines into inputs without direct feed-through (a Delay's) do not
// order, so they may close a loop; a loop of direct-feed-through lines is an algebraic loop.
//
//   if (!orderBlocks(diagram)) return;  // diagram.result.error names the blocks of the loop
//   for (int i : diagram.order) ...
#pragma once

#include "engine/diagram.h"

namespace quarix::sim::detail {

// Fills diagram.order; false, with the run's error set, on an algebraic loop.
bool orderBlocks(Diagram& diagram);

}  // namespace quarix::sim::detail
