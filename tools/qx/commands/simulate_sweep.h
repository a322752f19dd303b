// qx simulate on the ranks of an MPI pool (mpirun -np N qx simulate ...): the parameter sets are
// split into contiguous blocks, one per rank, each rank solves its block, and rank 0 gathers every
// set's columns in the order of a one-rank run. Fixed-step solvers give the same values as one
// rank; an adaptive solver's step sequence is shared by the sets of one block only.
//
//   SweepOutcome outcome = simulateOnRanks(context, request, "data.csv", "out.csv", comm);
//   if (outcome.result) write(*outcome.result, outcome.data);  // rank 0 only
//   return outcome.exitStatus;
//
// A rank that fails or is interrupted stops the others (they poll for its word while they
// solve); then no rank has a result: rank 0 throws the failing rank's error (or the interrupt)
// and the other ranks return the exit status quietly, so that one line says what happened.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <optional>
#include <string>

#include "simulate.h"

namespace qx {

// Sets first ... first + count - 1 (0-based) of a sweep.
struct SetBlock {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Rank r's block of sets spread over ranks: contiguous, in rank order, sizes differing by at most
// one (the first sets % ranks ranks take one more).
SetBlock blockOfRank(std::size_t sets, int rank, int ranks);

// The number of parameter sets odestepper sees in these inputs: the parameter cell's columns,
// else the initial states' columns, else 1.
std::size_t setCountOf(const SimulationInputs& inputs);

// The inputs of one block of sets: its columns of the parameters, of initial states with one
// column per set, and of an AbsTol with one value per stacked state. Throws Quarix:qx:outOfMemory.
SimulationInputs inputsOfBlock(const SimulationInputs& inputs, SetBlock block);

struct SweepOutcome {
  std::optional<SimulationResult> result;  // on rank 0 after a sweep in which every rank succeeded
  CsvTable data;                           // the data as read, on rank 0 with a result
  int exitStatus = 0;
};

// request.data is read here from dataFile, on every rank; rank 0 checks that the folder of
// outputFile (empty: standard output) can take it before anything runs. comm is the pool's (not
// MPI_COMM_NULL). Collective: every rank of comm calls it with the same request.
SweepOutcome simulateOnRanks(Context& context, const SimulationRequest& request,
                             const std::string& dataFile, const std::string& outputFile,
                             MPI_Comm comm);

}  // namespace qx
