// The end-of-loop flag: counts the ends of file the run-time library reports and raises the flag
// once the file has played for the last time. Lives in the block's "LoopCount" work vector and
// its end-of-loop output; both are the caller's.
//
//   *endOfLoop = nextEndOfLoop(*loopCount, *endOfLoop, endOfFile != 0, loopSettings(...));
#pragma once

#include <cstdint>

#include "reader_settings.h"

namespace avsource {

// The plays are those the library is told of, so that the flag rises on the step of the last
// play's end of file, in the simulation as in generated code: playing forever, always 0;
// otherwise at an end of file the count goes up and the flag becomes whether it has reached
// repeatCount + 1 (unsigned 32-bit arithmetic); between ends of file the flag keeps its value.
std::uint8_t nextEndOfLoop(std::uint32_t& loopCount, std::uint8_t current, bool endOfFile,
                           const LoopSettings& plays);

}  // namespace avsource
