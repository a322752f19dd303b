// The simulation loops and the inter-sample hold: where rows are recorded, how the inputs are
// held between samples, and what failed sets do, against exact solutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "input_hold.h"
#include "test_support.h"

namespace odestepper {
namespace {

using namespace odestepper::testing;
using quarix::testing::outcome;
using quarix::testing::scalar;
using quarix::testing::text;

class LoopsTest : public ::testing::Test {
 protected:
  void SetUp() override { registerLinearModel(host_, "linear"); }
  quarix::Host host_;
};

TEST(InputHoldTest, HoldsOrInterpolatesBetweenSamples) {
  const Value data = matrixOf({{0, 10}, {1, 20}, {3, 40}});
  const InputHold zoh(data.get(), InterSample::kZeroOrderHold);
  const InputHold foh(data.get(), InterSample::kFirstOrderHold);
  struct Case {
    const char* name;
    const InputHold& hold;
    double t;
    size_t k;
    double expected;
  } cases[] = {
      {"foh at t(k)", foh, 1, 1, 20},
      {"foh halfway", foh, 2, 1, 30},
      {"foh past the last sample", foh, 5, 2, 40},
      {"zoh inside", zoh, 0.5, 0, 10},
      {"zoh at t(k+1), k not yet advanced", zoh, 1, 0, 20},
      {"zoh at the last sample", zoh, 3, 2, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double u = -1;
    c.hold.inputsAt(c.t, c.k, &u);
    EXPECT_DOUBLE_EQ(u, c.expected);
  }
  double u = -1;
  zoh.inputsAt(1, 0, &u, /*lookAhead=*/false);
  EXPECT_DOUBLE_EQ(u, 10);
}

TEST_F(LoopsTest, FixedStepGridRecordsOnlyTheTimesItReaches) {
  // x' = -x; ode4 with h = 0.3 over t = 0, 1, 2 lands on 1.2 but passes 2 without reaching it.
  auto result =
      simulate(host_, "linear", scalar(1), optionsFor("ode4", {{"FixedStep", scalar(0.3)}}),
               timesOf({0, 1, 2}), parameterCell({{-1, 0}}));
  ASSERT_TRUE(result.ok()) << outcome(result);
  const vqArray* x = result.outputs[1].get();
  EXPECT_DOUBLE_EQ(at(x, 0, 0), 1.0);
  EXPECT_NEAR(at(x, 1, 0), std::exp(-1.2), 1e-4);
  EXPECT_EQ(at(x, 2, 0), 0.0);
}

// x1' = r (-x1 + u), x2' = r (x1 - x2), y = x2: two states driven by one input, at rate r.
// Records the largest input the model was given.
void registerStepDriven(quarix::Host& host, double& largestInput) {
  largestInput = -INFINITY;
  registerModel(host, "driven", 1, [&largestInput](const ModelArguments& a, auto& dx, auto& y) {
    const double r = a.parameters[0];
    largestInput = std::max(largestInput, a.u[0]);
    dx[0] = r * (-a.x[0] + a.u[0]);
    dx[1] = r * (a.x[0] - a.x[1]);
    y[0] = a.x[1];
  });
}

// Samples every ts from 0 to 10 ts, with u stepping from 0 to 1 at sample 2.
Value stepData(double ts) {
  std::vector<std::vector<double>> rows;
  for (int k = 0; k <= 10; ++k) rows.push_back({ts * k, k >= 2 ? 1.0 : 0.0});
  return matrixOf(rows);
}

TEST_F(LoopsTest, FixedStepGridTimesAreProductsSoTheInputIndexKeepsUp) {
  double largestInput = 0;
  registerStepDriven(host_, largestInput);
  const auto run = [&](const char* solver, double ts, double h, double rate, const char* hold) {
    return simulate(host_, "driven", matrixOf({{0}, {0}}),
                    optionsFor(solver, {{"FixedStep", scalar(h)}, {"InterSample", text(hold)}}),
                    stepData(ts), parameterCell({{rate}}));
  };
  {
    SCOPED_TRACE("ode1, foh, h = 0.1: Euler's recurrence on t = j h with the interpolated input");
    auto result = run("ode1", 0.5, 0.1, 1, "foh");
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_LE(largestInput, 1.0);
    double x1 = 0, x2 = 0;
    for (int j = 0; j < 50; ++j) {
      const double u = std::clamp((j * 0.1 - 0.5) / 0.5, 0.0, 1.0);
      const double dx1 = -x1 + u, dx2 = x1 - x2;
      x1 += 0.1 * dx1;
      x2 += 0.1 * dx2;
      if ((j + 1) % 5 == 0) {
        SCOPED_TRACE(j + 1);
        EXPECT_NEAR(at(result.outputs[1].get(), (j + 1) / 5, 0), x1, 1e-12);
        EXPECT_NEAR(at(result.outputs[1].get(), (j + 1) / 5, 1), x2, 1e-12);
      }
    }
  }
  {
    // The same run on a grid that binary fractions hold exactly (time stretched by 1.25, rates
    // slowed by as much) takes the same steps with the same inputs.
    SCOPED_TRACE("ode5, zoh, h = Ts / 5, against the exactly representable grid");
    auto result = run("ode5", 0.5, 0.1, 1, "zoh");
    auto exact = run("ode5", 0.625, 0.125, 0.8, "zoh");
    ASSERT_TRUE(result.ok()) << outcome(result);
    ASSERT_TRUE(exact.ok()) << outcome(exact);
    for (size_t k = 0; k <= 10; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(at(result.outputs[1].get(), k, 0), at(exact.outputs[1].get(), k, 0), 1e-12);
      EXPECT_NEAR(at(result.outputs[1].get(), k, 1), at(exact.outputs[1].get(), k, 1), 1e-12);
    }
  }
}

TEST_F(LoopsTest, AGridThatReachesTheLastSampleWithinRoundingRecordsIt) {
  // 200 steps of 0.01: as a running sum the grid ends at 2.0000000000000013.
  auto result =
      simulate(host_, "linear", scalar(1), optionsFor("ode1", {{"FixedStep", scalar(0.01)}}),
               timesOf({0, 1, 2}), parameterCell({{-1, 0}}));
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_NEAR(at(result.outputs[1].get(), 1, 0), std::pow(0.99, 100), 1e-14);
  EXPECT_NEAR(at(result.outputs[1].get(), 2, 0), std::pow(0.99, 200), 1e-14);
  // The outputs belong to the recorded state, not to the start of the last step.
  EXPECT_NEAR(at(result.outputs[0].get(), 2, 0), std::pow(0.99, 200), 1e-14);
}

// y = (x1, t x2 + u): an output that is the state, and one that depends on time and input too.
// Continuous: x1' = -x1 + u, x2' = x1 - x2; discrete: x(k + 1) = (x1 / 2 + u, x1 - x2).
void registerObservedModel(quarix::Host& host) {
  registerModel(host, "observed", 2, [](const ModelArguments& a, auto& dx, auto& y) {
    const bool discrete = a.parameters[0] != 0;
    dx[0] = discrete ? a.x[0] / 2 + a.u[0] : -a.x[0] + a.u[0];
    dx[1] = a.x[0] - a.x[1];
    y[0] = a.x[0];
    y[1] = a.t * a.x[1] + a.u[0];
  });
}

TEST_F(LoopsTest, EveryRowsOutputsAreThoseOfItsOwnTimeStatesAndInputs) {
  registerObservedModel(host_);
  // The input steps between samples; each row's held input is its own sample's.
  const std::vector<std::vector<double>> rows = {{0, 0}, {0.5, 1}, {1, 1},  {1.5, -2},
                                                 {2, 3}, {2.5, 3}, {3, 0.5}};
  const char* solvers[] = {"ode1",
                           "ode2",
                           "ode3",
                           "ode4",
                           "ode5",
                           "ode45",
                           "ode23",
                           "ode113",
                           "ode15s",
                           "ode23s",
                           "ode23t",
                           "ode23tb",
                           "FixedStepDiscrete"};
  for (const char* solver : solvers) {
    for (const char* hold : {"zoh", "foh"}) {
      SCOPED_TRACE(std::string(solver) + " " + hold);
      const bool discrete = std::string(solver) == "FixedStepDiscrete";
      auto result =
          simulate(host_, "observed", matrixOf({{1}, {2}}),
                   optionsFor(solver, {{"FixedStep", scalar(0.1)}, {"InterSample", text(hold)}}),
                   matrixOf(rows), parameterCell({{discrete ? 1.0 : 0.0}}));
      ASSERT_TRUE(result.ok()) << outcome(result);
      const vqArray* y = result.outputs[0].get();
      const vqArray* x = result.outputs[1].get();
      for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(y, k, 0), at(x, k, 0));
        // Fixed-step grid times are within 1e-9 of the sample times.
        EXPECT_NEAR(at(y, k, 1), rows[k][0] * at(x, k, 1) + rows[k][1], 1e-8);
      }
    }
  }
}

// x' = a x + b u per set, y = x1, for parameters (a, b); a set with a = -2 turns NaN past
// t = 0.5. Registered in both forms: "fragile" per set, "fragile_all" for all sets at once,
// which counts its calls and the sets each call covered.
struct AllSetsCalls {
  int calls = 0;
  size_t fewestColumns = SIZE_MAX;
};

double fragileDerivative(double a, double b, double t, double x, double u) {
  return a == -2 && t > 0.5 ? NAN : a * x + b * u;
}

void registerFragileModels(quarix::Host& host, AllSetsCalls& seen) {
  registerModel(host, "fragile", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    const double u = a.u.empty() ? 0.0 : a.u[0];
    for (size_t i = 0; i < a.x.size(); ++i) {
      dx[i] = fragileDerivative(a.parameters[0], a.parameters[1], a.t, a.x[i], u);
    }
    y[0] = a.x[0];
  });
  host.registerFunction("fragile_all", [&seen](int, vqArray* plhs[], int, const vqArray* prhs[]) {
    const double t = vqGetScalar(prhs[0]);
    const size_t nx = vqGetM(prhs[1]), sets = vqGetN(prhs[1]);
    const double u = vqIsEmpty(prhs[2]) ? 0.0 : vqGetScalar(prhs[2]);
    const double* x = vqGetPr(prhs[1]);
    const double* p = vqGetPr(prhs[3]);  // 2 x nsets
    ++seen.calls;
    seen.fewestColumns = std::min(seen.fewestColumns, sets);
    plhs[0] = vqCreateDoubleMatrix(nx, sets, vqREAL);
    plhs[1] = vqCreateDoubleMatrix(1, sets, vqREAL);
    for (size_t s = 0; s < sets; ++s) {
      for (size_t i = 0; i < nx; ++i) {
        vqGetPr(plhs[0])[s * nx + i] =
            fragileDerivative(p[2 * s], p[2 * s + 1], t, x[s * nx + i], u);
      }
      vqGetPr(plhs[1])[s] = x[s * nx];
    }
  });
}

void expectSameValues(const vqArray* actual, const vqArray* expected) {
  ASSERT_EQ(vqGetM(actual), vqGetM(expected));
  ASSERT_EQ(vqGetN(actual), vqGetN(expected));
  const size_t count = vqGetNumberOfElements(expected);
  if (vqIsLogical(expected)) {
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(vqGetLogicals(actual)[i], vqGetLogicals(expected)[i]);
    return;
  }
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(vqGetPr(actual)[i], vqGetPr(expected)[i]) << i;
}

TEST_F(LoopsTest, TheAllSetsFormGivesThePerSetResultsWithOneCallPerEvaluation) {
  AllSetsCalls seen;
  registerFragileModels(host_, seen);
  const Value data = matrixOf({{0, 0}, {0.5, 1}, {1, 1}, {1.5, 0}, {2, 0}});
  struct Case {
    const char* solver;
    const char* perSetModel;
    const char* allSetsModel;
    std::vector<std::vector<double>> sets;
  } cases[] = {
      {"ode4", "fragile", "fragile_all", {{-1, 1}, {-2, 1}, {-3, 0.5}}},
      {"ode45", "fragile", "fragile_all", {{-1, 1}, {-2, 1}, {-3, 0.5}}},
      {"ode15s", "fragile", "fragile_all", {{-1, 1}, {-2, 1}, {-3, 0.5}}},
      {"ode23s", "fragile", "fragile_all", {{-1, 1}, {-2, 1}, {-3, 0.5}}},
      {"FixedStepDiscrete", "fragile", "fragile_all", {{0.5, 1}, {-2, 1}, {0.25, 2}}},
      // The example model answers both forms from one file.
      {"ode45", "damped_oscillator", "damped_oscillator", {{4, 0.5}, {9, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.solver) + " " + c.allSetsModel);
    const auto run = [&](const char* model, bool vectorized) {
      return simulate(
          host_, model, matrixOf({{1}, {0.5}}),
          optionsFor(c.solver, {{"FixedStep", scalar(0.05)},
                                {"Vectorized", Value(vqCreateLogicalScalar(vectorized))}}),
          Value(vqDuplicateArray(data.get())), parameterCell(c.sets));
    };
    seen = {};
    auto perSet = run(c.perSetModel, false);
    ASSERT_TRUE(perSet.ok()) << outcome(perSet);
    EXPECT_EQ(seen.calls, 0);
    auto allSets = run(c.allSetsModel, true);
    ASSERT_TRUE(allSets.ok()) << outcome(allSets);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      expectSameValues(allSets.outputs[i].get(), perSet.outputs[i].get());
    }
    if (std::string(c.allSetsModel) == "fragile_all") {
      EXPECT_GT(seen.calls, 0);
      EXPECT_EQ(seen.fewestColumns, c.sets.size());  // every call covers every set
      EXPECT_TRUE(vqGetLogicals(allSets.outputs[2].get())[1]);
    }
  }
}

TEST_F(LoopsTest, VariableStepRecordsEveryOutputTime) {
  auto result =
      simulate(host_, "linear", scalar(2), optionsFor("ode45", {{"RelTol", scalar(1e-9)}}),
               timesOf({0, 1, 2, 3}), parameterCell({{-0.5, 0}}));
  ASSERT_TRUE(result.ok()) << outcome(result);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(at(result.outputs[1].get(), k, 0), 2 * std::exp(-0.5 * k), 1e-6);
  }
}

TEST_F(LoopsTest, ASingleSampleLeavesContinuousRowsZeroAndRecordsTheDiscreteRow) {
  registerModel(host_, "step", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    dx[0] = a.x[0] + 1;
    y[0] = 10 * a.x[0];
  });
  struct Case {
    const char* solver;
    double state;
    double output;
  } cases[] = {{"ode4", 0, 0}, {"ode45", 0, 0}, {"FixedStepDiscrete", 3, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.solver);
    auto result =
        simulate(host_, "step", scalar(3), optionsFor(c.solver), timesOf({5}), emptyCell());
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(at(result.outputs[1].get(), 0, 0), c.state);
    EXPECT_EQ(at(result.outputs[0].get(), 0, 0), c.output);
  }
}

TEST_F(LoopsTest, DiscreteRowsHoldStatesBeforeAndOutputsOfEachUpdate) {
  // x(k + 1) = x(k) + u(k), y = 10 x + u.
  registerModel(host_, "accumulate", 1, [](const ModelArguments& a, auto& next, auto& y) {
    next[0] = a.x[0] + a.u[0];
    y[0] = 10 * a.x[0] + a.u[0];
  });
  auto result = simulate(host_, "accumulate", scalar(0), optionsFor("FixedStepDiscrete"),
                         matrixOf({{0, 1}, {1, 2}, {2, 3}}), emptyCell());
  ASSERT_TRUE(result.ok()) << outcome(result);
  const double states[] = {0, 1, 3};
  const double outputs[] = {1, 12, 33};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(at(result.outputs[1].get(), k, 0), states[k]);
    EXPECT_EQ(at(result.outputs[0].get(), k, 0), outputs[k]);
  }
}

TEST_F(LoopsTest, ADiscreteSetThatFailsKeepsItsLastStatesAndOutputs) {
  // x(k + 1) = (x1 + 1, 2 x2), y = 10 x1 + x2, until the update at t = 2 gives x2 no number.
  registerModel(host_, "doubling", 1, [](const ModelArguments& a, auto& next, auto& y) {
    next[0] = a.x[0] + 1;
    next[1] = a.t >= 2 ? NAN : 2 * a.x[1];
    y[0] = 10 * a.x[0] + a.x[1];
  });
  auto result = simulate(host_, "doubling", matrixOf({{1}, {1}}), optionsFor("FixedStepDiscrete"),
                         matrixOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), emptyCell());
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_TRUE(vqGetLogicals(result.outputs[2].get())[0]);
  const vqArray* x = result.outputs[1].get();
  const vqArray* y = result.outputs[0].get();
  const double states[][2] = {{1, 1}, {2, 2}, {3, 4}, {3, 4}};
  const double outputs[] = {11, 22, 22, 22};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at(x, k, 0), states[k][0]);
    EXPECT_EQ(at(x, k, 1), states[k][1]);
    EXPECT_EQ(at(y, k, 0), outputs[k]);
  }
}

// x' = -x + u with u stepping from 0 to 1 between samples 1 and 2 (t = 0 ... 4), from x(0) = 1.
double exactStepResponse(double t, bool firstOrderHold) {
  if (t <= 1) return std::exp(-t);
  const double x1 = std::exp(-1.0);
  if (t <= 2) {
    // zoh: u = 0; foh: u = t - 1, whose solution is (t - 2) + (x1 + 1) e^-(t-1).
    return firstOrderHold ? (t - 2) + (x1 + 1) * std::exp(-(t - 1)) : x1 * std::exp(-(t - 1));
  }
  const double x2 = exactStepResponse(2, firstOrderHold);
  return 1 + (x2 - 1) * std::exp(-(t - 2));
}

TEST_F(LoopsTest, StepInputUnderBothHoldsMatchesTheExactSolution) {
  struct Case {
    const char* solver;
    const char* interSample;  // null: no InterSample field, which holds the samples
    double tolerance;
  } cases[] = {
      // The last stage of the step that ends at t(2) already sees the new sample.
      {"ode4", "zoh", 3e-4},  {"ode4", "FOH", 1e-9},   {"ode45", "zoh", 1e-6},
      {"ode45", "foh", 1e-6}, {"ode15s", "zoh", 1e-4}, {"ode45", nullptr, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.solver) + " " + (c.interSample ? c.interSample : "(none)"));
    const bool foh = c.interSample != nullptr && std::string(c.interSample) != "zoh";
    auto result = simulate(
        host_, "linear", scalar(1),
        optionsFor(c.solver, {{"FixedStep", scalar(std::ldexp(1.0, -10))},
                              {"RelTol", scalar(1e-10)},
                              {"AbsTol", scalar(1e-12)},
                              {"InterSample", c.interSample ? text(c.interSample) : Value()}}),
        matrixOf({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}), parameterCell({{-1, 1}}));
    ASSERT_TRUE(result.ok()) << outcome(result);
    for (size_t k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(at(result.outputs[1].get(), k, 0), exactStepResponse(k, foh), c.tolerance);
    }
  }
}

TEST_F(LoopsTest, ANonFiniteSetIsFlaggedAndFrozenWhileTheOthersGoOn) {
  // Set 2 (a = -2) turns NaN once t passes 0.5.
  registerModel(host_, "fragile", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    dx[0] = a.parameters[0] == -2 && a.t > 0.5 ? NAN : a.parameters[0] * a.x[0];
    y[0] = a.x[0];
  });
  for (const char* solver : {"ode4", "ode45"}) {
    SCOPED_TRACE(solver);
    auto result =
        simulate(host_, "fragile", scalar(1), optionsFor(solver, {{"FixedStep", scalar(0.125)}}),
                 timesOf({0, 1, 2}), parameterCell({{-1}, {-2}, {-3}}));
    ASSERT_TRUE(result.ok()) << outcome(result);
    const vqLogical* failed = vqGetLogicals(result.outputs[2].get());
    EXPECT_FALSE(failed[0]);
    EXPECT_TRUE(failed[1]);
    EXPECT_FALSE(failed[2]);
    const vqArray* x = result.outputs[1].get();
    EXPECT_EQ(at(x, 1, 1), at(x, 2, 1));  // frozen
    EXPECT_LT(at(x, 1, 1), 1.0);
    EXPECT_NEAR(at(x, 2, 0), std::exp(-2.0), 1e-3);
    EXPECT_NEAR(at(x, 2, 2), std::exp(-6.0), 1e-3);
  }
}

const char* const kAllSolvers[] = {"ode1",  "ode2",   "ode3",   "ode4",   "ode5",   "ode45",
                                   "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"};

// x1' = x2, x2' = -k x1 - c x2, y = x1; parameters k and c.
void registerOscillator(quarix::Host& host) {
  registerModel(host, "oscillator", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    dx[0] = a.x[1];
    dx[1] = -a.parameters[0] * a.x[0] - a.parameters[1] * a.x[1];
    y[0] = a.x[0];
  });
}

TEST_F(LoopsTest, ASetThatStartsWithoutNumbersFailsAloneAndLeavesTheOthersAsTheyWere) {
  // Ten sets, the fourth starting from NaN, against the nine others run on their own.
  registerOscillator(host_);
  constexpr size_t kSets = 10, kFailed = 3;
  const auto run = [&](const char* solver, bool withFailed) {
    std::vector<std::vector<double>> states, parameters;
    for (size_t s = 0; s < kSets; ++s) {
      if (s == kFailed && !withFailed) continue;
      states.push_back({s == kFailed ? NAN : 1.0, 0.0});
      parameters.push_back({1.0 + static_cast<double>(s), 0.5});
    }
    std::vector<std::vector<double>> x0(2);
    for (const auto& set : states) {
      x0[0].push_back(set[0]);
      x0[1].push_back(set[1]);
    }
    return simulate(host_, "oscillator", matrixOf(x0),
                    optionsFor(solver, {{"FixedStep", scalar(0.01)}}), timesOf({0, 1, 2}),
                    parameterCell(parameters));
  };
  for (const char* solver : kAllSolvers) {
    SCOPED_TRACE(solver);
    const Watchdog bound(std::string("failed set with ") + solver, std::chrono::seconds(20));
    const auto reference = run(solver, false);
    const auto result = run(solver, true);
    ASSERT_TRUE(reference.ok()) << outcome(reference);
    ASSERT_TRUE(result.ok()) << outcome(result);
    const vqLogical* failed = vqGetLogicals(result.outputs[2].get());
    const vqArray* x = result.outputs[1].get();
    const vqArray* expected = reference.outputs[1].get();
    // The multistep solvers' step sequence may differ; the one-step solvers' must not.
    const bool multistep = std::string(solver) == "ode113" || std::string(solver) == "ode15s";
    for (size_t s = 0, r = 0; s < kSets; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(failed[s] != 0, s == kFailed);
      if (s == kFailed) {
        EXPECT_TRUE(std::isnan(at(x, 2, 2 * s)));  // frozen as it came
        EXPECT_EQ(at(x, 2, 2 * s + 1), 0.0);
        continue;
      }
      for (size_t row = 0; row < 3; ++row) {
        for (size_t j = 0; j < 2; ++j) {
          if (multistep) {
            EXPECT_NEAR(at(x, row, 2 * s + j), at(expected, row, 2 * r + j), 1e-5);
          } else {
            EXPECT_EQ(at(x, row, 2 * s + j), at(expected, row, 2 * r + j));
          }
        }
      }
      ++r;
    }
  }
}

TEST_F(LoopsTest, AnInterruptStopsTheSolverBetweenTwoSamples) {
  // With MaxStep 1e-9 the first sample is a billion steps away; Ctrl-C comes after a thousand.
  registerModel(host_, "slow", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    if (a.t > 1e-6) quarix::setInterruptPending(true);
    dx[0] = -a.x[0];
    y[0] = a.x[0];
  });
  for (const char* solver : kAllSolvers) {
    SCOPED_TRACE(solver);
    quarix::setInterruptPending(false);
    const Watchdog bound(std::string("interrupt with ") + solver, std::chrono::seconds(20));
    auto result =
        simulate(host_, "slow", scalar(1),
                 optionsFor(solver, {{"MaxStep", scalar(1e-9)}, {"FixedStep", scalar(1e-9)}}),
                 timesOf({0, 1, 2}), emptyCell());
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(at(result.outputs[1].get(), 0, 0), 1.0);
    EXPECT_EQ(at(result.outputs[1].get(), 1, 0), 0.0);
  }
  quarix::setInterruptPending(false);
}

TEST_F(LoopsTest, AFailedSolverStepReportsTheTimeItReached) {
  // x' = x^2 from 1 blows up at t = 1; a minimum step stops the solver just before.
  registerModel(host_, "blowup", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    dx[0] = a.x[0] * a.x[0];
    y[0] = a.x[0];
  });
  auto result =
      simulate(host_, "blowup", scalar(1), optionsFor("ode45", {{"MinStep", scalar(1e-4)}}),
               timesOf({0, 2}), emptyCell());
  const std::string got = outcome(result);
  EXPECT_EQ(got.rfind("ODE_SOLVE:StateUpdateFailed: Error updating states at time 0.99", 0), 0u)
      << got;
}

}  // namespace
}  // namespace odestepper
