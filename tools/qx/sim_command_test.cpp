// qx sim and the script function sim, as a user runs them: the real binary on model files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "quarix/testing.h"

namespace {

using QxRun = quarix::testing::ProgramRun;

// Gives each test a scratch folder for its models, saved files and the probe's log. writeModel
// hands the log's path to the probe block as a parameter and logText reads that file back, which
// is how a test learns what the block did inside the separate qx process. Tests judge the rest by
// the exit status and the two output streams.
class SimCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("qx-sim-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A model of an array source, a probe block with the behaviour, and a recorder.
  std::string writeModel(const std::string& behaviour, const std::string& stop = "\"steps\": 6") {
    // Every call overwrites the same model.json, so a test that needs two models has to finish
    // running the first before it writes the second.
    const std::string file = (folder_ / "model.json").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // qx is given the path.
    std::ofstream(file) << R"({"blocks": [
        {"name": "src", "type": "ArraySource", "parameters": {"data": [1, 2, 3]}},
        {"name": "probe", "type": "probe_block", "parameters": [")"
                        << behaviour << R"(", ")" << log() << R"("]},
        {"name": "rec", "type": "Recorder"}],
      "lines": [{"from": "src:1", "to": "probe:1"}, {"from": "probe:1", "to": "rec:1"}],
      )" << stop << "}";
    return file;
  }
  std::string log() const { return (folder_ / "probe.log").string(); }
  std::string logText() const {
    // When the log does not exist the stream fails to open and the result is an empty string,
    // which is what a test sees if the probe never ran.
    std::ifstream in(log());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  QxRun qx(const std::string& arguments, const std::string& input = "") {
    return quarix::testing::runProgram(std::string(QX_BINARY) + " " + arguments, input);
  }

  std::filesystem::path folder_;
};

TEST_F(SimCommandTest, RunsAModelAndSavesItsRecordings) {
  const std::string out = (folder_ / "out.json").string();
  const QxRun run = qx("sim " + writeModel("plain") + " --out " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  // The last dimension is the six steps of writeModel's default stop; the 1x2 is the probe's
  // output in one step.
  EXPECT_EQ(run.out, "rec: double 1x2x6\n");
  EXPECT_NE(run.err.find("ran 6 of 6 steps"), std::string::npos) << run.err;
  // Loads the saved file in a second process, so the check covers what reached the disk.
  const QxRun loaded = qx("run", "r = load(\"" + out + "\")\nprint(r)\n");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("rec"), std::string::npos) << loaded.out;
}

TEST_F(SimCommandTest, BlocksListsEachBuiltInWithTheDefaultsAModelGets) {
  const QxRun list = qx("sim --blocks");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* type :
       {"ArraySource: ", "TestPattern: ", "Tone: ", "Recorder: ", "Delay: ", "Stop: "}) {
    // The newline put before the output lets the first line match like the others, so a type
    // counts only at the start of a line.
    EXPECT_NE(("\n" + list.out).find(std::string("\n") + type), std::string::npos)
        << type << list.out;
  }
  EXPECT_NE(list.out.find("\n  data (required)\n"), std::string::npos) << list.out;
  // The pattern and the tone with every listed default written out record what they record when
  // the model leaves the parameters out.
  const auto parametersOf = [&](const std::string& type) {
    std::string object;
    std::istringstream lines(list.out.substr(list.out.find(type + ": ")));
    std::string line;
    // Drops the heading line, which holds the type itself.
    std::getline(lines, line);
    // Parameters are indented by two spaces; the next type's heading is not, and ends the loop.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
      // The search starts past the indentation. In "  data (required)" it finds position 6, so the
      // name is the 4 characters from position 2 and the rest is the value, which has to be JSON
      // for the types used below.
      const auto space = line.find(' ', 2);
      object += (object.empty() ? "" : ", ") + ("\"" + line.substr(2, space - 2) + "\": ") +
                line.substr(space + 1);
    }
    return "{" + object + "}";
  };
  const auto record = [&](const std::string& type, const std::string& parameters) {
    const std::string model = (folder_ / "model.json").string();
    const std::string out = (folder_ / "out.json").string();
    std::ofstream(model) << R"({"blocks": [{"name": "source", "type": ")" << type
                         << R"(", "parameters": )" << parameters
                         << R"(}, {"name": "rec", "type": "Recorder"}],
        "lines": [{"from": "source:1", "to": "rec:1"}], "steps": 3})";
    // Both calls for a type write the same two files, so the saved text is returned as a string
    // for comparison.
    const QxRun run = qx("sim " + model + " --out " + out);
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const std::string type : {"TestPattern", "Tone"}) {
    SCOPED_TRACE(type);
    const std::string listed = record(type, parametersOf(type));
    // Two runs that saved nothing could both read back as empty strings and compare equal; this
    // rules that out.
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, record(type, "{}"));
  }
  // Without a model the command line itself is wrong, hence 2 rather than 1.
  EXPECT_EQ(qx("sim").status, 2);
}

TEST_F(SimCommandTest, AStopBlockEndsTheRunAndSaysSo) {
  // With an infinite stop time only the Stop block can end the run. The flags 0, 0, 1 reach it in
  // the first three steps, and the third is the first that is not zero.
  const std::string file = (folder_ / "stop.json").string();
  std::ofstream(file) << R"({"blocks": [
      {"name": "flags", "type": "ArraySource", "parameters": {"data": [0, 0, 1, 0]}},
      {"name": "stop", "type": "Stop"}, {"name": "rec", "type": "Recorder"}],
    "lines": [{"from": "flags:1", "to": "stop:1"}, {"from": "flags:1", "to": "rec:1"}],
    "stopTime": "Inf"})";
  const QxRun run = qx("sim " + file);
  ASSERT_EQ(run.status, 0) << run.err;
  // Three columns: the step that triggered the stop is recorded too, and the fourth flag never is.
  EXPECT_EQ(run.out, "rec: double 1x3\n");
  EXPECT_NE(run.err.find("stopped after 3 of "), std::string::npos) << run.err;
}

TEST_F(SimCommandTest, BlockErrorsAndWarningsPrintTheirIdentifiers) {
  const QxRun failed = qx("sim " + writeModel("failAtStep3"));
  EXPECT_EQ(failed.status, 1);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(failed.err.rfind("error: dspshared:system:libUpdateAvWriteLib: ", 0), 0u) << failed.err;
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1);
  EXPECT_NE(failed.err.find("disk full"), std::string::npos) << failed.err;
  // The probe's mdlTerminate runs even though a step failed.
  EXPECT_NE(logText().find("probe mdlTerminate"), std::string::npos);

  const QxRun warned = qx("sim " + writeModel("warn"));
  // A warning reaches the error stream but leaves the exit status at 0.
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err.rfind("warning: dspshared:system:m4aChangedToMpeg4: ", 0), 0u) << warned.err;
}

TEST_F(SimCommandTest, BadModelsAreOneErrorLine) {
  const std::string file = (folder_ / "bad.json").string();
  std::ofstream(file) << R"({"blocks": [{"name": "x", "type": "noSuchBlock"}], "steps": 1})";
  const QxRun unknown = qx("sim " + file);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err.rfind("error: Quarix:sim:unknownBlockType: Block 'x': ", 0), 0u)
      << unknown.err;
  // The same file again, now cut off inside the array, so that parsing fails before any block type
  // is looked up.
  std::ofstream(file) << "{\"blocks\": [";
  const QxRun malformed = qx("sim " + file);
  EXPECT_EQ(malformed.status, 1);
  EXPECT_EQ(malformed.err.rfind("error: Quarix:sim:badModel: ", 0), 0u) << malformed.err;
}

// Where --out cannot be written is said before the run, not after it.
TEST_F(SimCommandTest, AnOutputThatCannotBeWrittenFailsBeforeTheRun) {
  // A regular file where the second case needs a folder, so its parent path exists but is not a
  // directory.
  std::ofstream(folder_ / "plain") << "a file\n";
  const struct {
    std::string out;
    std::string error;
  } cases[] = {
      {(folder_ / "missing" / "rec.json").string(),
       "error: Quarix:qx:cannotWrite: Cannot write " + (folder_ / "missing" / "rec.json").string() +
           ": the folder " + (folder_ / "missing").string() + " does not exist\n"},
      {(folder_ / "plain" / "rec.json").string(),
       "error: Quarix:qx:cannotWrite: Cannot write " + (folder_ / "plain" / "rec.json").string() +
           ": " + (folder_ / "plain").string() + " is not a folder\n"},
      {(folder_ / "rec.unknown").string(), "error: Quarix:qx:unknownFileFormat: "},
  };
  // The folder cases compare the whole message with its newline; the last gives only the
  // identifier, since its folder is fine and the extension is what fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    QxRun run = qx("sim " + writeModel("plain") + " --out " + c.out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    // A run that got as far as starting the probe would have left text in the log.
    EXPECT_EQ(logText(), "") << "the model ran";
  }
}

TEST_F(SimCommandTest, ScriptsRunModelsWithSim) {
  const std::string model = writeModel("plain");
  const QxRun run = qx("--json run", "r = sim(\"" + model + "\")\nprint(r)\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"rec\""), std::string::npos) << run.out;
  // Here the block's error comes through the script function, and its identifier has to survive
  // that path.
  const QxRun failed = qx("run", "r = sim(\"" + writeModel("failAtStart") + "\")\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("dspshared:system:fileNameEmpty"), std::string::npos) << failed.err;
}

TEST_F(SimCommandTest, CtrlCEndsARunCleanly) {
  // Only the signal can end this run. The shell waits for mdlStart in the log because an earlier
  // signal could arrive before the simulation has begun. A non-interactive shell starts background
  // commands with SIGINT ignored, so qx has to install its own handler for the test to pass.
  const std::string model = writeModel("plain", "\"stopTime\": \"Inf\"");
  // Started in the background of a script, qx is interrupted once the run is under way.
  const QxRun run = quarix::testing::runProgram(
      "sh -c '" + std::string(QX_BINARY) + " sim " + model +
      " & pid=$!; while ! grep -q mdlStart " + log() +
      " 2>/dev/null; do sleep 0.05; done; sleep 0.2; kill -INT $pid; wait $pid'");
  // wait is the shell's last command, so sh exits with qx's status; 130 is 128 plus SIGINT's
  // number, 2.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("interrupted after"), std::string::npos) << run.err;
  // An interrupted run still terminates its blocks.
  EXPECT_NE(logText().find("probe mdlTerminate"), std::string::npos);
}

// Saving writes a hidden working file: a link planted where the working file once was named
// (NAME.PID.partial, with qx's process id) is not followed, the longest legal name is written, and
// a name that is a FIFO or a device is refused and left as it is.
TEST_F(SimCommandTest, SavingFollowsNothingPlantedAndReplacesOnlyRegularFiles) {
  namespace fs = std::filesystem;
  const std::string model = writeModel("plain");
  const fs::path victim = folder_ / "victim";
  const fs::path fifo = folder_ / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = folder_ / "null.json";
  fs::create_symlink("/dev/null", device);
  // The second name is 250 + 5 = 255 characters, the usual limit for one name, so a working name
  // made by lengthening it could not be created.
  const struct {
    std::string out;
    std::string before;  // run first in the folder, in the shell that becomes qx
    const char* error;   // the error line, or empty for a saved file
  } cases[] = {
      {"out.json", "ln -s victim out.json.$$.partial && ", ""},
      {std::string(250, 'n') + ".json", "", ""},
      {"pipe.json", "",
       "error: Quarix:qx:cannotWrite: Cannot write pipe.json: it exists and is not a regular "
       "file"},
      {"null.json", "",
       "error: Quarix:qx:cannotWrite: Cannot write null.json: it exists and is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.substr(0, 20));
    // Written afresh for each case, so a write through the planted link in any of them would show.
    std::ofstream(victim) << "keep";
    // exec keeps the shell's process id, so $$ in the link's name is also qx's id. The single
    // quotes leave $$ to the inner shell; the outer one would put in its own id.
    const QxRun run =
        quarix::testing::runProgram("cd " + folder_.string() + " && sh -c '" + c.before + "exec " +
                                    QX_BINARY + " sim " + model + " --out " + c.out + "'");
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    if (*c.error == '\0') {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::is_regular_file(folder_ / c.out));
      EXPECT_GT(fs::file_size(folder_ / c.out), 0u);
      // Removed so that the listing below holds only what the run left behind.
      fs::remove(folder_ / c.out);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    std::set<std::string> left;  // the planted link goes; nothing of the run's stays
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // null.json is a symlink as well, but one the test still needs, so it is kept and listed.
      if (fs::is_symlink(entry.path()) && entry.path() != device) {
        fs::remove(entry.path());
      } else {
        left.insert(entry.path().filename());
      }
    }
    // A working file left behind, hidden or not, would be an extra name here.
    EXPECT_EQ(left, (std::set<std::string>{"model.json", "probe.log", "victim", "pipe.json",
                                           "null.json"}));
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  // is_symlink looks at the link itself and is_character_file at its target, so together they show
  // that neither was replaced.
  EXPECT_TRUE(fs::is_symlink(device));
  EXPECT_TRUE(fs::is_character_file(device));
}

}  // namespace
