// What a model call costs odestepper, and how many sets it runs against SciPy. The simulation: 1000
// parameter sets of the compiled damped_oscillator over 2000 steps of ode4 (8 million model calls).
// Baselines in the same run: the same Runge-Kutta arithmetic as a plain C++ loop, and the bare host
// values one model call needs (two parameter duplicates and the two results, created and destroyed)
// inside a host call.
//
//   build/bin/odestepper_bench
//   ModelCallCost: nanoseconds per model call of each, median and minimum of rounds run in turn
//
// VanDerPolSetsAgainstSciPy/sets:N: N sets of Van der Pol (mu = 1, x1(0) from 1 to 2) to t = 20
// with ode45 at RelTol 1e-6, AbsTol 1e-8, the model called once per set ("odestepper") and once
// for all sets (option Vectorized, "odestepper_vectorized"), against one solve_ivp (RK45, same
// tolerances, same output times) of the stacked, vectorised system in a SciPy process started
// once, the three run in turn after warm-up rounds: median and minimum milliseconds of each, and
// evaluations per set (SciPy's nfev is per set by construction). The machine's load average is
// reported beside them.
//
//   env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE build/bin/odestepper_bench
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "odestepper/option_fields.h"
#include "quarix/bench/interleaved.h"
#include "quarix/bench/peer_process.h"
#include "quarix/host.h"

namespace {

constexpr int kSets = 1000;
constexpr int kSteps = 2000;
constexpr double kEnd = 20.0;
constexpr double kStep = kEnd / kSteps;
constexpr int kCallsPerStep = 4;
constexpr double kModelCalls = double(kSets) * kSteps * kCallsPerStep;

double stiffnessOf(int s) { return 1.0 + s % 10; }
double dampingOf(int s) { return 0.1 + 0.01 * (s % 50); }

// Every field of odestepper's option table: the solver, a FixedStep of fixedStep (0: automatic),
// the other steps automatic, the tolerances, zero-order hold.
quarix::Value simulationOptions(const char* solver, double fixedStep, double relTol,
                                double absTol) {
  using odestepper::OptionKind;
  quarix::Value options(vqCreateStructMatrix(1, 1, 0, nullptr));
  for (const odestepper::OptionField& field : odestepper::kOptionFields) {
    vqArray* value = nullptr;
    switch (field.kind) {
      case OptionKind::kSolverName:
        value = vqCreateString(solver);
        break;
      case OptionKind::kNumberOrAutomatic:
        value = field.option == odestepper::Option::kFixedStep && fixedStep > 0
                    ? vqCreateDoubleScalar(fixedStep)
                    : vqCreateString("auto");
        break;
      case OptionKind::kTolerance:
        value = vqCreateDoubleScalar(field.option == odestepper::Option::kRelTol ? relTol : absTol);
        break;
      case OptionKind::kInterSample:
        value = vqCreateString("zoh");
        break;
      case OptionKind::kSwitch:
        value = vqCreateLogicalScalar(false);
        break;
    }
    vqSetField(options.get(), std::size_t{0}, field.name, value);
  }
  return options;
}

// 21 output rows over [0, 20] with a unit force.
quarix::Value simulationData() {
  const size_t m = 21;
  quarix::Value data(vqCreateDoubleMatrix(m, 2, vqREAL));
  for (size_t k = 0; k < m; ++k) {
    vqGetPr(data.get())[k] = static_cast<double>(k);
    vqGetPr(data.get())[m + k] = 1.0;
  }
  return data;
}

quarix::Value parameterCell() {
  quarix::Value cell(vqCreateCellMatrix(2, kSets));
  for (int s = 0; s < kSets; ++s) {
    vqSetCell(cell.get(), 2 * s, vqCreateDoubleScalar(stiffnessOf(s)));
    vqSetCell(cell.get(), 2 * s + 1, vqCreateDoubleScalar(dampingOf(s)));
  }
  return cell;
}

// The machine's load while the bench ran, beside its figures.
void reportLoad(benchmark::State& state) {
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}

// The ode4 simulation through odestepper.
double simulationSeconds(quarix::Host& host, const std::vector<quarix::Value>& inputs,
                         bool& failed) {
  quarix::CallResult result;
  const double seconds =
      quarix::bench::secondsOf([&] { result = host.call("odestepper", inputs, 3); });
  failed = failed || !result.ok();
  return seconds;
}

// The same ode4 arithmetic on plain doubles.
double plainLoopSeconds() {
  std::vector<double> x(2 * kSets);
  return quarix::bench::secondsOf([&] {
    for (int s = 0; s < kSets; ++s) {
      const double k = stiffnessOf(s), c = dampingOf(s);
      double* xs = &x[2 * s];
      const auto f = [&](double p, double v, double& dp, double& dv) {
        dp = v;
        dv = -k * p - c * v + 1.0;
      };
      for (int i = 0; i < kSteps; ++i) {
        double k1p, k1v, k2p, k2v, k3p, k3v, k4p, k4v;
        f(xs[0], xs[1], k1p, k1v);
        f(xs[0] + kStep / 2 * k1p, xs[1] + kStep / 2 * k1v, k2p, k2v);
        f(xs[0] + kStep / 2 * k2p, xs[1] + kStep / 2 * k2v, k3p, k3v);
        f(xs[0] + kStep * k3p, xs[1] + kStep * k3v, k4p, k4v);
        xs[0] += kStep / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
        xs[1] += kStep / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
      }
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  });
}

// One model call's host values, kProtocolCalls times inside a host call as in a simulation: the
// two parameter duplicates and the two results, created and destroyed.
constexpr double kProtocolCalls = 1e6;

double bareProtocolSeconds(quarix::Host& host, const std::vector<quarix::Value>& parameters) {
  return quarix::bench::secondsOf(
      [&] { benchmark::DoNotOptimize(host.call("protocol", parameters, 1)); });
}

void registerBareProtocol(quarix::Host& host) {
  host.registerFunction("protocol", [](int, vqArray* plhs[], int, const vqArray*[]) {
    for (double i = 0; i < kProtocolCalls; ++i) {
      vqArray* dx = vqCreateDoubleMatrix(2, 1, vqREAL);
      vqArray* y = vqCreateDoubleMatrix(1, 1, vqREAL);
      benchmark::DoNotOptimize(dx);
      benchmark::DoNotOptimize(y);
      vqDestroyArray(dx);
      vqDestroyArray(y);
    }
    plhs[0] = vqCreateDoubleScalar(0);
  });
}

void BM_ModelCallCost(benchmark::State& state) {
  quarix::Host host;
  registerBareProtocol(host);
  std::vector<quarix::Value> inputs;
  inputs.emplace_back(vqCreateString("damped_oscillator"));
  inputs.emplace_back(vqCreateDoubleMatrix(2, 1, vqREAL));
  inputs.push_back(simulationOptions("ode4", kStep, 1e-3, 1e-6));
  inputs.push_back(simulationData());
  inputs.push_back(parameterCell());
  inputs.emplace_back(vqCreateCellMatrix(0, 0));
  std::vector<quarix::Value> parameters;
  parameters.push_back(parameterCell());
  bool failed = false;
  quarix::bench::Interleaved runs(/*warmups=*/1, /*rounds=*/5);
  runs.add("simulation", [&] { return simulationSeconds(host, inputs, failed); });
  runs.add("plain_loop", plainLoopSeconds);
  runs.add("bare_protocol", [&] { return bareProtocolSeconds(host, parameters); });
  for (auto _ : state) runs.run();
  if (failed) {
    state.SkipWithError("odestepper failed");
    return;
  }
  const std::pair<const char*, double> contenders[] = {
      {"simulation", kModelCalls}, {"plain_loop", kModelCalls}, {"bare_protocol", kProtocolCalls}};
  for (const auto& [name, calls] : contenders) {
    state.counters[std::string(name) + "_median_ns_per_call"] = 1e9 * runs.median(name) / calls;
    state.counters[std::string(name) + "_min_ns_per_call"] = 1e9 * runs.minimum(name) / calls;
  }
  reportLoad(state);
}
BENCHMARK(BM_ModelCallCost)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<quarix::Value> vanDerPolInputs(int sets, bool vectorized) {
  std::vector<quarix::Value> inputs;
  inputs.emplace_back(vqCreateString("vanderpol_model"));
  quarix::Value x0(vqCreateDoubleMatrix(2, sets, vqREAL));
  quarix::Value mu(vqCreateCellMatrix(1, sets));
  for (int s = 0; s < sets; ++s) {
    vqGetPr(x0.get())[2 * s] = 1.0 + static_cast<double>(s) / sets;
    vqSetCell(mu.get(), s, vqCreateDoubleScalar(1.0));
  }
  quarix::Value times(vqCreateDoubleMatrix(21, 1, vqREAL));
  for (int k = 0; k < 21; ++k) vqGetPr(times.get())[k] = k;
  inputs.push_back(std::move(x0));
  inputs.push_back(simulationOptions("ode45", 0, 1e-6, 1e-8));
  vqSetField(inputs.back().get(), std::size_t{0},
             odestepper::optionField(odestepper::Option::kVectorized).name,
             vqCreateLogicalScalar(vectorized));
  inputs.push_back(std::move(times));
  inputs.push_back(std::move(mu));
  inputs.emplace_back(vqCreateCellMatrix(0, 0));
  return inputs;
}

void BM_VanDerPolSetsAgainstSciPy(benchmark::State& state) {
  const int sets = static_cast<int>(state.range(0));
  quarix::Host host;
  // Held open so that the model's call counter outlives odestepper's unloading of it.
  void* model = dlopen(VANDERPOL_MODEL_FILE, RTLD_NOW);
  auto* calls =
      model != nullptr ? static_cast<long long*>(dlsym(model, "vanderpolModelCalls")) : nullptr;
  if (calls == nullptr) {
    state.SkipWithError("the Van der Pol model is not built");
    return;
  }
  quarix::bench::PeerProcess scipy(
      {"/usr/bin/python3", SCIPY_VANDERPOL_SCRIPT, std::to_string(sets), "RK45", "1e-6", "1e-8"});
  const std::vector<quarix::Value> perSetInputs = vanDerPolInputs(sets, false);
  const std::vector<quarix::Value> allSetsInputs = vanDerPolInputs(sets, true);
  double evaluationsPerSet = 0, vectorizedCalls = 0, peerEvaluations = 0;
  bool failed = false;
  const auto simulation = [&](const std::vector<quarix::Value>& inputs, double& modelCalls) {
    const long long before = *calls;
    quarix::CallResult result;
    const double seconds =
        quarix::bench::secondsOf([&] { result = host.call("odestepper", inputs, 3); });
    failed = failed || !result.ok();
    modelCalls = static_cast<double>(*calls - before);
    return seconds;
  };
  quarix::bench::Interleaved runs(/*warmups=*/2, /*rounds=*/9);
  runs.add("odestepper", [&] {
    const double seconds = simulation(perSetInputs, evaluationsPerSet);
    evaluationsPerSet /= sets;
    return seconds;
  });
  runs.add("odestepper_vectorized", [&] { return simulation(allSetsInputs, vectorizedCalls); });
  runs.add("scipy", [&] {
    std::string reply;
    double seconds = 0;
    if (!scipy.ask("run", reply) ||
        std::sscanf(reply.c_str(), "%lf %lf", &seconds, &peerEvaluations) != 2) {
      failed = true;
    }
    return seconds;
  });
  for (auto _ : state) runs.run();
  dlclose(model);
  if (failed) {
    state.SkipWithError("odestepper failed, or SciPy did not run (scripts/setup --bench)");
    return;
  }
  runs.report(state, "scipy");
  state.counters["evaluations_per_set"] = evaluationsPerSet;
  state.counters["vectorized_model_calls"] = vectorizedCalls;
  state.counters["scipy_evaluations_per_set"] = peerEvaluations;
  reportLoad(state);
}
BENCHMARK(BM_VanDerPolSetsAgainstSciPy)
    ->ArgName("sets")
    ->Arg(1000)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
