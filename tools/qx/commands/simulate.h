// qx simulate: runs odestepper over a time grid and inputs read from CSV, with the simulation
// options' defaults filled in, and writes time, outputs, states and failure flags as CSV. Shared
// by the command and its demo step.
//
//   qx::SimulationRequest request;  // model, solver, then the data and values
//   request.data = qx::readCsv("data.csv");
//   qx::SimulationResult result = qx::simulate(context, request);
//   qx::writeSimulationCsv(result, request.data, std::cout);
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "quarix/json_values.h"
#include "registry.h"

namespace qx {

using quarix::Json;

// Numeric columns of a CSV file: an optional header line, then rows of equal length.
struct CsvTable {
  std::vector<std::string> header;  // empty when the file has none
  std::vector<std::vector<double>> rows;
};

// Throws quarix::HostError (Quarix:qx:badCsv, with the line) for a file that is missing, empty,
// ragged or holds a field that is not a number.
CsvTable readCsv(const std::filesystem::path& file);

struct SimulationRequest {
  std::string model;
  std::string solver;
  CsvTable data;                    // time, then one column per input
  Json x0 = nullptr;                // empty: no states
  Json parameters = Json::array();  // a cell, or a numeric np x nsets matrix
  Json aux = Json::array();
  Json options = Json::object();  // fields that replace the defaults (solver aside)
};

struct SimulationResult {
  quarix::Value outputs;     // m x ny*nsets
  quarix::Value states;      // m x nx*nsets
  quarix::Value failed;      // nsets x 1 logical
  bool interrupted = false;  // stopped by Ctrl-C: the rows recorded so far
};

// odestepper's six inputs as host values, the request's option fields over the defaults.
struct SimulationInputs {
  quarix::Value model, x0, options, data, parameters, aux;
};
SimulationInputs simulationInputs(const SimulationRequest& request);

// Runs odestepper; throws quarix::HostError with the module's identifier and text.
SimulationResult simulate(Context& context, const SimulationRequest& request);
SimulationResult simulate(Context& context, SimulationInputs inputs);

// t, y<i>_<set>..., x<j>_<set>..., failed_<set>... (the set's flag on every row).
void writeSimulationCsv(const SimulationResult& result, const CsvTable& data, std::ostream& out);

}  // namespace qx
