#include "simulate_sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include "exit_status.h"
#include "odestepper/option_fields.h"
#include "quarix/extension.h"
#include "qx_errors.h"
#include "replacing_file.h"

namespace qx {
namespace {

constexpr int kStopTag = 9301;   // one int: a rank failed or was interrupted
constexpr int kErrorTag = 9302;  // the failing rank's identifier and text, to rank 0

quarix::Value requireCreated(vqArray* value) {
  if (value == nullptr) throw host_errors::qx::outOfMemory();
  return quarix::Value(value);
}

// Columns first ... first + count - 1 of a double or cell array.
quarix::Value columnsOf(const vqArray* value, SetBlock block) {
  const std::size_t m = vqGetM(value);
  if (vqIsCell(value)) {
    quarix::Value cell = requireCreated(vqCreateCellMatrix(m, block.count));
    for (std::size_t i = 0; i < m * block.count; ++i) {
      const vqArray* element = vqGetCell(value, block.first * m + i);
      if (element == nullptr) continue;
      vqSetCell(cell.get(), static_cast<int>(i),
                requireCreated(vqDuplicateArray(element)).release());
    }
    return cell;
  }
  quarix::Value columns = requireCreated(vqCreateDoubleMatrix(m, block.count, vqREAL));
  std::memcpy(vqGetPr(columns.get()), vqGetPr(value) + block.first * m,
              m * block.count * sizeof(double));
  return columns;
}

// An AbsTol with one value per stacked state keeps those of the block's states.
void keepBlockTolerances(vqArray* options, std::size_t nx, std::size_t sets, SetBlock block) {
  const char* name = odestepper::optionField(odestepper::Option::kAbsTol).name;
  const vqArray* absTol = vqGetField(options, std::size_t{0}, name);
  if (absTol == nullptr || vqGetClassID(absTol) != vqDOUBLE_CLASS || nx * sets <= 1 ||
      vqGetNumberOfElements(absTol) != nx * sets) {
    return;
  }
  quarix::Value kept = requireCreated(vqCreateDoubleMatrix(nx * block.count, 1, vqREAL));
  std::memcpy(vqGetPr(kept.get()), vqGetPr(absTol) + block.first * nx,
              nx * block.count * sizeof(double));
  vqSetField(options, std::size_t{0}, name, kept.release());
}

// Sets the host's interrupt flag when another rank says it failed or was interrupted, so that
// this rank's simulation stops at its next check. Polls from a thread of its own while the
// calling thread solves (which makes no MPI calls meanwhile); stop() before MPI is used again.
class PeerStopListener {
 public:
  explicit PeerStopListener(MPI_Comm comm) : comm_(comm), thread_([this] { listen(); }) {}
  ~PeerStopListener() { stop(); }
  PeerStopListener(const PeerStopListener&) = delete;
  PeerStopListener& operator=(const PeerStopListener&) = delete;

  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int received() const { return received_; }
  bool stoppedByPeer() const { return received_ > 0; }

 private:
  void listen() {
    while (!done_) {
      int arrived = 0;
      MPI_Status status;
      MPI_Iprobe(MPI_ANY_SOURCE, kStopTag, comm_, &arrived, &status);
      if (!arrived) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      int word = 0;
      MPI_Recv(&word, 1, MPI_INT, status.MPI_SOURCE, kStopTag, comm_, MPI_STATUS_IGNORE);
      ++received_;
      quarix::setInterruptPending(true);
    }
  }

  MPI_Comm comm_;
  std::atomic<bool> done_{false};
  int received_ = 0;  // read after stop()
  std::thread thread_;
};

// mpirun passes Ctrl-C on to its ranks as SIGTERM (then SIGKILL a few seconds later): while a
// rank solves, SIGTERM is its Ctrl-C, so that it stops, tells the others and reports.
extern "C" void onTerminate(int) { quarix::setInterruptPending(true); }

class TerminateIsInterrupt {
 public:
  TerminateIsInterrupt() : previous_(std::signal(SIGTERM, onTerminate)) {}
  ~TerminateIsInterrupt() { std::signal(SIGTERM, previous_); }
  TerminateIsInterrupt(const TerminateIsInterrupt&) = delete;
  TerminateIsInterrupt& operator=(const TerminateIsInterrupt&) = delete;

 private:
  void (*previous_)(int);
};

// What one rank's part of the sweep came to.
struct RankOutcome {
  std::optional<SimulationResult> result;
  std::optional<quarix::HostError> error;
  bool interrupted = false;    // by this rank's own Ctrl-C
  bool stoppedByPeer = false;  // by another rank's word
  int receivedStops = 0;
  std::size_t sets = 0;        // of the whole sweep
  std::size_t nx = 0, ny = 0;  // of a result with sets
  CsvTable data;
  std::optional<SimulationResult> whole;  // rank 0: the arrays the gathers fill
};

void sendText(const std::string& text, MPI_Comm comm) {
  const int length = static_cast<int>(text.size());
  MPI_Send(&length, 1, MPI_INT, 0, kErrorTag, comm);
  MPI_Send(text.data(), length, MPI_CHAR, 0, kErrorTag, comm);
}

std::string receiveText(int from, MPI_Comm comm) {
  int length = 0;
  MPI_Recv(&length, 1, MPI_INT, from, kErrorTag, comm, MPI_STATUS_IGNORE);
  std::string text(static_cast<std::size_t>(length), '\0');
  MPI_Recv(text.data(), length, MPI_CHAR, from, kErrorTag, comm, MPI_STATUS_IGNORE);
  return text;
}

RankOutcome solveBlock(Context& context, const SimulationRequest& request,
                       const std::string& dataFile, const std::string& outputFile, int rank,
                       int ranks, MPI_Comm comm) {
  RankOutcome outcome;
  const TerminateIsInterrupt terminate;
  PeerStopListener listener(comm);
  try {
    SimulationRequest local = request;
    local.data = readCsv(dataFile);
    SimulationInputs all = simulationInputs(local);
    const std::size_t sets = setCountOf(all);
    outcome.sets = sets;
    const SetBlock block = blockOfRank(sets, rank, ranks);
    if (rank == 0 && !outputFile.empty()) requireWritableFolderFor(outputFile);
    if (rank == 0) {
      std::cerr << "simulating " << request.model << " with " << request.solver << " over "
                << local.data.rows.size() << " samples: " << sets << " sets on " << ranks
                << " ranks...\n";
    }
    if (block.count > 0) {
      outcome.result = simulate(context, inputsOfBlock(all, block));
      outcome.nx = vqGetN(outcome.result->states.get()) / block.count;
      outcome.ny = vqGetN(outcome.result->outputs.get()) / block.count;
      if (outcome.result->interrupted) outcome.result.reset();
    }
    // Rank 0 always has sets; its arrays for every set exist before any rank sends, so that
    // running out of memory is a failure like any other.
    if (rank == 0 && outcome.result) {
      const std::size_t m = local.data.rows.size();
      outcome.whole =
          SimulationResult{requireCreated(vqCreateDoubleMatrix(m, outcome.ny * sets, vqREAL)),
                           requireCreated(vqCreateDoubleMatrix(m, outcome.nx * sets, vqREAL)),
                           requireCreated(vqCreateLogicalMatrix(sets, 1)), false};
    }
    outcome.data = std::move(local.data);
  } catch (const quarix::HostError& error) {
    outcome.error = error;
  } catch (const std::exception& error) {
    outcome.error = host_errors::qx::internal(error.what());
  }
  listener.stop();
  outcome.stoppedByPeer = listener.stoppedByPeer();
  outcome.receivedStops = listener.received();
  outcome.interrupted = utIsInterruptPending() && !outcome.stoppedByPeer;
  if (outcome.stoppedByPeer) {
    quarix::setInterruptPending(false);  // stopped for another rank: not this rank's Ctrl-C
    outcome.error.reset();               // whatever the stop made of this rank's work
    outcome.result.reset();
  }
  return outcome;
}

// Rank 0's whole result from every rank's columns, which are contiguous in set order.
SimulationResult gatherResult(RankOutcome& own, std::size_t sets, std::size_t nx, std::size_t ny,
                              int rank, int ranks, MPI_Comm comm) {
  const std::size_t m = own.data.rows.size();
  MPI_Datatype column;
  MPI_Type_contiguous(static_cast<int>(m), MPI_DOUBLE, &column);
  MPI_Type_commit(&column);
  std::vector<int> blockSets(ranks), firstSets(ranks);
  for (int r = 0; r < ranks; ++r) {
    const SetBlock block = blockOfRank(sets, r, ranks);
    blockSets[r] = static_cast<int>(block.count);
    firstSets[r] = static_cast<int>(block.first);
  }
  const auto scaled = [&](const std::vector<int>& counts, std::size_t factor) {
    std::vector<int> result(counts);
    for (int& value : result) value *= static_cast<int>(factor);
    return result;
  };
  SimulationResult whole;
  const bool root = rank == 0;
  if (root) whole = std::move(*own.whole);
  // A rank without sets has no result: it sends nothing but takes part in the gathers.
  const int count = blockSets[rank];
  const SimulationResult* result = count > 0 ? &*own.result : nullptr;
  const auto gatherColumns = [&](const quarix::Value SimulationResult::*part, std::size_t perSet) {
    MPI_Gatherv(result ? vqGetPr((result->*part).get()) : nullptr, count * static_cast<int>(perSet),
                column, root ? vqGetPr((whole.*part).get()) : nullptr,
                scaled(blockSets, perSet).data(), scaled(firstSets, perSet).data(), column, 0,
                comm);
  };
  gatherColumns(&SimulationResult::outputs, ny);
  gatherColumns(&SimulationResult::states, nx);
  std::vector<unsigned char> flags(count);
  for (int s = 0; s < count; ++s) flags[s] = vqGetLogicals(result->failed.get())[s] ? 1 : 0;
  std::vector<unsigned char> allFlags(root ? sets : 0);
  MPI_Gatherv(flags.data(), count, MPI_UNSIGNED_CHAR, allFlags.data(), blockSets.data(),
              firstSets.data(), MPI_UNSIGNED_CHAR, 0, comm);
  MPI_Type_free(&column);
  if (root) {
    for (std::size_t s = 0; s < sets; ++s) vqGetLogicals(whole.failed.get())[s] = allFlags[s] != 0;
  }
  return whole;
}

}  // namespace

SetBlock blockOfRank(std::size_t sets, int rank, int ranks) {
  const std::size_t r = static_cast<std::size_t>(rank), n = static_cast<std::size_t>(ranks);
  const std::size_t base = sets / n, extra = sets % n;
  return {r * base + std::min(r, extra), base + (r < extra ? 1 : 0)};
}

std::size_t setCountOf(const SimulationInputs& inputs) {
  if (!vqIsEmpty(inputs.parameters.get())) return vqGetN(inputs.parameters.get());
  if (!vqIsEmpty(inputs.x0.get())) return vqGetN(inputs.x0.get());
  return 1;
}

SimulationInputs inputsOfBlock(const SimulationInputs& inputs, SetBlock block) {
  const std::size_t sets = setCountOf(inputs);
  SimulationInputs local;
  local.model = inputs.model.clone();
  local.data = inputs.data.clone();
  local.aux = inputs.aux.clone();
  local.options = inputs.options.clone();
  const vqArray* x0 = inputs.x0.get();
  const bool statesPerSet = !vqIsEmpty(x0) && vqGetN(x0) > 1 && vqGetN(x0) == sets;
  local.x0 = statesPerSet ? columnsOf(x0, block) : inputs.x0.clone();
  const vqArray* parameters = inputs.parameters.get();
  local.parameters =
      vqIsEmpty(parameters) ? inputs.parameters.clone() : columnsOf(parameters, block);
  if (!local.model || !local.data || !local.aux || !local.options || !local.x0 ||
      !local.parameters) {
    throw host_errors::qx::outOfMemory();
  }
  if (vqIsStruct(local.options.get())) {
    keepBlockTolerances(local.options.get(), vqIsEmpty(x0) ? 0 : vqGetM(x0), sets, block);
  }
  return local;
}

SweepOutcome simulateOnRanks(Context& context, const SimulationRequest& request,
                             const std::string& dataFile, const std::string& outputFile,
                             MPI_Comm comm) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &ranks);
  RankOutcome own = solveBlock(context, request, dataFile, outputFile, rank, ranks, comm);

  // A rank that failed or was interrupted tells every other rank, which stops at its next check.
  const bool tellsOthers = own.error.has_value() || own.interrupted;
  std::vector<MPI_Request> stops;
  const int word = 1;
  for (int r = 0; r < ranks && tellsOthers; ++r) {
    if (r == rank) continue;
    stops.emplace_back();
    MPI_Isend(&word, 1, MPI_INT, r, kStopTag, comm, &stops.back());
  }
  const bool hasSets = own.result.has_value();
  const int rows = static_cast<int>(own.data.rows.size());
  // Lowest failed rank, (negated) interrupt, and the lowest and (negated) highest output count
  // and data row count: the gathers need the same on every rank.
  int mins[6] = {own.error ? rank : ranks,
                 own.interrupted ? -1 : 0,
                 hasSets ? static_cast<int>(own.ny) : INT_MAX,
                 hasSets ? -static_cast<int>(own.ny) : INT_MAX,
                 rows,
                 -rows};
  MPI_Allreduce(MPI_IN_PLACE, mins, 6, MPI_INT, MPI_MIN, comm);
  int tellers = tellsOthers ? 1 : 0;
  MPI_Allreduce(MPI_IN_PLACE, &tellers, 1, MPI_INT, MPI_SUM, comm);
  for (int left = tellers - (tellsOthers ? 1 : 0) - own.receivedStops; left > 0; --left) {
    int ignored = 0;
    MPI_Recv(&ignored, 1, MPI_INT, MPI_ANY_SOURCE, kStopTag, comm, MPI_STATUS_IGNORE);
  }
  MPI_Waitall(static_cast<int>(stops.size()), stops.data(), MPI_STATUSES_IGNORE);

  const int failedRank = mins[0];
  const std::string where = " (rank " + std::to_string(failedRank + 1) + " of " +
                            std::to_string(ranks) + "; no output written)";
  if (failedRank < ranks) {
    if (rank == failedRank && rank != 0) {
      sendText(own.error->identifier(), comm);
      sendText(own.error->text(), comm);
    }
    if (rank != 0) return {std::nullopt, {}, kExitFailure};
    if (failedRank == 0)
      throw quarix::HostError(own.error->identifier(), own.error->text() + where);
    std::string identifier = receiveText(failedRank, comm);
    std::string text = receiveText(failedRank, comm);
    throw quarix::HostError(std::move(identifier), text + where);
  }
  if (mins[1] < 0) {
    if (rank != 0) return {std::nullopt, {}, kExitInterrupted};
    throw host_errors::qx::interruptedSweep();
  }
  const bool outputsDiffer = mins[2] != INT_MAX && mins[2] != -mins[3];
  if (outputsDiffer || mins[4] != -mins[5]) {
    if (rank != 0) return {std::nullopt, {}, kExitFailure};
    if (outputsDiffer) {
      throw host_errors::qx::sweepMismatch("the model's outputs per set", mins[2], -mins[3]);
    }
    throw host_errors::qx::sweepMismatch("the data rows", mins[4], -mins[5]);
  }
  // Every rank agrees on the sizes: rank 0 always has sets, and tells the others.
  unsigned long sizes[2] = {own.nx, own.ny};
  MPI_Bcast(sizes, 2, MPI_UNSIGNED_LONG, 0, comm);
  SimulationResult whole = gatherResult(own, own.sets, sizes[0], sizes[1], rank, ranks, comm);
  if (rank != 0) return {std::nullopt, {}, kExitSuccess};
  return {std::move(whole), std::move(own.data), kExitSuccess};
}

}  // namespace qx
