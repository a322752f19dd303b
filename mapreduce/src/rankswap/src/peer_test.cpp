// Pools of two qx processes started by mpirun, one of which never starts a session (the other's
// wait must end, by its bound or by Ctrl-C, with a one-line error, and mpirun must end with it) or
// fails before it adds anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "quarix/testing.h"
#include "test_support.h"

namespace mapreduce::rankswap::testing {
namespace {

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Worker 1 shuffles and waits in "finalize"; worker 2 leaves without a session.
    writeFile(folder_ / "data.bin", "data");
    std::ofstream(folder_ / "a.qx")
        << "save(1, \"" << (folder_ / "a-started.json").string() << "\")\n"
        << "rankswap(\"initialize\", \"" << folder_.path().string() << "/out\")\n"
        << "rankswap(\"add\", [\"" << (folder_ / "data.bin").string() << "\", null])\n"
        << "rankswap(\"finalize\")\n";
    std::ofstream(folder_ / "b.qx") << "print(\"no session here\")\n";
  }

  // mpirun with worker 1 as `qx run a.qx` (its process id in a.pid) and worker 2 as
  // `qx run b.qx`; then is the rest of a shell command line.
  quarix::testing::ProgramRun runPool(const std::string& environment, const std::string& then) {
    const std::string qx = QX_BINARY;
    const std::string dir = folder_.path().string();
    const std::string mpirun =
        std::string(MPIRUN) + " --oversubscribe --bind-to none -np 1 sh -c " + "'echo $$ > " + dir +
        "/a.pid; exec " + qx + " run " + dir + "/a.qx' : -np 1 " + qx + " run " + dir + "/b.qx";
    return quarix::testing::runProgram("cd " + dir + "; " + environment + " timeout 90 " + mpirun +
                                       " & pool=$!; " + then + " wait $pool; echo \"status $?\"");
  }

  ScratchFolder folder_{"peer"};
};

TEST_F(PeerTest, APeerWithoutASessionEndsTheWaitAfterTheBound) {
  const auto start = std::chrono::steady_clock::now();
  const auto run = runPool("QUARIX_RANKSWAP_PEER_WAIT=2", "");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_NE(run.err.find("error: parallel:mapreduce:RankswapPeerLost: "), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("status 1\n"), std::string::npos) << run.out;  // not 124: no timeout
  EXPECT_LT(seconds.count(), 60);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "data.bin"));
}

TEST_F(PeerTest, CtrlCEndsTheWaitForAPeerWithoutASession) {
  // The bound is the default, minutes away: only Ctrl-C can end the wait this soon.
  const auto run = runPool("",
                           "while [ ! -s a.pid ] || [ ! -e a-started.json ]; do sleep 0.1; done; "
                           "sleep 1; kill -INT $(cat a.pid);");
  EXPECT_NE(run.err.find("error: parallel:mapreduce:RankswapPeerLost: "), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("status 130\n"), std::string::npos) << run.out;
}

TEST_F(PeerTest, APeerThatStopsMovingMidShuffleEndsTheWait) {
  // Worker 2 takes part in the rounds (its host thread waits on a FIFO that nobody writes, its
  // session's worker thread joins the rounds), then is stopped, as a hung node would be.
  ASSERT_EQ(::mkfifo((folder_ / "never.json").c_str(), 0600), 0);
  std::filesystem::create_directories(folder_ / "out");
  std::ofstream(folder_ / "b.qx") << "rankswap(\"initialize\", \"" << folder_.path().string()
                                  << "/out2\")\n"
                                  << "save(1, \"" << (folder_ / "b-started.json").string()
                                  << "\")\n"
                                  << "load(\"" << (folder_ / "never.json").string() << "\")\n";
  const std::string dir = folder_.path().string();
  const auto worker = [&](const char* name) {
    return std::string("sh -c 'echo $$ > ") + dir + "/" + name + ".pid; exec " + QX_BINARY +
           " run " + dir + "/" + name + ".qx'";
  };
  const auto start = std::chrono::steady_clock::now();
  // Worker 1 must give up by itself; then worker 2 is killed, and mpirun ends the pool.
  const auto run = quarix::testing::runProgram(
      "cd " + dir + "; QUARIX_RANKSWAP_PEER_WAIT=2 timeout 90 " + MPIRUN +
      " --oversubscribe --bind-to none -np 1 " + worker("a") + " : -np 1 " + worker("b") +
      " 2>pool.err & pool=$!; "
      "until [ -s a.pid ] && [ -s b.pid ] && [ -e a-started.json ] && [ -e b-started.json ]; do "
      "sleep 0.05; done; sleep 0.3; kill -STOP $(cat b.pid); "
      "for i in $(seq 600); do grep -q RankswapPeerLost pool.err && break; sleep 0.1; done; "
      "kill -KILL $(cat b.pid); wait $pool; cat pool.err >&2");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_NE(run.err.find("[worker 1/2] error: parallel:mapreduce:RankswapPeerLost: "),
            std::string::npos)
      << run.err;
  EXPECT_LT(seconds.count(), 60);
}

TEST(QxShuffle, ListLineBeyondThePoolIsNamedAndCancelsTheOthers) {
  ScratchFolder folder("list");
  writeFile(folder / "a.bin", "a");
  // A blank last line is one worker too many.
  writeFile(folder / "list-1.txt", (folder / "a.bin").string() + "\n\n\n");
  writeFile(folder / "list-2.txt", "\n");
  const auto run = quarix::testing::runProgram(
      "timeout 90 " + std::string(MPIRUN) + " --oversubscribe --bind-to none -np 2 " + QX_BINARY +
      " shuffle --out " + folder.path().string() + "/out-%r " + folder.path().string() +
      "/list-%r.txt");
  EXPECT_NE(run.err.find("error: Quarix:qx:badArgument: " + (folder / "list-1.txt").string() +
                         ":3: one line more than the pool's 2 workers"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("error: parallel:mapreduce:RankswapCancelled: "), std::string::npos)
      << run.err;
  EXPECT_NE(run.status, 124) << "mpirun did not end";
}

// 16 workers, each sending a small file to every worker, under an open-file limit set by ulimit in
// every worker before qx starts.
class QxShuffleLimit : public ::testing::Test {
 protected:
  static constexpr int kWorkers = 16;

  void SetUp() override {
    for (int sender = 1; sender <= kWorkers; ++sender) {
      std::ofstream list(folder_ / ("list-" + std::to_string(sender) + ".txt"));
      for (int receiver = 1; receiver <= kWorkers; ++receiver) {
        const auto file = folder_ / ("in-" + std::to_string(sender)) /
                          ("s" + std::to_string(sender) + "-to" + std::to_string(receiver));
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, "from " + std::to_string(sender));
        list << file.string() << "\n";
      }
    }
  }

  quarix::testing::ProgramRun shuffleUnder(const std::string& ulimit) {
    const std::string dir = folder_.path().string();
    return quarix::testing::runProgram(
        "timeout 120 " + std::string(MPIRUN) + " --oversubscribe --bind-to none -np " +
        std::to_string(kWorkers) + " sh -c '" + ulimit + " && exec " + QX_BINARY +
        " shuffle --out " + dir + "/out-%r " + dir + "/list-%r.txt'");
  }

  std::size_t filesReceived() const {
    std::size_t count = 0;
    for (int worker = 1; worker <= kWorkers; ++worker) {
      count += entriesOf(folder_ / ("out-" + std::to_string(worker))).size();
    }
    return count;
  }

  ScratchFolder folder_{"limit"};
};

TEST_F(QxShuffleLimit, AHardLimitBelowTheNeedIsNamedOnEveryWorkerAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const auto run = shuffleUnder("ulimit -n 40");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_NE(run.status, 124) << "mpirun did not end";
  EXPECT_LT(seconds.count(), 60);
  // One whole line per worker, each with its label.
  std::istringstream lines(run.err);
  std::set<std::string> labelled;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("error:") == std::string::npos) continue;
    const auto error = line.find(
        "] error: parallel:mapreduce:RankswapTooFewDescriptors: "
        "The shuffle cannot start: worker ");
    ASSERT_NE(error, std::string::npos) << line;
    EXPECT_NE(line.find(" of 16 needs "), std::string::npos) << line;
    EXPECT_NE(line.find("open files but may open only 40"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("[worker ", 0), 0u) << line;
    labelled.insert(line.substr(0, error + 1));
  }
  EXPECT_EQ(labelled.size(), static_cast<std::size_t>(kWorkers)) << run.err;
  EXPECT_EQ(filesReceived(), 0u);
}

TEST_F(QxShuffleLimit, ASoftLimitBelowTheNeedIsRaisedAndTheShuffleRuns) {
  const auto run = shuffleUnder("ulimit -Sn 40");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(filesReceived(), static_cast<std::size_t>(kWorkers * kWorkers)) << run.err;
  EXPECT_EQ(readFile(folder_ / "out-7" / "s3-to7"), "from 3");
}

}  // namespace
}  // namespace mapreduce::rankswap::testing
