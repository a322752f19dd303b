#include "model_loading.h"

#include <iostream>

#include "quarix/json_values.h"

namespace qx {

using quarix::valueFromJson;

namespace {

quarix::Value readValue(const nlohmann::ordered_json& json, std::string& error) {
  try {
    return valueFromJson(json);
  } catch (const quarix::HostError& failure) {
    error = failure.text();
    return quarix::Value();
  }
}

}  // namespace

void printWarning(const quarix::sim::Message& warning) {
  std::cerr << "warning: " << warning.identifier << ": " << warning.text << "\n";
}

quarix::HostError failureOf(const quarix::sim::Message& error) {
  return quarix::HostError(error.identifier, error.text);
}

quarix::sim::Model loadModel(const std::string& file) {
  quarix::sim::Message error;
  auto model = quarix::sim::readModelFile(file, readValue, error);
  if (!model) throw failureOf(error);
  return std::move(*model);
}

}  // namespace qx
