// The shuffle on real ranks: run by CTest under mpirun with 1, 2 and 4 ranks. Every test runs on
// every rank; a rank's part depends on its rank only, so one binary serves every pool size.
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

#include "all_to_all_transfer_manager.h"
#include "async_transfer_manager.h"
#include "folder_destination.h"
#include "multi_file_source.h"
#include "pool_test.h"
#include "progress_beacon.h"
#include "slot_size.h"

namespace mapreduce::rankswap::testing {
namespace {

// What a rank expects in its folder: name -> content.
using FolderContents = std::map<std::string, std::string>;

FolderContents contentsOf(const std::filesystem::path& folder) {
  FolderContents contents;
  for (const auto& name : entriesOf(folder)) contents[name] = readFile(folder / name);
  return contents;
}

std::uint64_t seedOf(int sender, int receiver, std::size_t size) {
  return (static_cast<std::uint64_t>(sender) << 48) ^ (static_cast<std::uint64_t>(receiver) << 32) ^
         size;
}

std::string fileName(int sender, int receiver, std::size_t size) {
  return "s" + std::to_string(sender) + "-to" + std::to_string(receiver) + "-n" +
         std::to_string(size);
}

TEST_F(PoolTest, WorkerCountAndIndexComeFromThePoolAndOutliveTheSession) {
  EXPECT_EQ(number("getNumWorkers"), 1);
  EXPECT_EQ(number("getWorkerIndex"), 1);
  ASSERT_EQ(initialize(output()), "");
  EXPECT_EQ(number("getNumWorkers"), size());
  EXPECT_EQ(number("getWorkerIndex"), rank() + 1);
  EXPECT_EQ(finalize(), "");
  EXPECT_EQ(close(), "");
  EXPECT_EQ(number("getNumWorkers"), size());
  EXPECT_EQ(number("getWorkerIndex"), rank() + 1);
}

TEST_F(PoolTest, FilesOfEverySizeArriveByteForByteOneAddPerSize) {
  const std::size_t sizes[] = {0, 1, kSlotSize - 1, kSlotSize, kSlotSize + 1, 3'000'007};
  ASSERT_EQ(initialize(output()), "");
  for (std::size_t size : sizes) {
    std::vector<std::string> paths;
    for (int receiver = 0; receiver < this->size(); ++receiver) {
      const auto file = inputs() / fileName(rank(), receiver, size);
      writeFile(file, patternBytes(size, seedOf(rank(), receiver, size)));
      paths.push_back(file.string());
    }
    ASSERT_EQ(add(paths), "");
  }
  EXPECT_EQ(finalize(), "");
  FolderContents expected;
  for (int sender = 0; sender < size(); ++sender) {
    for (std::size_t size : sizes) {
      expected[fileName(sender, rank(), size)] = patternBytes(size, seedOf(sender, rank(), size));
    }
  }
  const FolderContents received = contentsOf(output());
  EXPECT_EQ(received.size(), expected.size());
  for (const auto& [name, content] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(received.count(name), 1u);
    EXPECT_TRUE(received.at(name) == content)
        << "content differs, " << received.at(name).size() << " bytes of " << content.size();
  }
}

TEST_F(PoolTest, AddOnOneRankOnlyIsCarriedByTheIdleRoundsOfTheOthers) {
  ASSERT_EQ(initialize(output()), "");
  if (rank() == 0) {
    // A list one shorter than the pool: the last rank gets nothing.
    std::vector<std::string> paths;
    for (int receiver = 0; receiver < lastRank(); ++receiver) {
      const auto file = inputs() / fileName(0, receiver, 120000);
      writeFile(file, patternBytes(120000, seedOf(0, receiver, 120000)));
      paths.push_back(file.string());
    }
    ASSERT_EQ(add(paths), "");
  }
  EXPECT_EQ(finalize(), "");
  FolderContents expected;
  if (rank() != lastRank()) {
    expected[fileName(0, rank(), 120000)] = patternBytes(120000, seedOf(0, rank(), 120000));
  }
  EXPECT_TRUE(contentsOf(output()) == expected);
}

TEST_F(PoolTest, MissingInputFileFailsItsSenderAndCancelsEveryOtherRank) {
  ASSERT_EQ(initialize(output()), "");
  if (rank() == 0) {
    std::vector<std::string> paths(size());
    paths[lastRank()] = (inputs() / "missing.bin").string();
    ASSERT_EQ(add(paths), "");
  }
  const std::string expected = rank() == 0 ? kCannotRead : kCancelled;
  EXPECT_EQ(finalize(), expected);
  EXPECT_EQ(finalize(), expected);  // the error stays stored
  EXPECT_EQ(close(), "");
  EXPECT_EQ(finalize(), "");
  // The name arrived in the round before the read failed, but no file ever came whole.
  EXPECT_TRUE(contentsOf(output()).empty());
}

TEST_F(PoolTest, FailedShuffleLeavesTheFilesOfAnEarlierOneAsTheyWere) {
  // A first shuffle fills every folder; a second one of the same names fails on rank 0 only.
  const auto sendAll = [&](const std::string& content, bool missingOnRankZero) {
    std::vector<std::string> paths;
    for (int receiver = 0; receiver < size(); ++receiver) {
      const auto file = inputs() / fileName(rank(), receiver, 0);
      writeFile(file, content + std::to_string(rank()));
      paths.push_back(file.string());
    }
    if (missingOnRankZero && rank() == 0) paths[lastRank()] = (inputs() / "missing").string();
    EXPECT_EQ(initialize(output()), "");
    EXPECT_EQ(add(paths), "");
    return finalize();
  };
  ASSERT_EQ(sendAll(std::string(120000, 'a'), false), "");
  EXPECT_EQ(sendAll(std::string(120000, 'b'), true), rank() == 0 ? kCannotRead : kCancelled);
  EXPECT_EQ(close(), "");
  FolderContents expected;
  for (int sender = 0; sender < size(); ++sender) {
    expected[fileName(sender, rank(), 0)] = std::string(120000, 'a') + std::to_string(sender);
  }
  EXPECT_TRUE(contentsOf(output()) == expected);
}

TEST_F(PoolTest, DeviceOrFifoInAListFailsItsSenderAtOnce) {
  ASSERT_EQ(initialize(output()), "");
  if (rank() == lastRank()) {
    ASSERT_EQ(mkfifo((inputs() / "fifo").c_str(), 0600), 0);
    std::vector<std::string> paths(size());
    paths[0] = "/dev/zero";                                   // would fill the receiver's disk
    if (size() > 1) paths[1] = (inputs() / "fifo").string();  // would never open
    ASSERT_EQ(add(paths), "");
  }
  EXPECT_EQ(finalize(), rank() == lastRank() ? kCannotRead : kCancelled);
  EXPECT_TRUE(entriesOf(output()).empty());
}

TEST_F(PoolTest, FolderThatCannotBeCreatedFailsItsReceiver) {
  writeFile(shared() / ("plain-file-" + std::to_string(rank())), "x");
  ASSERT_EQ(initialize(shared() / ("plain-file-" + std::to_string(rank())) / "out"), "");
  if (rank() == lastRank()) {
    writeFile(inputs() / "data", patternBytes(1000, 1));
    std::vector<std::string> paths(size());
    paths[0] = (inputs() / "data").string();
    ASSERT_EQ(add(paths), "");
  }
  EXPECT_EQ(finalize(), rank() == 0 ? kCannotWrite : kCancelled);
}

TEST_F(PoolTest, SecondFileOfTheSameNameAtOneReceiverIsRefused) {
  ASSERT_EQ(initialize(output()), "");
  if (rank() == lastRank()) {
    for (const char* folder : {"first", "second"}) {
      std::filesystem::create_directories(inputs() / folder);
      writeFile(inputs() / folder / "same.bin", folder);
      std::vector<std::string> paths(size());
      paths[0] = (inputs() / folder / "same.bin").string();
      ASSERT_EQ(add(paths), "");
    }
  }
  EXPECT_EQ(finalize(), rank() == 0 ? kCannotWrite : kCancelled);
  if (rank() == 0) {
    EXPECT_EQ(contentsOf(output()), (FolderContents{{"same.bin", "first"}}));
  }
}

// Sends raw name bytes to rank 0, as a peer that does not follow the protocol would.
class RawNameSource : public ISource {
 public:
  explicit RawNameSource(std::string bytes) : bytes_(std::move(bytes)) {}
  bool read(TransferBuffer& buffer) override {
    buffer.clearCounts();
    if (!sent_) {
      std::copy(bytes_.begin(), bytes_.end(), buffer.slot(0));
      buffer.setCount(0, static_cast<int>(bytes_.size()));
    }
    done_ = sent_;
    sent_ = true;
    return done_;
  }
  bool isDone() const override { return done_; }

 private:
  std::string bytes_;
  bool sent_ = false;
  bool done_ = false;
};

TEST_F(PoolTest, NameFromAPeerThatLeavesTheFolderIsRefused) {
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty after decoding", "x"},         {"dot", std::string(".\0", 2)},
      {"dot dot", std::string(".\0.\0", 4)}, {"separator", std::string(".\0.\0/\0e\0s\0c\0", 12)},
      {"NUL", std::string("a\0\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AsyncTransferManager session;
    session.start(std::make_shared<FolderDestination>(hostPath(output())));
    if (rank() == lastRank()) session.add(std::make_shared<RawNameSource>(c.bytes));
    EXPECT_EQ(identifierOf([&] { session.finalize(); }), rank() == 0 ? kCannotWrite : kCancelled);
    session.close();
    EXPECT_TRUE(entriesOf(output()).empty());
    EXPECT_TRUE(entriesOf(shared()).size() == static_cast<std::size_t>(2 * size()));
    barrier();
  }
}

// A receiver whose first delivery takes seconds, as thousands of file creations on a slow file
// system do, reporting its progress as the folder destination does between files.
class SlowDestination : public IDestination {
 public:
  SlowDestination(std::shared_ptr<IDestination> inner, std::chrono::milliseconds total)
      : inner_(std::move(inner)), total_(total) {}
  void write(const TransferBuffer& buffer) override {
    if (!slowed_) {
      slowed_ = true;
      constexpr auto kStep = std::chrono::milliseconds(50);
      for (auto spent = kStep; spent <= total_; spent += kStep) {
        std::this_thread::sleep_for(kStep);
        ProgressBeacon::tick();
      }
    }
    inner_->write(buffer);
  }
  void finishSource(std::uint32_t rank) override { inner_->finishSource(rank); }

 private:
  std::shared_ptr<IDestination> inner_;
  std::chrono::milliseconds total_;
  bool slowed_ = false;
};

TEST_F(PoolTest, RoundSlowerThanThePeerWaitThatAdvancesCompletes) {
  // The wait allows one second of stillness; the last rank's round takes three, moving.
  setenv("QUARIX_RANKSWAP_PEER_WAIT", "1", 1);
  std::shared_ptr<IDestination> destination =
      std::make_shared<FolderDestination>(hostPath(output()));
  if (rank() == lastRank()) {
    destination = std::make_shared<SlowDestination>(destination, std::chrono::milliseconds(3000));
  }
  AsyncTransferManager session;
  session.start(destination);
  auto source = std::make_shared<MultiFileSource>(size());
  for (int receiver = 0; receiver < size(); ++receiver) {
    const auto file = inputs() / fileName(rank(), receiver, 1000);
    writeFile(file, patternBytes(1000, seedOf(rank(), receiver, 1000)));
    source->setPath(receiver, hostPath(file));
  }
  session.add(source);
  EXPECT_EQ(identifierOf([&] { session.finalize(); }), "");
  session.close();
  unsetenv("QUARIX_RANKSWAP_PEER_WAIT");
  for (int sender = 0; sender < size(); ++sender) {
    SCOPED_TRACE(sender);
    EXPECT_TRUE(readFile(output() / fileName(sender, rank(), 1000)) ==
                patternBytes(1000, seedOf(sender, rank(), 1000)));
  }
}

TEST_F(PoolTest, CloseDuringAnotherRanksTransferCancelsIt) {
  if (size() < 2) GTEST_SKIP() << "needs two ranks";
  ASSERT_EQ(initialize(output()), "");
  if (rank() == 0) {
    writeFile(inputs() / "large", patternBytes(8'000'000, 2));
    std::vector<std::string> paths(size());
    paths[1] = (inputs() / "large").string();
    ASSERT_EQ(add(paths), "");
  }
  if (rank() == 1) {
    // The transfer has begun once its file exists here; then stop without finalizing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(output() / "large") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(close(), "");
  } else {
    EXPECT_EQ(finalize(), kCancelled);
  }
}

TEST_F(PoolTest, CtrlCOnOneRankCancelsTheShuffleEverywhereAndLeavesNoPartialFile) {
  ASSERT_EQ(initialize(output()), "");
  if (rank() != 0) {
    writeFile(inputs() / "big", patternBytes(4'000'000, rank()));
    std::vector<std::string> paths(size());
    paths[0] = (inputs() / "big").string();
    ASSERT_EQ(add(paths), "");
  }
  if (rank() == 0) quarix::setInterruptPending(true);  // what Ctrl-C in qx does
  EXPECT_EQ(finalize(), kCancelled);
  quarix::setInterruptPending(false);
  EXPECT_EQ(close(), "");
  EXPECT_TRUE(entriesOf(output()).empty());
}

TEST_F(PoolTest, CloseOnEveryRankAtOnceReportsNothingAndTheNextSessionWorks) {
  ASSERT_EQ(initialize(output()), "");
  writeFile(inputs() / "big", patternBytes(2'000'000, rank()));
  std::vector<std::string> paths(size());
  paths[(rank() + 1) % size()] = (inputs() / "big").string();
  ASSERT_EQ(add(paths), "");
  EXPECT_EQ(close(), "");
  barrier();
  for (const auto& name : entriesOf(output())) std::filesystem::remove(output() / name);

  ASSERT_EQ(initialize(output()), "");
  ASSERT_EQ(add(paths), "");
  EXPECT_EQ(finalize(), "");
  const int sender = (rank() + size() - 1) % size();
  EXPECT_TRUE(readFile(output() / "big") == patternBytes(2'000'000, sender));
}

// The rounds themselves, on the transfer manager without a session thread.
class RoundsTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    manager_.emplace(std::make_shared<FolderDestination>(hostPath(output())));
  }
  void TearDown() override {
    manager_.reset();
    PoolTest::TearDown();
  }
  std::optional<AllToAllTransferManager> manager_;
};

TEST_F(RoundsTest, IdleRanksRunAsManyRoundsAsTheSenderAndOneFinalizeRoundEndsAll) {
  const std::size_t sizes[] = {0, kSlotSize, 2 * kSlotSize + 20000};
  std::vector<std::string> names;
  for (std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    const std::size_t senderRounds = 2 + bytes / kSlotSize;
    std::size_t rounds = 0;
    if (rank() == 0) {
      const auto file = inputs() / ("f" + std::to_string(bytes));
      names.push_back(file.filename().string());
      writeFile(file, patternBytes(bytes, 3));
      MultiFileSource source(1);
      source.setPath(0, hostPath(file));
      for (bool more = true; more; ++rounds) more = manager_->exchangeRound(&source, false);
      EXPECT_FALSE(manager_->exchangeRound(nullptr, false));  // nobody sends any more
    } else {
      while (manager_->exchangeRound(nullptr, false)) ++rounds;
    }
    EXPECT_EQ(rounds, senderRounds);
    EXPECT_FALSE(manager_->exchangeRound(nullptr, true));  // every rank finalizes in this round
  }
  if (rank() == 0) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(entriesOf(output()), names);
  }
}

TEST_F(RoundsTest, CancelStopsTheRanksThatAreFinalizing) {
  if (size() < 2) GTEST_SKIP() << "needs two ranks";
  if (rank() == 0) {
    manager_->cancel();
  } else {
    EXPECT_THROW(manager_->transfer(nullptr, true), AllToAllTransferManager::CancellationException);
  }
}

}  // namespace
}  // namespace mapreduce::rankswap::testing
