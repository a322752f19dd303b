// A parameter sweep spread over MPI ranks: 10,000 Van der Pol sets (mu = 1, x1(0) from 1 to 2)
// with ode45 at RelTol 1e-6 to t = 600, 21 output rows, run as the whole command a user runs,
// mpirun -np N qx simulate ... --out FILE, with N = 1 and N = 8 in turn after a warm-up round,
// each writing a fresh CSV. Reported: median, minimum and maximum milliseconds of each, and the
// 8-rank speed-up over one rank (median over median, minimum over minimum). mpirun's start-up and
// rank 0's CSV are in the figures, as they are in a user's run.
//
//   build/bin/odestepper_sweep_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "quarix/bench/interleaved.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSets = 10000;

// --x0 and --params of the sweep: x1(0) from 1 to 2, x2(0) = 0, mu = 1 for every set.
std::string sweepArguments() {
  std::ostringstream x1, x2, mu;
  for (int s = 0; s < kSets; ++s) {
    const char* comma = s == 0 ? "" : ",";
    x1 << comma << 1.0 + static_cast<double>(s) / kSets;
    x2 << comma << 0;
    mu << comma << 1;
  }
  return "--x0 '[[" + x1.str() + "],[" + x2.str() + "]]' --params '[" + mu.str() + "]'";
}

void BM_SweepOverRanks(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("odestepper_sweep_" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    std::ofstream data(folder / "data.csv");
    data << "t\n";
    for (int k = 0; k <= 20; ++k) data << 30 * k << "\n";
  }
  {
    std::ofstream script(folder / "sweep.sh");
    script << "exec " << MPIRUN << " --oversubscribe --bind-to none -np \"$1\" " << QX_BINARY
           << " simulate vanderpol_model --solver ode45 --options '{\"RelTol\": 1e-6, \"AbsTol\": "
              "1e-8}' "
           << sweepArguments() << " --data " << (folder / "data.csv").string() << " --out \"$2\""
           << " 2>/dev/null\n";
  }
  bool failed = false;
  const auto sweep = [&](int ranks) {
    const fs::path out = folder / ("out" + std::to_string(ranks) + ".csv");
    fs::remove(out);
    const std::string command =
        "sh " + (folder / "sweep.sh").string() + " " + std::to_string(ranks) + " " + out.string();
    int status = 0;
    const double seconds = quarix::bench::secondsOf([&] { status = std::system(command.c_str()); });
    failed = failed || status != 0 || !fs::exists(out);
    return seconds;
  };
  quarix::bench::Interleaved runs(/*warmups=*/1, /*rounds=*/5);
  runs.add("one_rank", [&] { return sweep(1); });
  runs.add("eight_ranks", [&] { return sweep(8); });
  for (auto _ : state) runs.run();
  fs::remove_all(folder);
  if (failed) {
    state.SkipWithError("a sweep failed (mpirun, qx or the Van der Pol model missing?)");
    return;
  }
  runs.report(state, "one_rank");
  state.counters["speedup_median"] = runs.median("one_rank") / runs.median("eight_ranks");
  state.counters["speedup_min"] = runs.minimum("one_rank") / runs.minimum("eight_ranks");
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_SweepOverRanks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
