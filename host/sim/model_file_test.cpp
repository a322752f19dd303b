// Models read from JSON, with the host's JSON value forms.
#include "quarix/sim/model_file.h"

#include <gtest/gtest.h>

#include "quarix/host_error.h"
#include "quarix/json_values.h"

namespace {

quarix::Value readValue(const nlohmann::ordered_json& json, std::string& error) {
  try {
    return quarix::valueFromJson(json);
  } catch (const quarix::HostError& failure) {
    error = failure.text();
    return quarix::Value();
  }
}

TEST(ModelFileTest, TheExampleModelReadsAndRuns) {
  quarix::sim::Message error;
  auto model = quarix::sim::readModelFile(QUARIX_EXAMPLE_MODEL, readValue, error);
  ASSERT_TRUE(model) << error.identifier << ": " << error.text;
  const auto result = quarix::sim::run(*model);
  ASSERT_TRUE(result.ok()) << result.error->identifier << ": " << result.error->text;
  EXPECT_GT(result.stepsRun, 0);
  EXPECT_FALSE(result.recordings.empty());
}

TEST(ModelFileTest, LinesCountPortsFromOne) {
  quarix::sim::Message error;
  auto model = quarix::sim::readModel(
      R"({"blocks": [{"name": "a", "type": "Tone"}, {"name": "r", "type": "Recorder",
          "parameters": {"limit": 2}}],
          "lines": [{"from": "a:1", "to": "r:1"}], "steps": 3, "simulationMode": 2})",
      readValue, error);
  ASSERT_TRUE(model) << error.text;
  ASSERT_EQ(model->lines.size(), 1u);
  EXPECT_EQ(model->lines[0].fromPort, 0);
  EXPECT_EQ(model->lines[0].toBlock, "r");
  EXPECT_EQ(model->mode, sysobj::SS_SIMMODE_ACCELERATED);
  EXPECT_EQ(*model->steps, 3);
}

TEST(ModelFileTest, MalformedModelsAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* json;
    const char* identifier;
    const char* fragment;
  } cases[] = {
      {"{\"blocks\": [", "Quarix:sim:badModel", "not valid JSON"},
      {"[1, 2]", "Quarix:sim:badModel", "JSON object"},
      {R"({"blocks": [], "steps": 1, "stoptime": 2})", "Quarix:sim:badModel", "'stoptime'"},
      {R"({"blocks": []})", "Quarix:sim:badModel", "stopTime"},
      {R"({"blocks": [{"type": "Tone"}], "steps": 1})", "Quarix:sim:badModel", "Block 1"},
      {R"({"blocks": [{"name": "a", "type": 3}], "steps": 1})", "Quarix:sim:badModel", "'a'"},
      {R"({"blocks": [{"name": "a", "type": "Tone", "parameters": 5}], "steps": 1})",
       "Quarix:sim:badParameter", "'a'"},
      {R"({"blocks": [{"name": "a", "type": "Tone", "parameters": {"frequency": {"class": "uint8", "size": [1, 2], "data": [1]}}}],
           "steps": 1})",
       "Quarix:sim:badParameter", "'frequency' of block 'a'"},
      {R"({"blocks": [], "lines": [{"from": "a", "to": "b:1"}], "steps": 1})",
       "Quarix:sim:badModel", "Line 1"},
      {R"({"blocks": [], "lines": [{"from": "a:0", "to": "b:1"}], "steps": 1})",
       "Quarix:sim:badModel", "a port from 1"},
      {R"({"blocks": [], "steps": 1, "simulationMode": 3})", "Quarix:sim:badModel",
       "simulationMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    quarix::sim::Message error;
    EXPECT_FALSE(quarix::sim::readModel(c.json, readValue, error));
    EXPECT_EQ(error.identifier, c.identifier);
    EXPECT_NE(error.text.find(c.fragment), std::string::npos) << error.text;
  }
}

// A model nested far deeper than any needs (200 KB of brackets) is refused with a clear error
// wherever the nesting is, without exhausting the stack; values as deep as the value forms allow
// still read.
TEST(ModelFileTest, DeepNestingIsRefusedAndDeepValuesStillRead) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deep = nested(100000);
  const std::string cases[] = {
      R"({"blocks": [{"name": "a", "type": "Recorder", "parameters": {"limit": )" + deep +
          "}}], \"steps\": 1}",
      R"({"blocks": )" + deep + R"(, "steps": 1})",
      R"({"steps": 1, "unknown": )" + deep + "}",
      deep,
  };
  for (const std::string& json : cases) {
    SCOPED_TRACE(json.substr(0, 60));
    quarix::sim::Message error;
    EXPECT_FALSE(quarix::sim::readModel(json, readValue, error));
    EXPECT_EQ(error.identifier, "Quarix:sim:badModel");
    EXPECT_NE(error.text.find("nests more than"), std::string::npos) << error.text;
  }
  quarix::sim::Message error;
  const auto model =
      quarix::sim::readModel(R"({"blocks": [{"name": "a", "type": "avsinkblock", "parameters": [)" +
                                 nested(250) + "]}], \"steps\": 1}",
                             readValue, error);
  ASSERT_TRUE(model) << error.text;
  EXPECT_EQ(model->blocks.at(0).parameters.size(), 1u);
}

}  // namespace
