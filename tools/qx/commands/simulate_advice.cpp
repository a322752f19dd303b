/*
 * Checks the option names of a simulation before it runs, and explains its errors and failed sets
 * afterwards. An unknown name is compared with odestepper's option table by edit distance, so the
 * refusal can offer the closest one. After an error, the shapes of the initial states and
 * parameters are examined, and advice is added only where a flat JSON row could be the cause.
 * After a run, the time at which a set failed is inferred from the recorded states, by looking for
 * the row from which they stop changing.
 */
#include "simulate_advice.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "odestepper/option_fields.h"

namespace qx {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Levenshtein distance, ignoring letter case: how far a typed name is from a known one.
size_t editDistance(std::string_view typed, std::string_view known) {
  const std::string a = lowerCase(typed), b = lowerCase(known);
  // Two rows of the distance table are enough, since each entry depends only on the row above and
  // the entry to its left. The first row is the cost of inserting j letters.
  std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  // After the last swap the finished row is in previous. "reltol" against "RelTol" gives 0,
  // "reltl" gives 1.
  return previous[b.size()];
}

const char* nearestOptionField(std::string_view typed) {
  const char* nearest = odestepper::kOptionFields[0].name;
  size_t best = SIZE_MAX;
  for (const odestepper::OptionField& field : odestepper::kOptionFields) {
    const size_t distance = editDistance(typed, field.name);
    // The strict comparison keeps the earlier field of the table when two are equally near.
    if (distance < best) {
      best = distance;
      nearest = field.name;
    }
  }
  return nearest;
}

// A JSON array of numbers: a 1 x N row.
bool isNumberRow(const Json& json) {
  // A single number is the same as a row and as a column, so only two or more can have the wrong
  // shape.
  return json.is_array() && json.size() > 1 &&
         std::all_of(json.begin(), json.end(), [](const Json& e) { return e.is_number(); });
}

// The same numbers as a column, [[a], [b], ...].
std::string asColumn(const Json& row) {
  Json column = Json::array();
  for (const Json& element : row) column.push_back(Json::array({element}));
  return column.dump();
}

// Decides whether the model may be at fault: an identifier without the ODE_SOLVE: prefix counts as
// the model's own error, as do the two named here.
bool isModelFailure(const std::string& identifier) {
  return identifier.rfind("ODE_SOLVE:", 0) != 0 || identifier == "ODE_SOLVE:ModelError" ||
         identifier == "ODE_SOLVE:InvalidModelResult";
}

std::string plural(size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Rows r ... m-1 of a set's columns all equal row r: the first such r.
size_t firstFrozenRow(const vqArray* values, size_t firstColumn, size_t columns, size_t m) {
  const double* data = vqGetPr(values);
  const auto sameAsNext = [&](size_t row) {
    for (size_t c = firstColumn; c < firstColumn + columns; ++c) {
      const double a = data[c * m + row], b = data[c * m + row + 1];
      if (a != b && !(a != a && b != b)) return false;  // NaN frozen as NaN counts as equal
    }
    return true;
  };
  // Walks back from the last row while neighbours are equal. The values 1, 2, 3, 3, 3 give row 2.
  // Needs m of at least 1, or m - 1 would wrap around.
  size_t row = m - 1;
  while (row > 0 && sameAsNext(row - 1)) --row;
  return row;
}

}  // namespace

void requireKnownOptionFields(const Json& options) {
  for (const auto& [name, value] : options.items()) {
    const bool known =
        std::any_of(odestepper::kOptionFields.begin(), odestepper::kOptionFields.end(),
                    [&name](const odestepper::OptionField& field) { return name == field.name; });
    if (known) continue;
    throw UsageError{"--options has the unknown field \"" + name +
                     "\"; the nearest known field is \"" + nearestOptionField(name) +
                     "\" (field names are case-sensitive)"};
  }
}

quarix::HostError withShapeAdvice(const quarix::HostError& error,
                                  const SimulationRequest& request) {
  const bool stateShape = error.identifier() == "ODE_SOLVE:InvalidStateSpecification";
  const bool modelFailed = isModelFailure(error.identifier());
  std::string advice;
  // Both pieces of advice can apply to one error, so they are collected in turn, each with its own
  // leading space.
  if ((stateShape || modelFailed) && isNumberRow(request.x0)) {
    advice += " --x0 " + request.x0.dump() + " is a row: 1 state in each of " +
              std::to_string(request.x0.size()) +
              " columns. A set's states are a column: " + asColumn(request.x0) + ".";
  }
  if (modelFailed && isNumberRow(request.parameters)) {
    // Each number of a row is a column, and so a set: [1,2,3] was read as 3 sets of 1 parameter,
    // and the advice shows [[1],[2],[3]].
    const size_t sets = request.parameters.size();
    advice += " --params " + request.parameters.dump() + " is " + plural(sets, "set") +
              " of 1 parameter, so the model was called with 5 arguments (t, x, u, 1 parameter, "
              "aux). --params has one column per set: for 1 set of " +
              plural(sets, "parameter") + " write " + asColumn(request.parameters) + ".";
  }
  if (advice.empty()) return error;
  // The identifier stays the same, so code that tells errors apart by it is not affected by the
  // longer text.
  return quarix::HostError(error.identifier(), error.text() + advice);
}

void reportFailedSets(const SimulationResult& result, const CsvTable& data, std::ostream& out) {
  const vqArray* failed = result.failed.get();
  const size_t sets = vqGetM(failed), m = data.rows.size();
  const size_t nx = sets == 0 ? 0 : vqGetN(result.states.get()) / sets;
  for (size_t s = 0; s < sets; ++s) {
    if (!vqGetLogicals(failed)[s]) continue;
    out << "set " << s + 1 << " failed: a state, derivative or output turned infinite or NaN";
    // After an interrupt the last rows say nothing about when a set froze, so no time is given.
    // The test for m also protects the search below.
    if (result.interrupted || m == 0) {
      out << "\n";
      continue;
    }
    // The states of a set are neighbouring columns, so set s starts at column s * nx.
    const size_t row = firstFrozenRow(result.states.get(), s * nx, nx, m);
    if (row == 0) {
      out << " at t = " << data.rows[0][0];
    } else {
      // The row before the frozen stretch is the last that still changed. With times 0 to 4 and
      // states 1, 2, 3, 3, 3 this prints "after t = 1, by t = 2".
      out << " after t = " << data.rows[row - 1][0] << ", by t = " << data.rows[row][0];
    }
    out << "; its columns keep their last finite values\n";
  }
}

}  // namespace qx
