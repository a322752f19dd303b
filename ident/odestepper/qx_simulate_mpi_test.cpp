// qx simulate on real ranks started by mpirun: the sets split over 1, 2, 4 and 8 ranks come out
// as one CSV in the one-rank order (the same bytes for a fixed-step solver), and a failing or
// interrupted rank ends every rank with one clear error and no output file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quarix/testing.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, named after the process id and the test, so tests
// running at the same time do not share files. The command lines change into that folder first, so
// the file names in the arguments are relative to it.
class QxSimulateMpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qx_simulate_mpi_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // qx simulate ARGUMENTS, on ranks ranks under mpirun (0: without mpirun), in the folder; then
  // runs meanwhile, with the launcher's process id in launcher.pid.
  quarix::testing::ProgramRun simulate(int ranks, const std::string& arguments,
                                       const std::string& then = "") {
    const std::string qx = std::string(QX_BINARY) + " simulate " + arguments;
    const std::string launch = ranks == 0
                                   ? qx
                                   : std::string(MPIRUN) + " --oversubscribe --bind-to none -np " +
                                         std::to_string(ranks) + " " + qx;
    // exec replaces the shell with the launcher under the same process id, so the number written
    // to launcher.pid is that of mpirun itself. Without it a signal sent to that id would reach
    // only the shell.
    write("launch.sh", "echo $$ > launcher.pid\nexec " + launch + "\n");
    // The run goes to the background so that the commands in then can act on it while it works;
    // then must be empty or end with a semicolon, because wait follows on the same line. The
    // status is saved before rm replaces it. Both helper files are removed so that otherFiles sees
    // only what the run itself left behind. A run that hangs is ended by timeout after 120
    // seconds.
    const std::string line =
        "cd " + folder_.string() + " && { timeout 120 sh launch.sh & run=$!; " + then +
        " wait $run; status=$?; rm -f launch.sh launcher.pid; " + "exit $status; }";
    return quarix::testing::runProgram(line);
  }
  // A file that cannot be opened reads as an empty string, not as an error.
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces any earlier contents. The stream is a temporary, so the file is closed by the end of
  // the statement and complete before the next run starts.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }
  // Files in the folder other than the given ones (left-over temporaries, say).
  std::vector<std::string> otherFiles(const std::vector<std::string>& known) {
    std::vector<std::string> others;
    // The order of the entries is unspecified, so the result is fit for a comparison with an empty
    // list but not with a list of several names.
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }
  fs::path folder_;
};

// Eleven sets of the damped oscillator: more than 8 ranks' worth, in blocks of unequal sizes.
std::string elevenSets() {
  // Builds a 2 x 11 matrix in JSON, one row per parameter and one column per set: stiffness 1, 2,
  // ... 11 and damping 0.000000, 0.050000, ... 0.500000. Eleven leaves a remainder when divided by
  // 2, 4 or 8, so the blocks cannot all be equal.
  std::string stiffness, damping;
  for (int s = 0; s < 11; ++s) {
    stiffness += (s ? "," : "") + std::to_string(1 + s);
    damping += (s ? "," : "") + std::to_string(0.05 * s);
  }
  return "--params '[[" + stiffness + "],[" + damping + "]]'";
}

// Turns the text "t,y\n0,1\n" into the single row {0, 1}. A field that does not start with a
// number makes std::stod throw, which fails the test.
std::vector<std::vector<double>> csvRows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

// For each case a run without mpirun writes one.csv as the reference, and the same arguments then
// run under mpirun at each rank count. The case with three sets also covers more ranks than sets,
// at 4 and 8.
TEST_F(QxSimulateMpiTest, RanksGiveTheOneRankColumns) {
  write("data.csv", "t,u\n0,0\n0.5,1\n1,1\n1.5,0\n2,0\n");
  struct Case {
    const char* name;
    std::string arguments;
    double tolerance;  // 0: the same bytes
  } cases[] = {
      {"ode4, sets over ranks",
       "damped_oscillator --solver ode4 --x0 '[[1],[0.5]]' " + elevenSets(), 0},
      {"discrete, all-sets form",
       "damped_oscillator --solver FixedStepDiscrete --vectorized --x0 '[[1],[0]]' " + elevenSets(),
       0},
      {"ode45, a column of states and tolerances per set",
       "damped_oscillator --solver ode45 --x0 '[[1,2,3],[0,0,1]]' --params '[[4,9,1],[0.5,1,0]]' "
       "--options '{\"RelTol\": 1e-8, \"AbsTol\": [1e-10,1e-10,1e-9,1e-9,1e-10,1e-10]}'",
       1e-6},
      {"ode45, each block its own steps",
       "damped_oscillator --solver ode45 --x0 '[[1],[0]]' "
       "--options '{\"RelTol\": 1e-8, \"AbsTol\": 1e-10}' " +
           elevenSets(),
       1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto one = simulate(0, c.arguments + " --data data.csv --out one.csv");
    ASSERT_EQ(one.status, 0) << one.err;
    for (int ranks : {1, 2, 4, 8}) {
      SCOPED_TRACE(ranks);
      const std::string out = "np" + std::to_string(ranks) + ".csv";
      const auto run = simulate(ranks, c.arguments + " --data data.csv --out " + out);
      ASSERT_EQ(run.status, 0) << run.err;
      // Shows that the processes joined into one job: separate one-rank copies could write the
      // same CSV.
      EXPECT_NE(run.err.find("on " + std::to_string(ranks) + " ranks"), std::string::npos)
          << run.err;
      if (c.tolerance == 0) {
        EXPECT_EQ(read(out), read("one.csv"));
        continue;
      }
      // A variable-step solver picks its steps from the sets it integrates together, so another
      // split gives slightly different digits and the numbers are compared instead of the bytes.
      const auto expected = csvRows(read("one.csv")), actual = csvRows(read(out));
      // The loops below index actual with the sizes of expected, so the sizes must match before
      // any element is read.
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size());
        for (size_t i = 0; i < expected[r].size(); ++i) {
          EXPECT_NEAR(actual[r][i], expected[r][i], c.tolerance) << "row " << r << " column " << i;
        }
      }
    }
  }
}

TEST_F(QxSimulateMpiTest, AFailingRankEndsEveryRankWithItsErrorAndNoOutput) {
  // Millions of steps for every set but the last, whose negative rate is refused at once: the
  // other ranks must stop for it, not finish their work.
  write("long.csv", "0\n0.001\n100000\n");
  // The older file shows that a failed run leaves an existing output as it was. It is written
  // once, so it has to survive all four rank counts.
  write("out.csv", "an older file\n");
  for (int ranks : {1, 2, 4, 8}) {
    SCOPED_TRACE(ranks);
    const auto start = std::chrono::steady_clock::now();
    const auto run =
        simulate(ranks,
                 "refusing_model --solver ode4 --x0 1 --params '[1, 2, 3, 4, 5, 6, 7, -1]' "
                 "--options '{\"FixedStep\": 1e-4}' --data long.csv --out out.csv");
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1) << run.err;
    // The refused set is the last of eight, so it falls to the last rank. The message counts ranks
    // from 1: with 8 ranks it names rank 8 of 8.
    const std::string rank = ranks == 1
                                 ? "rank 1 of 1"
                                 : "rank " + std::to_string(ranks) + " of " + std::to_string(ranks);
    EXPECT_NE(run.err.find("error: refusing_model:rate: The rate must not be negative. (" + rank +
                           "; no output written)"),
              std::string::npos)
        << run.err;
    // Each accepted set would need about 100000 / 1e-4 = 1e9 steps. The limit is half the
    // launcher's timeout, so a run stopped only by that timeout fails here too.
    EXPECT_LT(seconds.count(), 60) << "the other ranks went on";
    EXPECT_EQ(read("out.csv"), "an older file\n");
    EXPECT_EQ(otherFiles({"long.csv", "out.csv"}), std::vector<std::string>{});
  }
}

TEST_F(QxSimulateMpiTest, AnOutputFolderThatIsMissingOnRankZeroEndsEveryRankBeforeTheRun) {
  write("data.csv", "0\n1\n");
  const auto run = simulate(4,
                            "damped_oscillator --solver ode45 --x0 '[[1],[0]]' "
                            "--params '[[4,9,1,2,3],[0.5,1,0,0,0]]' --data data.csv "
                            "--out missing/out.csv");
  // The message counts from 1, so MPI rank 0 appears as rank 1 of 4.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("error: Quarix:qx:cannotWrite: Cannot write missing/out.csv: the folder "
                         "missing does not exist (rank 1 of 4; no output written)"),
            std::string::npos)
      << run.err;
}

// The signal goes to the launcher alone, through launcher.pid, and has to reach the ranks from
// there. The three seconds let the ranks start, and the roughly 1e9 steps per set keep them busy
// until then.
TEST_F(QxSimulateMpiTest, CtrlCEndsEveryRankWithoutOutput) {
  write("long.csv", "0\n0.001\n100000\n");
  for (int ranks : {2, 8}) {
    SCOPED_TRACE(ranks);
    const auto run = simulate(ranks,
                              "damped_oscillator --solver ode4 --x0 '[[1],[0]]' "
                              "--params '[[4,1,2,3,5,6,7,8],[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]]' "
                              "--options '{\"FixedStep\": 1e-4}' --data long.csv --out out.csv",
                              "sleep 3; kill -INT $(cat launcher.pid);");
    EXPECT_NE(run.status, 0) << run.err;  // mpirun's own status for a job it ended
    EXPECT_NE(run.err.find("error: Quarix:qx:interrupted: Interrupted on a rank of the sweep; no "
                           "output written."),
              std::string::npos)
        << run.err;
    // out.csv is not in the known list, so a partial output fails the test just as a left-over
    // temporary does.
    EXPECT_EQ(otherFiles({"long.csv"}), std::vector<std::string>{});
  }
}

}  // namespace
