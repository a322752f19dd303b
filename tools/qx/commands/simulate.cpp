// qx simulate MODEL --solver NAME [--x0 JSON] [--params JSON] [--aux JSON] [--options JSON]
//             [--vectorized] --data FILE.csv [--out FILE.csv]
#include "simulate.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

#include "exit_status.h"
#include "odestepper/option_fields.h"
#include "ovmpi/ovmpi.h"
#include "quarix/extension.h"
#include "qx_errors.h"
#include "replacing_file.h"
#include "simulate_advice.h"
#include "simulate_sweep.h"

namespace qx {

using quarix::valueFromJson;

namespace {

quarix::HostError badCsv(const std::filesystem::path& file, size_t line, const std::string& what) {
  return host_errors::qx::badCsv(file.string(), line, what);
}

// Splits at each comma and trims blanks, tabs and carriage returns, so files with Windows line
// ends read the same. Quotes have no special meaning: a comma inside them still splits the field.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) {
    const size_t first = field.find_first_not_of(" \t\r");
    const size_t last = field.find_last_not_of(" \t\r");
    fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
  }
  // getline gives nothing after a final comma: "1,2," yields two fields, and this adds the empty
  // third, so that the row's width counts it.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The whole field must be one number: "1.5s" fails because parsing stops before the end, and
// "1e999" because it is out of range. from_chars ignores the locale, so the decimal sign is a
// point everywhere.
bool parseNumber(const std::string& field, double& value) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  return error == std::errc() && stop == end && !field.empty();
}

// Every field of odestepper's option table: the solver, and each other field's usual value.
Json defaultOptions(const std::string& solver) {
  Json options = Json::object();
  for (const odestepper::OptionField& field : odestepper::kOptionFields) {
    // A field without a usual value is taken to be the solver, so a new field in the table needs a
    // usual value or it would receive the solver's name.
    const auto value = odestepper::usualValue(field);
    if (!value) {
      options[field.name] = solver;
      continue;
    }
    std::visit(
        [&](auto usual) {
          if constexpr (std::is_same_v<decltype(usual), std::string_view>) {
            options[field.name] = std::string(usual);
          } else {
            options[field.name] = usual;
          }
        },
        *value);
  }
  return options;
}

// A numeric matrix of parameters becomes the cell of its scalars, one column per set.
quarix::Value parameterValue(const Json& json) {
  quarix::Value value = valueFromJson(json);
  // Cells, and values that are not numeric, pass through unchanged; only a numeric matrix is taken
  // apart below.
  if (vqIsCell(value.get()) || !vqIsNumeric(value.get())) return value;
  const size_t np = vqGetM(value.get()), nsets = vqGetN(value.get());
  quarix::Value cell(vqCreateCellMatrix(np, nsets));
  if (!cell) throw host_errors::qx::outOfMemory();
  for (size_t i = 0; i < np * nsets; ++i) {
    // Both arrays are stored by columns, so the same linear index serves both. In a 2 x 3 matrix,
    // i = 3 is row 2 of column 2, the second parameter of the second set.
    vqSetCell(cell.get(), static_cast<int>(i), vqCreateDoubleScalar(vqGetPr(value.get())[i]));
  }
  return cell;
}

quarix::Value dataValue(const CsvTable& table) {
  // Needs at least one row, since the width is read from the first. readCsv() ensures this; a
  // table filled in by other code must do so itself.
  const size_t m = table.rows.size(), columns = table.rows[0].size();
  quarix::Value data(vqCreateDoubleMatrix(m, columns, vqREAL));
  if (!data) throw host_errors::qx::outOfMemory();
  for (size_t r = 0; r < m; ++r) {
    // Rows of the table become a matrix stored by columns: with m = 3, row 1 of column 2 (from
    // zero) lands at index 2 * 3 + 1 = 7.
    for (size_t c = 0; c < columns; ++c) vqGetPr(data.get())[c * m + r] = table.rows[r][c];
  }
  return data;
}

// Appends value as the stream would print it at precision 17 (printf's %.17g), without the
// stream's per-number cost: a sweep's table holds millions of them.
void appendNumber(std::string& line, double value) {
  // At 17 significant digits the longest text is 24 characters, such as -1.2345678901234567e-308,
  // so the buffer is large enough and the error code needs no test. Raising the precision means
  // checking this size again.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 17);
  line.append(text, end.ptr);
}

// Columns of one result, named <prefix><i>_<set>.
void appendHeader(std::vector<std::string>& header, const char* prefix, size_t columns,
                  size_t sets) {
  // The test for zero sets avoids a division by zero. Six y columns in three sets give two per
  // set: y1_1, y2_1, y1_2, y2_2, y1_3, y2_3.
  const size_t perSet = sets == 0 ? 0 : columns / sets;
  for (size_t s = 0; s < sets; ++s) {
    for (size_t i = 0; i < perSet; ++i) {
      header.push_back(prefix + std::to_string(i + 1) + "_" + std::to_string(s + 1));
    }
  }
}

// The simulate command. run() turns the option texts into a request, refuses bad options before
// any work, simulates either alone or across MPI ranks, writes the CSV and then reports failed
// sets and the time taken.
class SimulateCommand : public Command {
 public:
  std::string name() const override { return "simulate"; }
  std::string description() const override {
    return "Simulate an ODE model (compiled or a host function) with odestepper over CSV data";
  }
  void configure(CLI::App& command) override {
    command.add_option("model", request_.model, "Model name")->required();
    command
        .add_option("--solver", request_.solver,
                    "ode1...ode5, ode45, ode15s, ..., "
                    "FixedStepDiscrete")
        ->required();
    command.add_option("--x0", x0_, "Initial states (JSON; one column per set)");
    command.add_option("--params", parameters_,
                       "Parameters (JSON cell, or an np x nsets matrix: one column per set)");
    command.add_option("--aux", aux_, "Auxiliary variables (JSON cell)");
    command.add_option("--options", options_, "Option fields that replace the defaults (JSON)");
    command.add_flag("--vectorized", vectorized_,
                     "The model takes all sets in one call (option Vectorized)");
    command.add_option("--data", data_, "CSV: time, then one column per input")->required();
    command.add_option("--out", out_, "Output CSV (standard output when absent)");
  }
  int run(Context& context) override {
    request_.x0 = parseJson(x0_, "--x0", nullptr);
    request_.parameters = parseJson(parameters_, "--params", Json::array());
    request_.aux = parseJson(aux_, "--aux", Json::array());
    request_.options = parseJson(options_, "--options", Json::object());
    if (!request_.options.is_object()) throw UsageError{"--options must be a JSON object"};
    // simulationInputs() writes the solver over the options, so a Solver given here would be
    // dropped without a word; it is refused instead.
    if (request_.options.contains(odestepper::optionField(odestepper::Option::kSolver).name)) {
      throw UsageError{"--options cannot set Solver: give the solver with --solver"};
    }
    requireKnownOptionFields(request_.options);
    if (vectorized_) {
      // Set after the user's options were read, so the flag wins over a false given for the same
      // field in --options.
      request_.options[odestepper::optionField(odestepper::Option::kVectorized).name] = true;
    }
    const auto start = std::chrono::steady_clock::now();
    SimulationResult result;
    // A null communicator means that this process simulates every set itself. Otherwise
    // simulateOnRanks() reads the data and checks the output folder, which the other branch does
    // here.
    if (const MPI_Comm comm = ovmpi::getDefaultComm(); comm != MPI_COMM_NULL) {
      SweepOutcome sweep =
          explained([&] { return simulateOnRanks(context, request_, data_, out_, comm); });
      // Ranks other than 0 leave here with just an exit status. Rank 0 alone gets a result, so the
      // output is written once; its failures arrive as exceptions.
      if (!sweep.result) return sweep.exitStatus;
      result = std::move(*sweep.result);
      // The sweep read the CSV on its own, and the writer and the report below need its time
      // column.
      request_.data = std::move(sweep.data);
    } else {
      request_.data = readCsv(data_);
      // Checked before the simulation, so that a bad output path does not cost the user a long
      // run.
      if (!out_.empty()) requireWritableFolderFor(out_);
      std::cerr << "simulating " << request_.model << " with " << request_.solver << " over "
                << request_.data.rows.size() << " samples...\n";
      result = explained([&] { return simulate(context, request_); });
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (out_.empty()) {
      writeSimulationCsv(result, request_.data, std::cout);
    } else {
      writeReplacing(out_, [&](const std::filesystem::path& temporary) {
        std::ofstream file(temporary);
        // The errors here name out_, the path the user gave, and not the temporary file.
        if (!file) throw host_errors::qx::cannotWrite(out_);
        writeSimulationCsv(result, request_.data, file);
        // Buffered writes may fail only when flushed, for example on a full disk, so the flush is
        // tested before the function returns and the file can take its final place.
        if (!file.flush()) throw host_errors::qx::cannotWrite(out_);
      });
    }
    reportFailedSets(result, request_.data, std::cerr);
    std::cerr << (result.interrupted ? "interrupted after " : "done in ") << elapsed.count() << " s"
              << (result.interrupted ? "; the rows recorded so far are kept" : "") << "\n";
    // Sets that failed are reported but leave the exit status at success; only an interrupt
    // changes it.
    return result.interrupted ? kExitInterrupted : kExitSuccess;
  }

 private:
  // What run() returns, with shape advice on its errors.
  template <class Run>
  auto explained(Run run) -> decltype(run()) {
    // The return type follows the callable, so one wrapper serves both the sweep and the single
    // run. The advice reads request_, which must be filled in before this is called.
    try {
      return run();
    } catch (const quarix::HostError& error) {
      throw withShapeAdvice(error, request_);
    }
  }

  static Json parseJson(const std::string& text, const char* option, Json absent) {
    // An option given as an empty text counts as absent too, and takes the same fallback value.
    if (text.empty()) return absent;
    try {
      return Json::parse(text);
    } catch (const Json::parse_error& error) {
      throw UsageError{std::string(option) + " is not valid JSON: " + error.what()};
    }
  }

  SimulationRequest request_;
  std::string x0_, parameters_, aux_, options_, data_, out_;
  bool vectorized_ = false;
};

}  // namespace

// The first line that is not blank may be a header: one field that is not a number is enough to
// make it one. After a header or a data row, such a line is an error.
CsvTable readCsv(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw host_errors::qx::badCsvFile(file.string());
  CsvTable table;
  std::string line;
  size_t lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Blank lines are skipped but already counted, so line numbers in errors match those of an
    // editor.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::vector<std::string> fields = splitFields(line);
    std::vector<double> row(fields.size());
    bool numeric = true;
    for (size_t i = 0; i < fields.size() && numeric; ++i) numeric = parseNumber(fields[i], row[i]);
    if (!numeric) {
      if (!table.rows.empty() || !table.header.empty()) {
        throw badCsv(file, lineNumber, "a field is not a number");
      }
      table.header = std::move(fields);
      continue;
    }
    // The first data row is measured against the header and later rows against the first one. Zero
    // means there is no header and the first row sets the width. After a header "t,u", the row
    // "0,1,2" fails with "expected 2 fields".
    const size_t expected = table.rows.empty() ? table.header.size() : table.rows[0].size();
    if (expected != 0 && row.size() != expected) {
      throw badCsv(file, lineNumber, "expected " + std::to_string(expected) + " fields");
    }
    table.rows.push_back(std::move(row));
  }
  // A file with only a header, or with nothing, ends here; the line number is that of the last
  // line read, 0 for an empty file.
  if (table.rows.empty()) throw badCsv(file, lineNumber, "no data rows");
  return table;
}

SimulationInputs simulationInputs(const SimulationRequest& request) {
  Json options = defaultOptions(request.solver);
  // A field from the request replaces the default as a whole; nested values are not merged.
  for (const auto& [field, value] : request.options.items()) options[field] = value;
  options[odestepper::optionField(odestepper::Option::kSolver).name] = request.solver;  // it wins
  SimulationInputs inputs;
  inputs.model = quarix::Value(vqCreateString(request.model.c_str()));
  inputs.x0 = valueFromJson(request.x0);
  inputs.options = valueFromJson(options);
  inputs.data = dataValue(request.data);
  inputs.parameters = parameterValue(request.parameters);
  // An empty list is made a 0 x 0 cell directly, so that the absence of auxiliary variables
  // reaches odestepper as a cell.
  inputs.aux =
      request.aux.empty() ? quarix::Value(vqCreateCellMatrix(0, 0)) : valueFromJson(request.aux);
  return inputs;
}

// Takes the inputs by value and moves them into the argument list. Their order there is the order
// of odestepper's arguments and must not change by itself.
SimulationResult simulate(Context& context, SimulationInputs inputs) {
  std::vector<quarix::Value> values;
  values.push_back(std::move(inputs.model));
  values.push_back(std::move(inputs.x0));
  values.push_back(std::move(inputs.options));
  values.push_back(std::move(inputs.data));
  values.push_back(std::move(inputs.parameters));
  values.push_back(std::move(inputs.aux));
  quarix::CallResult call = context.host.call("odestepper", values, 3);
  // Must come before the outputs are touched. An interrupt that does not fail the call is no
  // error: the flag read next marks the result as partial.
  call.throwIfFailed();
  return SimulationResult{std::move(call.outputs[0]), std::move(call.outputs[1]),
                          std::move(call.outputs[2]), utIsInterruptPending()};
}

SimulationResult simulate(Context& context, const SimulationRequest& request) {
  return simulate(context, simulationInputs(request));
}

void writeSimulationCsv(const SimulationResult& result, const CsvTable& data, std::ostream& out) {
  const vqArray* y = result.outputs.get();
  const vqArray* x = result.states.get();
  // The widths of y and x give only the product of columns and sets, so the set count comes from
  // the rows of failed. Both matrices must have as many rows as data, as the indexing below relies
  // on it.
  const size_t sets = vqGetM(result.failed.get());
  const size_t yColumns = vqGetN(y), xColumns = vqGetN(x);
  std::vector<std::string> header{data.header.empty() ? "t" : data.header[0]};
  appendHeader(header, "y", yColumns, sets);
  appendHeader(header, "x", xColumns, sets);
  for (size_t s = 0; s < sets; ++s) header.push_back("failed_" + std::to_string(s + 1));
  for (size_t i = 0; i < header.size(); ++i) out << (i ? "," : "") << header[i];
  out << "\n";
  const size_t m = data.rows.size();
  const double* yData = vqGetPr(y);
  const double* xData = vqGetPr(x);
  std::string flags;
  // A set's flag is the same on every row, so the text is built once: with the second of three
  // sets failed it is ",0,1,0".
  for (size_t s = 0; s < sets; ++s) flags += vqGetLogicals(result.failed.get())[s] ? ",1" : ",0";
  std::string line;
  for (size_t k = 0; k < m; ++k) {
    line.clear();
    appendNumber(line, data.rows[k][0]);
    // The comma is appended first, and += returns the line itself, to which the number is then
    // added.
    for (size_t j = 0; j < yColumns; ++j) appendNumber(line += ',', yData[j * m + k]);
    for (size_t j = 0; j < xColumns; ++j) appendNumber(line += ',', xData[j * m + k]);
    line += flags;
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

}  // namespace qx

QX_REGISTER_COMMAND(qx::SimulateCommand);
