#include "loop_counter.h"

namespace avsource {

std::uint8_t nextEndOfLoop(std::uint32_t& loopCount, std::uint8_t current, bool endOfFile,
                           const LoopSettings& plays) {
  if (plays.playForever != 0) return 0;
  if (!endOfFile) return current;
  ++loopCount;
  const std::uint32_t limit = static_cast<std::uint32_t>(plays.repeatCount) + 1u;
  return loopCount >= limit ? 1 : 0;
}

}  // namespace avsource
