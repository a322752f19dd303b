#include "async_transfer_manager.h"

#include <pthread.h>
#include <sched.h>

#include "collective_wait.h"
#include "errors.h"
#include "interruption.h"
#include "open_file_limit.h"

namespace mapreduce::rankswap {
namespace {

// Threads that the workers of a machine start at about the same time tend to be placed on the same
// idle processor, where each round then waits for the other's time slice until the scheduler moves
// one away. A worker thread that starts on its host thread's processor, free to move from there,
// is as far apart from the others as the host threads are.
void startOnProcessor(int processor) {
  cpu_set_t allowed;
  if (processor < 0 || processor >= CPU_SETSIZE ||
      pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) {
    return;
  }
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(processor, &only);
  if (pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0) {
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
  }
}

std::exception_ptr cancelled() {
  return std::make_exception_ptr(frame::MessageException<parallel::mapreduce::RankswapCancelled>(
      parallel::mapreduce::RankswapCancelled()));
}

// Sends the cancel round so that every other worker stops too; error is what to report, unless
// the cancel round itself fails.
std::exception_ptr cancelEveryOther(AllToAllTransferManager& manager, std::exception_ptr error) {
  try {
    manager.cancel();
    return error;
  } catch (...) {
    return std::current_exception();
  }
}

class TransferTask : public AsyncTransferManager::ITask {
 public:
  explicit TransferTask(std::shared_ptr<ISource> source) : source_(std::move(source)) {}
  void run(AllToAllTransferManager& manager) override { manager.transfer(source_.get(), false); }

 private:
  std::shared_ptr<ISource> source_;
};

class FinalizeTask : public AsyncTransferManager::ITask {
 public:
  void run(AllToAllTransferManager& manager) override { manager.transfer(nullptr, true); }
  bool isTerminal() const override { return true; }
};

class CancelTask : public AsyncTransferManager::ITask {
 public:
  void run(AllToAllTransferManager& manager) override { manager.cancel(); }
  bool isTerminal() const override { return true; }
};

}  // namespace

AsyncTransferManager::~AsyncTransferManager() {
  try {
    close();
  } catch (...) {
  }
}

void AsyncTransferManager::start(std::shared_ptr<IDestination> destination) {
  if (initialized_) close();
  initialized_ = true;
  auto manager = std::make_shared<AllToAllTransferManager>(std::move(destination));
  OpenFileLimit::secureFor(manager->context());
  numWorkers_ = manager->getNumWorkers();
  workerIndex_ = manager->getWorkerIndex();
  thread_ = std::thread([this, manager = std::move(manager), processor = sched_getcpu()]() mutable {
    startOnProcessor(processor);
    run(manager);
    if (CollectiveWait::hasGivenUp()) {
      // MPI still holds the buffers of the call it gave up on: they stay; the files go.
      manager->releaseDestination();
      stranded_.push_back(std::move(manager));
    }
    manager.reset();  // the files close before a join returns
  });
}

void AsyncTransferManager::add(std::shared_ptr<ISource> source) {
  queue_.push(std::make_shared<TransferTask>(std::move(source)));
}

void AsyncTransferManager::finalize() {
  if (thread_.joinable()) {
    queue_.push(std::make_shared<FinalizeTask>());
    thread_.join();
  }
  if (error_) std::rethrow_exception(error_);
}

void AsyncTransferManager::close() {
  if (thread_.joinable()) {
    queue_.clear();
    queue_.push(std::make_shared<CancelTask>());
    thread_.join();
  }
  error_ = nullptr;
  queue_.clear();
  initialized_ = false;
}

void AsyncTransferManager::run(const std::shared_ptr<AllToAllTransferManager>& manager) {
  try {
    runTasksAndIdleRounds(*manager);
  } catch (const AllToAllTransferManager::CancellationException&) {
    // Every other worker saw the same cancelled header: no cancel round of our own.
    error_ = cancelled();
  } catch (const frame::MessageException<parallel::mapreduce::RankswapPeerLost>&) {
    error_ = std::current_exception();  // the pool is out of step: no round can be had
  } catch (const Interruption&) {
    error_ = cancelEveryOther(*manager, cancelled());  // the host reports the Ctrl-C itself
  } catch (...) {
    error_ = cancelEveryOther(*manager, std::current_exception());
  }
}

void AsyncTransferManager::runTasksAndIdleRounds(AllToAllTransferManager& manager) {
  bool more = false;
  while (true) {
    throwIfInterrupted();
    std::shared_ptr<ITask> task;
    if (more) {
      queue_.tryPop(task);
    } else {
      queue_.waitPop(task, kIdleWait);
    }
    if (task) {
      task->run(manager);
      if (task->isTerminal()) return;
      continue;
    }
    more = manager.exchangeRound(nullptr, false);
  }
}

}  // namespace mapreduce::rankswap
