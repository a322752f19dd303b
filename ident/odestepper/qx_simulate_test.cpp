// qx simulate as a user runs it: CSV in, CSV out, clean errors, and Ctrl-C keeping the rows
// recorded so far.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The exit code of a shell line and everything it wrote to stderr.
struct QxRun {
  int status;
  std::string err;
};

// Gives each test a temporary folder of its own, named after the process id and the test, and
// deletes it afterwards with all the files in it.
class QxSimulateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qx_simulate_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs a shell command line in which QX stands for the binary; returns its status and stderr.
  QxRun shell(std::string line) {
    // Each search starts again from the front, so the path in QX_BINARY must not contain QX itself
    // or the loop would not end. File names and options in the line must avoid those letters too.
    for (size_t at; (at = line.find("QX")) != std::string::npos;) line.replace(at, 2, QX_BINARY);
    const fs::path err = folder_ / "stderr";
    // The parentheses make the redirection cover the whole line, so the messages of background
    // jobs and of commands after a semicolon are caught as well.
    const std::string command = "cd " + folder_.string() + " && (" + line + ") 2>" + err.string();
    const int status = std::system(command.c_str());
    std::ifstream errors(err);
    // std::system returns a wait status, not an exit code; WEXITSTATUS takes the code of the
    // line's last command out of it.
    return {WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(errors), {})};
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }
  fs::path folder_;
};

// Without damping or force, a set that starts at 1 and at rest follows cos(sqrt(stiffness) * t).
// The stiffnesses 4 and 1 therefore give cos(2t) and cos(t), which the first state of each set is
// checked against. The single column of --x0 serves both sets.
TEST_F(QxSimulateTest, WritesTimeOutputsStatesAndFlags) {
  write("data.csv", "time,force\n0,0\n0.5,0\n1,0\n");
  const QxRun run = shell(
      "QX simulate damped_oscillator --solver ode45 --x0 '[[1],[0]]' --params '[[4, 1],[0, 0]]' "
      "--options '{\"RelTol\": 1e-9, \"AbsTol\": 1e-12}' --data data.csv --out out.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream out(read("out.csv"));
  std::string line;
  std::getline(out, line);
  // State columns are named by state and then set, and run set by set: x2_1 is the second state of
  // set 1 and comes before x1_2, the first state of set 2.
  EXPECT_EQ(line, "time,y1_1,y1_2,x1_1,x2_1,x1_2,x2_2,failed_1,failed_2");
  for (double t : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(std::getline(out, line));
    double time, y1, y2, x11, x21, x12, x22;
    int failed1, failed2;
    // sscanf returns how many fields it converted, so 9 means that the time, two outputs, four
    // states and two flags were all read.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%d,%d", &time, &y1, &y2, &x11,
                          &x21, &x12, &x22, &failed1, &failed2),
              9);
    EXPECT_DOUBLE_EQ(time, t);
    EXPECT_NEAR(x11, std::cos(2 * t), 1e-6);
    EXPECT_NEAR(x12, std::cos(t), 1e-6);
    EXPECT_EQ(failed1 + failed2, 0);
  }
}

// Each case runs one bad command line and looks for its message in stderr. Status 2 goes with a
// command line refused for its own wording, such as broken JSON or an unknown option field; status
// 1 goes with errors in the data, the solver or the model.
TEST_F(QxSimulateTest, ReportsBadInputOnOneLine) {
  write("ragged.csv", "0,1\n1\n");
  write("words.csv", "t\n0\nlater\n");
  write("good.csv", "0\n1\n");
  write("backwards.csv", "t,u\n0,0\n2,0\n1,0\n3,0\n");
  struct Case {
    const char* arguments;
    int status;
    const char* error;
    // The default lets a case leave the model out; only the last one names another.
    const char* model = "damped_oscillator";
  } cases[] = {
      {"--solver ode45 --data ragged.csv", 1,
       "error: Quarix:qx:badCsv: ragged.csv:2: expected 2 fields"},
      {"--solver ode45 --data words.csv", 1,
       "error: Quarix:qx:badCsv: words.csv:3: a field is not a number"},
      {"--solver ode45 --data missing.csv", 1, "error: Quarix:qx:badCsv: Cannot read missing.csv."},
      {"--solver ode45 --data good.csv --x0 '[[1, 2], [0, 0]]' --params '[[4, 1, 2], [0, 0, 0]]'",
       1, "error: ODE_SOLVE:InvalidStateSpecification"},
      {"--solver ode45 --data good.csv --options '{\"InterSample\": \"linear\"}'", 1,
       "error: ODE_SOLVE:InvalidSimulationOptions3"},
      {"--solver ode45 --data good.csv --x0 '[1'", 2, "usage error: --x0 is not valid JSON"},
      {"--solver ode4 --data good.csv --options '{\"Solver\": \"ode1\"}'", 2,
       "usage error: --options cannot set Solver: give the solver with --solver"},
      {"--solver ode45 --data backwards.csv --x0 '[[1], [0]]' --params '[[4], [0.5]]'", 1,
       "error: ODE_SOLVE:InvalidSampleTimes: The sample times in column 1 of the data must be "
       "strictly increasing; row 3 is not later than the row before."},
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --options '{\"RelTol\": \"auto\"}'", 1,
       "error: ODE_SOLVE:InvalidTolerance: Invalid simulation options. RelTol must be"},
      {"--solver ode99 --data good.csv --x0 '[[1], [0]]' --params '[[4], [0.5]]'", 1,
       "error: ODE_SOLVE:SolverCreationFailed: Unable to create solver for the model: \"ode99\""},
      // Option fields in another letter case or misspelt are refused, naming the known field.
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --options '{\"reltol\": 1e-9}'", 2,
       "usage error: --options has the unknown field \"reltol\"; the nearest known field is "
       "\"RelTol\" (field names are case-sensitive)"},
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --options '{\"RelTo\": 1e-9}'", 2,
       "the unknown field \"RelTo\"; the nearest known field is \"RelTol\""},
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --options '{\"vectorised\": true}'", 2,
       "the unknown field \"vectorised\"; the nearest known field is \"Vectorized\""},
      // A row of parameters is one parameter in each of several sets: the error says so.
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --params '[4, 0.5]'", 1,
       "damped_oscillator takes 2 parameters per set: P must be 2 x nsets, stiffness and damping "
       "of each set. --params [4,0.5] is 2 sets of 1 parameter, so the model was called with 5 "
       "arguments (t, x, u, 1 parameter, aux). --params has one column per set: for 1 set of 2 "
       "parameters write [[4],[0.5]]."},
      // A row of initial states is one state in each of several columns.
      {"--solver ode45 --data good.csv --x0 '[1, 0]' --params '[[4], [0.5]]'", 1,
       "error: ODE_SOLVE:InvalidStateSpecification: Initial State should either be a vector or "
       "have as many columns as there are parameter sets. --x0 [1,0] is a row: 1 state in each "
       "of 2 columns. A set's states are a column: [[1],[0]]."},
      // A module that raises its own message error, used as the model: its error, no crash.
      {"--solver ode45 --data good.csv --x0 '[[1], [0]]' --params '[[4], [0.5]]'", 1,
       "error: images:bayerfill:invalidSensorAlignment:", "bayerfill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const QxRun run = shell(std::string("QX simulate ") + c.model + " " + c.arguments);
    EXPECT_EQ(run.status, c.status);
    // The expected text may be just a part of the message, so a case can leave out wording that it
    // does not test. The checks do not stop the loop, so one wrong message does not hide the
    // others.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST_F(QxSimulateTest, FailedSetsAreNamedWithWhenTheyFailed) {
  // Set 2's stiffness drives its Euler steps past the largest double once t reaches 1.
  write("data.csv", "t\n0\n0.5\n1\n1.5\n2\n");
  const QxRun run = shell(
      "QX simulate damped_oscillator --solver ode1 --x0 '[[1],[0]]' "
      "--params '[[4, 1e300, 2], [0, 0, 0]]' --options '{\"FixedStep\": 0.5}' --data data.csv "
      "--out out.csv");
  // A failed set does not fail the run: the status stays 0 and only the message on stderr tells.
  EXPECT_EQ(run.status, 0) << run.err;
  // With steps of 0.5 set 2 has the states (1, -5e299) at t = 0.5 and about (-2.5e299, -1e300) at
  // t = 1. Those are still finite, but the derivative there needs 1e300 * 2.5e299, which is beyond
  // the largest double of about 1.8e308. Hence the failure lies after 0.5 and by 1.
  EXPECT_NE(run.err.find("set 2 failed: a state, derivative or output turned infinite or NaN "
                         "after t = 0.5, by t = 1; its columns keep their last finite values\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("set 1 failed"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("set 3 failed"), std::string::npos) << run.err;
}

// The two runs differ only in the flag, and their files must match byte for byte. As ode45 chooses
// its own steps, both ways of calling the model have to lead it to the same ones.
TEST_F(QxSimulateTest, TheVectorizedFlagGivesThePerSetColumns) {
  write("data.csv", "t,u\n0,0\n0.5,1\n1,1\n");
  const std::string command =
      "QX simulate damped_oscillator --solver ode45 --x0 '[[1],[0]]' "
      "--params '[[4, 9, 1],[0.5, 1, 0]]' --data data.csv --out ";
  ASSERT_EQ(shell(command + "per_set.csv").status, 0);
  const QxRun run = shell(command + "all_sets.csv --vectorized");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read("all_sets.csv"), read("per_set.csv"));
  // Makes sure that the compared files really hold the columns of all three sets, since two empty
  // files would be equal as well.
  EXPECT_NE(read("per_set.csv").find("x2_3"), std::string::npos);
}

// An --out that cannot be written is said before the simulation, not after it.
TEST_F(QxSimulateTest, AnOutputThatCannotBeWrittenFailsBeforeTheRun) {
  write("good.csv", "0\n1\n");
  const QxRun run = shell(
      "QX simulate damped_oscillator --solver ode45 --x0 '[[1],[0]]' --params '[[4],[0.5]]' "
      "--data good.csv --out missing/out.csv");
  EXPECT_EQ(run.status, 1);
  // The whole of stderr is compared, so no other message may come before or after this one.
  EXPECT_EQ(run.err,
            "error: Quarix:qx:cannotWrite: Cannot write missing/out.csv: the folder missing does "
            "not exist\n");
}

TEST_F(QxSimulateTest, CtrlCKeepsTheRowsRecordedSoFar) {
  // Millions of tiny steps between the output times: far longer than the second we wait.
  write("long.csv", "0\n0.001\n100000\n");
  const QxRun run = shell(
      "QX simulate damped_oscillator --solver ode4 --x0 '[[1],[0]]' --params '[[4],[0.1]]' "
      "--options '{\"FixedStep\": 1e-4}' --data long.csv --out out.csv & pid=$!; sleep 1; "
      "kill -INT $pid; wait $pid");
  // 130 is 128 plus 2, the number of SIGINT, as shells report an interrupted program. wait is the
  // last command of the line, so its status becomes that of the line.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("the rows recorded so far are kept"), std::string::npos) << run.err;
  std::istringstream out(read("out.csv"));
  // The times 0 and 0.001 are only ten steps apart and are passed long before the signal, while
  // 100000 would take about 1e9 steps. The file still has a row for each time: the one not reached
  // keeps its time, with zeros for the output, both states and the flag.
  std::string header, row0, row1, row2;
  std::getline(out, header);
  std::getline(out, row0);
  std::getline(out, row1);
  std::getline(out, row2);
  // rfind with position 0 can match only at the start, so this checks that the row begins with
  // time 0.
  EXPECT_EQ(row0.rfind("0,", 0), 0u);
  EXPECT_EQ(row2, "100000,0,0,0,0");
}

}  // namespace
