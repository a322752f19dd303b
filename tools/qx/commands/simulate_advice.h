// What qx simulate tells a user beyond odestepper's own answers: option fields it does not know
// (with the nearest known one), the shapes behind an error that a JSON row can cause, and which
// parameter sets failed and when.
//
//   requireKnownOptionFields(request.options);          // throws UsageError
//   try { simulate(...); } catch (const quarix::HostError& error) {
//     throw withShapeAdvice(error, request);
//   }
//   reportFailedSets(result, request.data, std::cerr);
#pragma once

#include <ostream>

#include "quarix/host_error.h"
#include "simulate.h"

namespace qx {

// Option field names are those of odestepper, in their letter case: "reltol" is refused and
// named with "RelTol", the nearest known field.
void requireKnownOptionFields(const Json& options);

// The error with a sentence on the shapes that --x0 or --params gave, where a row of JSON
// numbers may be what went wrong; else the error as it is.
quarix::HostError withShapeAdvice(const quarix::HostError& error, const SimulationRequest& request);

// One line per failed set on out: its number, and the recorded times between which its columns
// stopped changing (the rows recorded before an interrupt only show that it failed).
void reportFailedSets(const SimulationResult& result, const CsvTable& data, std::ostream& out);

}  // namespace qx
