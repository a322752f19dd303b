#include "quarix/sim/model_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "quarix/host_error.h"
#include "quarix/sim_errors.h"

namespace quarix::sim {
namespace {

using Json = nlohmann::ordered_json;

namespace errors = host_errors::sim;

// Form errors are thrown inside the reader only, and turned into the error message.
[[noreturn]] void bad(const std::string& text) { throw errors::badModel(text); }

// JSON can nest deeper than the parser's stack goes; a model needs four levels above the values,
// and values far fewer than this.
constexpr int kMaxDepth = 300;

Json parseBounded(std::string_view text) {
  return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
    if (depth >= kMaxDepth &&
        (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
      bad("The model nests more than " + std::to_string(kMaxDepth) + " levels deep.");
    }
    return true;
  });
}

void onlyKeys(const Json& object, const std::set<std::string>& keys, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (keys.count(key) == 0) bad(where + " has the unknown key '" + key + "'.");
  }
}

const Json& required(const Json& object, const char* key, const std::string& where) {
  if (!object.contains(key)) bad(where + " needs the key '" + key + "'.");
  return object.at(key);
}

std::string text(const Json& value, const std::string& what) {
  if (!value.is_string()) bad(what + " must be a string.");
  return value.get<std::string>();
}

double number(const Json& value, const std::string& what) {
  if (value.is_string() && value.get<std::string>() == "Inf") return HUGE_VAL;
  if (!value.is_number()) bad(what + " must be a number.");
  return value.get<double>();
}

int smallInteger(const Json& value, const std::string& what, int low, int high) {
  if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high) {
    bad(what + " must be a whole number from " + std::to_string(low) + " to " +
        std::to_string(high) + ".");
  }
  return value.get<int>();
}

Value hostValue(const Json& json, const ValueReader& readValue, const std::string& what,
                const std::string& block) {
  std::string error;
  Value value = readValue(json, error);
  if (!value) throw errors::badParameterJson(what, block, error);
  return value;
}

ModelBlock readBlock(const Json& json, size_t index, const ValueReader& readValue) {
  const std::string where = "Block " + std::to_string(index + 1);
  if (!json.is_object()) bad(where + " must be an object.");
  onlyKeys(json, {"name", "type", "parameters"}, where);
  ModelBlock block;
  block.name = text(required(json, "name", where), where + "'s name");
  block.type = text(required(json, "type", where), "The type of block '" + block.name + "'");
  if (!json.contains("parameters")) return block;
  const Json& parameters = json.at("parameters");
  if (parameters.is_array()) {
    for (size_t i = 0; i < parameters.size(); ++i) {
      block.parameters.push_back(
          hostValue(parameters[i], readValue, "Parameter " + std::to_string(i + 1), block.name));
    }
  } else if (parameters.is_object()) {
    for (const auto& [name, value] : parameters.items()) {
      block.namedParameters.emplace_back(
          name, hostValue(value, readValue, "Parameter '" + name + "'", block.name));
    }
  } else {
    throw errors::badParameterForm(block.name);
  }
  return block;
}

// "block:port", the port counted from 1; the result's port from 0.
std::pair<std::string, int> readEnd(const Json& json, const std::string& what) {
  const std::string end = text(json, what);
  const size_t colon = end.rfind(':');
  int port = 0;
  const char* first = end.data() + colon + 1;
  const char* last = end.data() + end.size();
  if (colon == std::string::npos || colon == 0 || std::from_chars(first, last, port).ptr != last ||
      first == last || port < 1) {
    bad(what + " must be \"block:port\" with a port from 1 ('" + end + "').");
  }
  return {end.substr(0, colon), port - 1};
}

LineSpec readLine(const Json& json, size_t index) {
  const std::string where = "Line " + std::to_string(index + 1);
  if (!json.is_object()) bad(where + " must be an object.");
  onlyKeys(json, {"from", "to"}, where);
  LineSpec line;
  std::tie(line.fromBlock, line.fromPort) =
      readEnd(required(json, "from", where), where + "'s from");
  std::tie(line.toBlock, line.toPort) = readEnd(required(json, "to", where), where + "'s to");
  return line;
}

Model readModelJson(const Json& json, const ValueReader& readValue) {
  if (!json.is_object()) bad("A model must be a JSON object.");
  onlyKeys(json,
           {"blocks", "lines", "stopTime", "steps", "fixedStep", "simulationMode",
            "dataTypeOverride", "dataTypeOverrideAppliesTo", "generatingCode"},
           "The model");
  Model model;
  const Json& blocks = required(json, "blocks", "The model");
  if (!blocks.is_array()) bad("The model's blocks must be an array.");
  for (size_t i = 0; i < blocks.size(); ++i)
    model.blocks.push_back(readBlock(blocks[i], i, readValue));
  if (json.contains("lines")) {
    const Json& lines = json.at("lines");
    if (!lines.is_array()) bad("The model's lines must be an array.");
    for (size_t i = 0; i < lines.size(); ++i) model.lines.push_back(readLine(lines[i], i));
  }
  if (json.contains("stopTime") == json.contains("steps")) {
    bad("The model needs either a stopTime or a steps count (not both).");
  }
  if (json.contains("stopTime")) model.stopTime = number(json.at("stopTime"), "stopTime");
  if (json.contains("steps")) {
    model.steps = smallInteger(json.at("steps"), "steps", 0, 2147483647);
  }
  if (json.contains("fixedStep")) model.fixedStep = number(json.at("fixedStep"), "fixedStep");
  if (json.contains("simulationMode")) {
    model.mode = static_cast<sysobj::SS_SimMode>(
        smallInteger(json.at("simulationMode"), "simulationMode", 0, 2));
  }
  if (json.contains("dataTypeOverride")) {
    model.dataTypeOverride = static_cast<sysobj::DataTypeOverride>(
        smallInteger(json.at("dataTypeOverride"), "dataTypeOverride", 0, 4));
  }
  if (json.contains("dataTypeOverrideAppliesTo")) {
    model.overrideAppliesTo = static_cast<sysobj::DataTypeOverrideAppliesTo>(
        smallInteger(json.at("dataTypeOverrideAppliesTo"), "dataTypeOverrideAppliesTo", 0, 2));
  }
  if (json.contains("generatingCode")) {
    if (!json.at("generatingCode").is_boolean()) bad("generatingCode must be true or false.");
    model.generatingCode = json.at("generatingCode").get<bool>();
  }
  return model;
}

}  // namespace

std::optional<Model> readModel(std::string_view text, const ValueReader& readValue,
                               Message& error) {
  try {
    return readModelJson(parseBounded(text), readValue);
  } catch (const Json::parse_error& parse) {
    const HostError e = errors::badModelJson(parse.what());
    error = {"", e.identifier(), e.text()};
  } catch (const HostError& form) {
    error = {"", form.identifier(), form.text()};
  }
  return std::nullopt;
}

std::optional<Model> readModelFile(const std::filesystem::path& file, const ValueReader& readValue,
                                   Message& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const HostError e = errors::badModelFile(file.string());
    error = {"", e.identifier(), e.text()};
    return std::nullopt;
  }
  std::stringstream content;
  content << in.rdbuf();
  auto model = readModel(content.str(), readValue, error);
  if (!model) error.text = file.string() + ": " + error.text;
  return model;
}

}  // namespace quarix::sim
