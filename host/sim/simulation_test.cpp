// The runner on models built in code: built-in blocks and the probe block module, loaded through
// the real loader.
#include "quarix/sim/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "quarix/host.h"
#include "quarix/testing.h"

namespace {

using quarix::Value;
using quarix::sim::Model;
using quarix::sim::NamedParameters;
using quarix::sim::RunResult;
using quarix::testing::equalValues;
using quarix::testing::scalar;
using quarix::testing::text;

// An array of the class whose element i holds i + 1 (complex: imaginary part -(i + 1)).
Value counting(vqClassID classId, std::vector<size_t> dims, bool complex = false) {
  Value value(classId == vqLOGICAL_CLASS ? vqCreateLogicalArray(dims.size(), dims.data())
                                         : vqCreateNumericArray(dims.size(), dims.data(), classId,
                                                                complex ? vqCOMPLEX : vqREAL));
  const size_t size = vqGetElementSize(value.get());
  for (size_t i = 0; i < vqGetNumberOfElements(value.get()); ++i) {
    const std::int64_t element = classId == vqLOGICAL_CLASS ? (i % 2) : static_cast<int64_t>(i + 1);
    auto* real = static_cast<std::byte*>(vqGetData(value.get())) + i * size;
    if (classId == vqDOUBLE_CLASS || classId == vqSINGLE_CLASS) {
      const double d = static_cast<double>(element);
      const float f = static_cast<float>(element);
      std::memcpy(real, classId == vqDOUBLE_CLASS ? static_cast<const void*>(&d) : &f, size);
      if (complex) {
        const double di = -d;
        std::memcpy(static_cast<std::byte*>(vqGetImagData(value.get())) + i * size, &di, size);
      }
    } else {
      std::memcpy(real, &element, size);  // little-endian: the low bytes
    }
  }
  return value;
}

std::string summary(const RunResult& result) {
  if (result.ok()) return "ok";
  return result.error->block + ": " + result.error->identifier + ": " + result.error->text;
}

// Parameters by name: named("data", value, "sampleTime", scalar(1), ...).
NamedParameters named() { return {}; }
template <typename... Rest>
NamedParameters named(std::string name, Value value, Rest&&... rest) {
  NamedParameters list = named(std::forward<Rest>(rest)...);
  list.emplace(list.begin(), std::move(name), std::move(value));
  return list;
}

TEST(SimulationTest, SourceToRecorderKeepsEveryPageWithItsShapeAndType) {
  struct Case {
    const char* what;
    vqClassID classId;
    std::vector<size_t> dims;
    bool complex = false;
    bool frameBased = false;
  } cases[] = {
      {"1x1 doubles", vqDOUBLE_CLASS, {1, 6}},
      {"column vectors of int16", vqINT16_CLASS, {3, 4}},
      {"2x3 uint8 frames", vqUINT8_CLASS, {2, 3, 5}, false, true},
      {"M x N x 3 single images", vqSINGLE_CLASS, {4, 5, 3, 2}},
      {"M x N x 3 uint8 images", vqUINT8_CLASS, {6, 4, 3, 3}},
      {"complex doubles", vqDOUBLE_CLASS, {2, 2, 3}, true},
      {"logical", vqLOGICAL_CLASS, {2, 3, 4}},
      {"uint32 frames of one row", vqUINT32_CLASS, {1, 3, 2}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value data = counting(c.classId, c.dims, c.complex);
    const long long pages = static_cast<long long>(c.dims.back());
    Model model;
    model.addBlock("src", "ArraySource",
                   named("data", data.clone(), "sampleTime", scalar(0.5), "frameBased",
                         Value(vqCreateLogicalScalar(c.frameBased))));
    model.addBlock("rec", "Recorder");
    model.connect("src", 0, "rec", 0);
    model.stopTime = 0.5 * static_cast<double>(pages - 1);
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_EQ(result.stepsRun, pages);
    ASSERT_EQ(result.recordings.count("rec"), 1u);
    EXPECT_TRUE(equalValues(result.recordings.at("rec").get(), data.get()));
  }
}

TEST(SimulationTest, AStopBlockEndsTheRunAfterTheFirstStepWhoseInputIsNotZero) {
  const struct {
    const char* what;
    std::vector<double> flags;
    long long steps;
    bool stopped;
  } cases[] = {
      {"stops on the third step, whatever follows", {0, 0, 1, 0, 1, 1}, 3, true},
      {"never asked: the whole run", {0, 0, 0, 0}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value flags(vqCreateDoubleMatrix(1, c.flags.size(), vqREAL));
    std::copy(c.flags.begin(), c.flags.end(), vqGetPr(flags.get()));
    Model model;
    model.addBlock("flags", "ArraySource", named("data", std::move(flags)));
    model.addBlock("stop", "Stop");
    model.addBlock("rec", "Recorder");
    model.connect("flags", 0, "stop", 0);
    model.connect("flags", 0, "rec", 0);
    model.steps = static_cast<long long>(c.flags.size());
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_EQ(result.stepsRun, c.steps);
    EXPECT_EQ(result.stopped, c.stopped);
    EXPECT_EQ(vqGetNumberOfElements(result.recordings.at("rec").get()),
              static_cast<size_t>(c.steps));  // the step that asked ran whole
  }
  // A fixed-point signal by its stored integer: 256 is not zero, whatever its low byte.
  {
    Value stored(vqCreateNumericMatrix(1, 3, vqINT16_CLASS, vqREAL));
    static_cast<std::int16_t*>(vqGetData(stored.get()))[1] = 256;
    Model model;
    model.addBlock("flags", "ArraySource",
                   named("data", std::move(stored), "dataType", text("sfix16_En15")));
    model.addBlock("stop", "Stop");
    model.connect("flags", 0, "stop", 0);
    model.steps = 3;
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_EQ(result.stepsRun, 2);
  }
}

TEST(SimulationTest, GeneratedSourcesHaveTheirShapesRatesAndFrames) {
  struct Case {
    const char* type;
    NamedParameters (*parameters)();
    int port;
    std::vector<size_t> recorded;
    vqClassID classId;
  } cases[] = {
      {"TestPattern",
       [] {
         return named("size", quarix::testing::doubleMatrix({{4, 6}}));
       },
       0,
       {4, 6, 3, 3},
       vqUINT8_CLASS},
      {"TestPattern",
       [] {
         return named("size", quarix::testing::doubleMatrix({{4, 6}}), "colour", text("ycbcr422"),
                      "dataType", text("single"));
       },
       2,
       {4, 3, 3},
       vqSINGLE_CLASS},
      {"Tone",
       [] {
         return named("channels", scalar(2), "frameLength", scalar(100), "sampleRate", scalar(1000),
                      "dataType", text("int16"));
       },
       0,
       {100, 2, 3},
       vqINT16_CLASS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " port " + std::to_string(c.port));
    Model model;
    model.addBlock("src", c.type, c.parameters());
    model.addBlock("rec", "Recorder");
    model.connect("src", c.port, "rec", 0);
    model.steps = 3;
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    const vqArray* recorded = result.recordings.at("rec").get();
    EXPECT_EQ(vqGetClassID(recorded), c.classId);
    const size_t* dims = vqGetDimensions(recorded);
    EXPECT_EQ(std::vector<size_t>(dims, dims + vqGetNumberOfDimensions(recorded)), c.recorded);
  }
}

TEST(SimulationTest, TheToneIsASineAtItsFrequency) {
  Model model;
  model.addBlock("tone", "Tone",
                 named("frequency", scalar(250), "sampleRate", scalar(1000), "frameLength",
                       scalar(4), "amplitude", scalar(1)));
  model.addBlock("rec", "Recorder");
  model.connect("tone", 0, "rec", 0);
  model.stopTime = 0.004;  // two frames of 4 ms
  const RunResult result = quarix::sim::run(model);
  ASSERT_TRUE(result.ok()) << summary(result);
  const double* samples = vqGetPr(result.recordings.at("rec").get());
  const double expected[] = {0, 1, 0, -1, 0, 1, 0, -1};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(samples[i], expected[i], 1e-12) << i;
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::filesystem::temp_directory_path() /
           ("sim_probe_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    std::filesystem::remove(log_);
  }
  void TearDown() override { std::filesystem::remove(log_); }

  void addProbe(Model& model, const std::string& name, const std::string& behaviour) {
    std::vector<Value> parameters;
    parameters.push_back(text(behaviour));
    parameters.push_back(text(log_.string()));
    model.addBlock(name, "probe_block", std::move(parameters));
  }
  // A source, a probe and a recorder of the probe's output.
  Model chain(const std::string& behaviour) {
    Model model;
    model.addBlock("src", "ArraySource", named("data", counting(vqDOUBLE_CLASS, {1, 10})));
    addProbe(model, "probe", behaviour);
    model.addBlock("rec", "Recorder");
    model.connect("src", 0, "probe", 0);
    model.connect("probe", 0, "rec", 0);
    model.steps = 10;
    return model;
  }
  std::vector<std::string> logLines() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  size_t count(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& line : logLines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  quarix::Host host_;  // whose search path finds probe_block.voka64
  std::filesystem::path log_;
};

TEST_F(ProbeTest, WorkVectorsAndRunTimeParametersStayPutEveryStep) {
  const RunResult result = quarix::sim::run(chain("plain"));
  ASSERT_TRUE(result.ok()) << summary(result);
  const vqArray* recorded = result.recordings.at("rec").get();
  ASSERT_EQ(vqGetNumberOfElements(recorded), 20u);
  for (size_t step = 0; step < 10; ++step) {
    EXPECT_EQ(vqGetPr(recorded)[2 * step], 1.0) << step;
    EXPECT_EQ(vqGetPr(recorded)[2 * step + 1], static_cast<double>(step + 1));
  }
  EXPECT_EQ(count("scratchNotZero"), 0u);
  EXPECT_EQ(count("probe mdlSetInputPortDimensionInfo"), 1u);
  EXPECT_EQ(count("probe mdlSetInputPortDataType"), 1u);
}

TEST_F(ProbeTest, ABlockErrorStopsTheRunAndEveryStartedBlockTerminates) {
  Model model = chain("failAtStep3");
  addProbe(model, "other", "plain");
  model.connect("src", 0, "other", 0);
  const RunResult result = quarix::sim::run(model);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->block, "probe");
  EXPECT_EQ(result.error->identifier, "dspshared:system:libUpdateAvWriteLib");
  EXPECT_NE(result.error->text.find("disk full"), std::string::npos);
  EXPECT_EQ(result.stepsRun, 3);
  // What was recorded before the failing step is kept.
  const vqArray* recorded = result.recordings.at("rec").get();
  EXPECT_EQ(vqGetDimensions(recorded)[vqGetNumberOfDimensions(recorded) - 1], 3u);
  EXPECT_EQ(count("probe mdlTerminate"), 1u);
  EXPECT_EQ(count("other mdlTerminate"), 1u);
}

// An error raised in terminate (a file that could not be finished) is the run's error when the
// run had none, and never hides an earlier one; every started block terminates either way.
TEST_F(ProbeTest, AnErrorInTerminateIsKeptWhenTheRunHadNone) {
  const struct {
    const char* first;
    const char* second;
    const char* identifier;  // of the run's error, or empty for none
    const char* block;       // the error's block
    long long stepsRun;
  } cases[] = {
      {"plain", "plain", "", "", 10},
      {"failAtTerminate", "plain", "dspshared:system:libTerminateAvWriteLib", "probe", 10},
      {"plain", "failAtTerminate", "dspshared:system:libTerminateAvWriteLib", "other", 10},
      {"failAtStep3", "failAtTerminate", "dspshared:system:libUpdateAvWriteLib", "probe", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + ", " + c.second);
    std::filesystem::remove(log_);
    Model model = chain(c.first);
    addProbe(model, "other", c.second);
    model.connect("src", 0, "other", 0);
    const RunResult result = quarix::sim::run(model);
    EXPECT_EQ(result.ok() ? "" : result.error->identifier, c.identifier);
    EXPECT_EQ(result.ok() ? "" : result.error->block, c.block);
    EXPECT_EQ(result.stepsRun, c.stepsRun);
    EXPECT_EQ(count("probe mdlTerminate"), 1u);
    EXPECT_EQ(count("other mdlTerminate"), 1u);
    // What the recorder holds is kept after a failed terminate too.
    ASSERT_EQ(result.recordings.count("rec"), 1u);
  }
}

TEST_F(ProbeTest, AFailedStartTerminatesTheBlocksStartedSoFar) {
  Model model;
  addProbe(model, "first", "plain");
  addProbe(model, "second", "failAtStart");
  addProbe(model, "third", "plain");
  model.connect("first", 0, "second", 0);
  model.connect("second", 0, "third", 0);
  model.steps = 5;
  const RunResult result = quarix::sim::run(model);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->identifier, "dspshared:system:fileNameEmpty");
  EXPECT_EQ(result.error->block, "second");
  EXPECT_EQ(count("mdlOutputs"), 0u);
  EXPECT_EQ(count("first mdlTerminate"), 1u);
  EXPECT_EQ(count("second mdlTerminate"), 1u);
  EXPECT_EQ(count("third mdlStart"), 0u);
  EXPECT_EQ(count("third mdlTerminate"), 0u);
  // An unconnected dynamically sized input asked the block for its default.
  EXPECT_EQ(count("first mdlSetDefaultPortDimensionInfo"), 1u);
}

TEST_F(ProbeTest, TheSimulationModeAndCodeGenerationReachTheBlocks) {
  struct Case {
    sysobj::SS_SimMode mode;
    bool generatingCode;
    size_t starts, outputsRecorded;
  } cases[] = {
      {sysobj::SS_SIMMODE_NORMAL, false, 1, 10},
      {sysobj::SS_SIMMODE_SIZES_CALL_ONLY, false, 0, 0},
      {sysobj::SS_SIMMODE_ACCELERATED, false, 1, 10},
      {sysobj::SS_SIMMODE_NORMAL, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.generatingCode ? " generating code" : ""));
    std::filesystem::remove(log_);
    Model model = chain("plain");
    model.mode = c.mode;
    model.generatingCode = c.generatingCode;
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    const std::string flags =
        " mode=" + std::to_string(c.mode) + " codegen=" + (c.generatingCode ? "1" : "0");
    EXPECT_EQ(count(flags), logLines().size());
    EXPECT_EQ(count("mdlSetWorkWidths"), 1u);
    EXPECT_EQ(count("mdlStart"), c.starts);
    EXPECT_EQ(count("mdlTerminate"), c.starts);
    EXPECT_EQ(result.stepsRun, static_cast<long long>(c.outputsRecorded));
  }
}

TEST_F(ProbeTest, WarningsAreCollectedAndTheRunGoesOn) {
  std::vector<quarix::sim::Message> seen;
  quarix::sim::RunOptions options;
  options.onWarning = [&](const quarix::sim::Message& m) { seen.push_back(m); };
  const RunResult result = quarix::sim::run(chain("warn"), options);
  ASSERT_TRUE(result.ok()) << summary(result);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].identifier, "dspshared:system:m4aChangedToMpeg4");
  EXPECT_EQ(result.warnings[0].block, "probe");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(result.stepsRun, 10);
}

TEST_F(ProbeTest, AnInterruptEndsTheRunCleanly) {
  quarix::setInterruptPending(true);
  const RunResult result = quarix::sim::run(chain("plain"));
  quarix::setInterruptPending(false);
  EXPECT_TRUE(result.ok()) << summary(result);
  EXPECT_TRUE(result.interrupted);
  EXPECT_EQ(result.stepsRun, 0);
  EXPECT_EQ(count("probe mdlTerminate"), 1u);
}

TEST_F(ProbeTest, ALoopRunsThroughADelayAndIsRefusedWithout) {
  for (const char* behaviour : {"plain", "noFeedThrough"}) {
    SCOPED_TRACE(behaviour);
    Model model;
    addProbe(model, "probe", behaviour);
    model.addBlock("rec", "Recorder");
    model.connect("probe", 0, "probe", 0);
    model.connect("probe", 0, "rec", 0);
    model.steps = 3;
    const RunResult result = quarix::sim::run(model);
    if (std::string(behaviour) == "plain") {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error->identifier, "Quarix:sim:algebraicLoop");
      EXPECT_NE(result.error->text.find("'probe'"), std::string::npos);
    } else {
      EXPECT_TRUE(result.ok()) << summary(result);
    }
  }
  Model delayed;
  addProbe(delayed, "probe", "plain");
  delayed.addBlock("delay", "Delay");
  delayed.addBlock("rec", "Recorder");
  delayed.connect("probe", 0, "delay", 0);
  delayed.connect("delay", 0, "probe", 0);
  delayed.connect("delay", 0, "rec", 0);
  delayed.steps = 3;
  const RunResult result = quarix::sim::run(delayed);
  ASSERT_TRUE(result.ok()) << summary(result);
  const double* recorded = vqGetPr(result.recordings.at("rec").get());
  EXPECT_EQ(recorded[1], 0.0);  // the delay's initial output, then the step before's
  EXPECT_EQ(recorded[3], 1.0);
  EXPECT_EQ(recorded[5], 2.0);
}

TEST_F(ProbeTest, AModuleTheLoaderRefusesIsNamedWithTheReason) {
  const auto folder = log_.parent_path() / (log_.filename().string() + ".modules");
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "broken_block.voka64") << "not a shared object";
  host_.searchPath().append(folder);
  Model model = chain("plain");
  model.blocks[1].type = "broken_block";
  const RunResult result = quarix::sim::run(model);
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->identifier, "Quarix:sim:badBlockModule");
  EXPECT_NE(result.error->text.find("broken_block.voka64 could not be loaded: "), std::string::npos)
      << result.error->text;
}

TEST_F(ProbeTest, BadModelsGiveAClearErrorNamingTheBlockOrLine) {
  struct Case {
    const char* what;
    void (*change)(Model&);
    const char* identifier;
    const char* named;
  } cases[] = {
      {"unknown type", [](Model& m) { m.blocks[1].type = "noSuchBlock"; },
       "Quarix:sim:unknownBlockType", "noSuchBlock"},
      {"type with a path", [](Model& m) { m.blocks[1].type = "../probe_block"; },
       "Quarix:sim:unknownBlockType", "'probe'"},
      {"no such output port", [](Model& m) { m.lines[0].fromPort = 1; }, "Quarix:sim:badLine",
       "Line 1 (src:2 -> probe:1)"},
      {"no such input port", [](Model& m) { m.lines[1].toPort = 3; }, "Quarix:sim:badLine",
       "Line 2"},
      {"no such block", [](Model& m) { m.lines[1].toBlock = "nobody"; }, "Quarix:sim:badLine",
       "'nobody'"},
      {"two lines into one input", [](Model& m) { m.connect("src", 0, "rec", 0); },
       "Quarix:sim:badLine", "Line 3"},
      {"duplicate name", [](Model& m) { m.blocks[2].name = "src"; }, "Quarix:sim:badModel",
       "'src'"},
      {"missing parameter", [](Model& m) { m.blocks[0].namedParameters.clear(); },
       "Quarix:sim:badParameter", "'data'"},
      {"unknown parameter name",
       [](Model& m) { m.blocks[2].namedParameters.emplace_back("colour", text("x")); },
       "Quarix:sim:badParameter", "'colour'"},
      {"named parameters for a module",
       [](Model& m) { m.blocks[1].namedParameters.emplace_back("x", scalar(1)); },
       "Quarix:sim:badParameter", "'probe'"},
      {"parameter count", [](Model& m) { m.blocks[1].parameters.pop_back(); },
       "Quarix:sim:badParameter", "takes 2"},
      {"data of no signal class",
       [](Model& m) { m.blocks[0].namedParameters[0].second = Value(vqCreateCellMatrix(1, 2)); },
       "Quarix:sim:badParameter", "'data'"},
      {"limit not a number",
       [](Model& m) { m.blocks[2].namedParameters.emplace_back("limit", text("all")); },
       "Quarix:sim:badParameter", "'limit'"},
      {"signals that do not fit", [](Model& m) { m.blocks[1].parameters[0] = text("fixedInput"); },
       "Quarix:sim:signalMismatch", "Line 1 (src:1 -> probe:1) carries 1x1 double"},
      {"no stop", [](Model& m) { m.steps.reset(); }, "Quarix:sim:badModel", "stop time"},
      {"sample time not a multiple", [](Model& m) { m.fixedStep = 0.3; },
       "Quarix:sim:badSampleTime", "'src'"},
      {"fixed-point type the data cannot hold",
       [](Model& m) { m.blocks[0].namedParameters.emplace_back("dataType", text("sfix16_En15")); },
       "Quarix:sim:badParameter", "'dataType'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model model = chain("plain");
    c.change(model);
    const RunResult result = quarix::sim::run(model);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->identifier, c.identifier) << result.error->text;
    EXPECT_NE((result.error->block + " " + result.error->text).find(c.named), std::string::npos)
        << result.error->text;
  }
}

TEST_F(ProbeTest, OnStartedComesAfterEveryStartAndBeforeTheFirstStep) {
  std::string calls;
  long long progressAtStart = -1;
  long long progress = 0;
  quarix::sim::RunOptions options;
  options.onStarted = [&] {
    for (const auto& line : logLines()) calls += line + "\n";
    progressAtStart = progress;
  };
  options.onProgress = [&](long long done, long long) { progress = done; };
  const RunResult result = quarix::sim::run(chain("plain"), options);
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_NE(calls.find("probe mdlInitializeConditions"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("probe mdlTerminate"), std::string::npos) << calls;
  EXPECT_EQ(progressAtStart, 0);
  EXPECT_EQ(progress, 10);
}

TEST_F(ProbeTest, ReinitializationRunsEveryBlocksInitializeConditionsBeforeItsStep) {
  Model model = chain("plain");
  model.reinitializeAt = {3, 7};
  const RunResult result = quarix::sim::run(model);
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_EQ(count("mdlInitializeConditions"), 3u);
  EXPECT_EQ(result.stepsRun, 10);
}

TEST_F(ProbeTest, TheResultReportsEachBlocksPortsSampleTimeAndWorkVectors) {
  for (const auto mode : {sysobj::SS_SIMMODE_NORMAL, sysobj::SS_SIMMODE_SIZES_CALL_ONLY}) {
    SCOPED_TRACE(mode);
    Model model = chain("plain");
    model.mode = mode;
    const RunResult result = quarix::sim::run(model);
    ASSERT_TRUE(result.ok()) << summary(result);
    const quarix::sim::BlockReport& probe = result.blocks.at("probe");
    EXPECT_EQ(probe.sampleTime, 1.0);
    ASSERT_EQ(probe.outputs.size(), 1u);
    EXPECT_EQ(probe.outputs[0].dims, (std::vector<int>{1, 2}));
    EXPECT_EQ(probe.outputs[0].dataType, 0);
    ASSERT_EQ(probe.workVectors.size(), 2u);
    EXPECT_EQ(probe.workVectors[1].name, "Scratch");
    EXPECT_EQ(probe.workVectors[1].width, 100);
    EXPECT_EQ(probe.workVectors[1].dataType, 3);
    EXPECT_EQ(probe.runTimeParameters, (std::vector<std::string>{"PROBE_TEXT"}));
    EXPECT_EQ(result.blocks.count("rec"), 1u);
  }
}

}  // namespace
