// The odestepper gateway through the host: its checks in order, the options' automatic values,
// parameter sets, and how the model is found, bound, called and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <string>

#include "quarix/solver/package.h"
#include "simulation_loops.h"
#include "test_support.h"

namespace odestepper {
namespace {

using namespace odestepper::testing;
using quarix::testing::outcome;
using quarix::testing::scalar;
using quarix::testing::text;
using quarix::testing::values;

// Drives the odestepper gateway from outside: a test registers a model in the fixture's host or
// names a compiled one, builds options, sample times, parameters and aux, and compares the
// returned arrays or error text. Errors are compared whole, identifier and message, so a call with
// two faults also shows which check runs first. A few tests go below the gateway and build
// SolverHandle, qxSysODE or ModelBinding directly, to read settings that the outputs don't show.
// Tests share no host, but the interrupt flag is set through a free function and outlives it, so
// it has to be put back.
class OdestepperTest : public ::testing::Test {
 protected:
  void SetUp() override { registerLinearModel(host_, "linear"); }
  // The flag belongs to no host, so one left pending by a test that stops its own simulation, or
  // that ends early on a failed assertion, would cut short the simulations of the next test.
  void TearDown() override { quarix::setInterruptPending(false); }
  quarix::Host host_;
};

// Most of the cases that hold two faults pin the order of two neighbouring checks: the expected
// text is that of the check that must run first. Moving a check in the gateway or in the option
// reading changes which message a user sees, and fails here.
TEST_F(OdestepperTest, ChecksInTheirOrder) {
  struct Case {
    const char* name;
    // The call is stored, not made, while the table is built. Its argument values are created when
    // the loop runs it, inside the trace that carries the case's name.
    std::function<quarix::CallResult()> call;
    std::string expected;
  };
  // Supplies a valid call of one state and one parameter set, so that a case replaces only what it
  // wants to be wrong. The default arguments are built anew at each call, which matters because
  // every value is moved into simulate.
  const auto run = [&](Value options, Value x0 = Value(vqCreateDoubleScalar(1)),
                       Value parameters = parameterCell({{-1, 1}}), Value aux = emptyCell()) {
    return simulate(host_, "linear", std::move(x0), std::move(options), timesOf({0, 1}),
                    std::move(parameters), std::move(aux));
  };
  const Case cases[] = {
      {"five inputs, four outputs",
       [&] {
         // Breaks both count checks at once. The input count is tested first, since nothing in
         // prhs may be read before it is known to be long enough.
         return host_.call("odestepper",
                           quarix::testing::values(text("linear"), scalar(1), optionsFor("ode45"),
                                                   timesOf({0, 1}), emptyCell()),
                           4);
       },
       "ODE_SOLVE:TooFewInputs: Solver expects at least 6 inputs."},
      {"four outputs",
       [&] {
         return simulate(host_, "linear", scalar(1), optionsFor("ode45"), timesOf({0, 1}),
                         emptyCell(), emptyCell(), 4);
       },
       "ODE_SOLVE:TooManyOutputs: Too many output arguments in call to solver."},
      {"four outputs, parameters not a cell",
       [&] {
         // The output count is tested before any argument is looked at, so the parameters that are
         // not a cell go unnoticed here.
         return simulate(host_, "linear", scalar(1), optionsFor("ode45"), timesOf({0, 1}),
                         scalar(1), emptyCell(), 4);
       },
       "ODE_SOLVE:TooManyOutputs: Too many output arguments in call to solver."},
      {"neither cell is a cell",
       [&] { return run(optionsFor("ode45"), scalar(1), scalar(1), scalar(1)); },
       "ODE_SOLVE:WrongParameterFormat: Parameters must be specified in a cell array."},
      {"aux not a cell",
       [&] { return run(optionsFor("ode45"), scalar(1), emptyCell(), scalar(1)); },
       "ODE_SOLVE:WrongAuxParFormat: Auxiliary variables must be specified in a cell array."},
      {"options not a structure", [&] { return run(scalar(3)); },
       "ODE_SOLVE:InvalidSimulationOptions: Invalid model simulation options."},
      {"no Solver, no MinStep",
       [&] {
         // The gateway reads Solver itself, to choose between the discrete and the continuous
         // path, before the step options are read. A missing Solver is therefore reported ahead of
         // a missing MinStep.
         return run(optionsFor("ode45", {{"Solver", Value()}, {"MinStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions: Invalid model simulation options."},
      {"X0 of 2 columns for 3 sets, no MinStep",
       [&] {
         // Three parameter sets accept one X0 column, used for all, or three columns. Two columns
         // fit neither, and this is found before the options are read, so the missing MinStep is
         // not mentioned.
         return run(optionsFor("ode45", {{"MinStep", Value()}}), matrixOf({{1, 2}}),
                    parameterCell({{-1, 1}, {-2, 1}, {-3, 1}}));
       },
       "ODE_SOLVE:InvalidStateSpecification: Initial State should either be a vector or have as "
       "many columns as there are parameter sets."},
      // Each option check before the next one.
      {"no MinStep, no MaxStep",
       [&] {
         // From here to the case without MaxOrder and AbsTol the pairs form a chain, each fault
         // hidden behind the one before it: MinStep, MaxStep, InterSample, then FixedStep or
         // InitialStep, RelTol, MaxOrder, AbsTol.
         return run(optionsFor("ode45", {{"MinStep", Value()}, {"MaxStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions1: Invalid simulation options. MinStep not found."},
      {"no MaxStep, bad InterSample",
       [&] {
         return run(optionsFor("ode45", {{"MaxStep", Value()}, {"InterSample", text("linear")}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions2: Invalid simulation options. MaxStep not found."},
      {"bad InterSample, ode4 without FixedStep",
       [&] {
         // Which step option is required depends on the solver: ode4 asks for FixedStep, ode45 for
         // InitialStep. Both are read at the same place in the order, after InterSample and before
         // RelTol.
         return run(optionsFor("ode4", {{"InterSample", text("linear")}, {"FixedStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions3: Invalid setting for InterSample Behavior. Should be "
       "\"zoh\" or \"foh\"."},
      {"ode4 without FixedStep, no RelTol",
       [&] {
         return run(optionsFor("ode4", {{"FixedStep", Value()}, {"RelTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions5: Invalid simulation options. FixedStep not found."},
      {"no InitialStep, no RelTol",
       [&] {
         return run(optionsFor("ode45", {{"InitialStep", Value()}, {"RelTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions6: Invalid simulation options. InitialStep not found."},
      {"no RelTol, no MaxOrder",
       [&] {
         return run(optionsFor("ode45", {{"RelTol", Value()}, {"MaxOrder", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions7: Invalid simulation options. RelTol not found."},
      {"no MaxOrder, no AbsTol",
       [&] {
         return run(optionsFor("ode45", {{"MaxOrder", Value()}, {"AbsTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions8: Invalid simulation options. MaxOrder not found."},
      {"no MinStep, bad InterSample",
       [&] {
         return run(optionsFor("ode45", {{"MinStep", Value()}, {"InterSample", text("linear")}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions1: Invalid simulation options. MinStep not found."},
      {"no MaxStep",
       [&] {
         return run(optionsFor("ode45", {{"MaxStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions2: Invalid simulation options. MaxStep not found."},
      {"InterSample linear, no RelTol",
       [&] {
         return run(optionsFor("ode45", {{"InterSample", text("linear")}, {"RelTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions3: Invalid setting for InterSample Behavior. Should be "
       "\"zoh\" or \"foh\"."},
      {"InterSample numeric",
       [&] {
         // A number is no text at all, yet it gets the same message as text with an unknown
         // setting, not a separate type error.
         return run(optionsFor("ode45", {{"InterSample", scalar(0)}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions3: Invalid setting for InterSample Behavior. Should be "
       "\"zoh\" or \"foh\"."},
      {"InterSample not ASCII",
       [&] {
         // The host's own conversion error must come through unchanged. The gateway translates
         // only memory failures, so this text must not turn into the InterSample message.
         return run(optionsFor("ode45", {{"InterSample", text("z\xc3\xb6h")}}));
       },
       "Quarix:array:textConversion: The text could not be converted: the text holds a character "
       "that is not ASCII"},
      {"InterSample not ASCII at its end, of another length",
       [&] {
         // This text starts with the valid setting zoh and is longer than it. A comparison that
         // gave up at the differing length, before converting the text, would report a bad
         // InterSample instead of the conversion error.
         return run(optionsFor("ode45", {{"InterSample", text("zoh\xc3\xa9")}}));
       },
       "Quarix:array:textConversion: The text could not be converted: the text holds a character "
       "that is not ASCII"},
      {"ode4 without FixedStep",
       [&] {
         // The solver name is given in capitals and still brings in the fixed-step rule, so names
         // must be matched without regard to case. Otherwise the error would be that of an unknown
         // solver.
         return run(optionsFor("ODE4", {{"FixedStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions5: Invalid simulation options. FixedStep not found."},
      {"discrete without FixedStep",
       [&] {
         // The discrete solver takes the other branch of the gateway, through DiscreteSim, and
         // must ask for FixedStep with the same message as the continuous path.
         return run(optionsFor("FixedStepDiscrete", {{"FixedStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions5: Invalid simulation options. FixedStep not found."},
      {"ode45 without InitialStep",
       [&] {
         return run(optionsFor("ode45", {{"InitialStep", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions6: Invalid simulation options. InitialStep not found."},
      {"no RelTol, no AbsTol",
       [&] {
         return run(optionsFor("ode45", {{"RelTol", Value()}, {"AbsTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions7: Invalid simulation options. RelTol not found."},
      {"no MaxOrder",
       [&] {
         return run(optionsFor("ode45", {{"MaxOrder", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions8: Invalid simulation options. MaxOrder not found."},
      {"no AbsTol",
       [&] {
         return run(optionsFor("ode45", {{"AbsTol", Value()}}));
       },
       "ODE_SOLVE:InvalidSimulationOptions9: Invalid simulation options. AbsTol not found."},
      {"unknown solver", [&] { return run(optionsFor("ode99")); },
       "ODE_SOLVE:SolverCreationFailed: Unable to create solver for the model: \"ode99\" is not "
       "one of the host's solvers."},
      // Settings the solver would refuse are refused before any is set, in the reading order.
      {"MinStep negative, no MaxStep",
       [&] {
         // Each value is checked as it is read, not after all the fields have been found: the
         // negative MinStep is reported although MaxStep is missing.
         return run(optionsFor("ode45", {{"MinStep", scalar(-1)}, {"MaxStep", Value()}}));
       },
       "ODE_SOLVE:InvalidStepSize: Invalid simulation options. MinStep must be a finite number of "
       "at least 0, or text for its automatic value."},
      {"MaxStep NaN, bad InterSample",
       [&] {
         // NaN compares false with everything, so a test written only as "less than 0" would let
         // it pass. The check has to ask for a finite number as well.
         return run(
             optionsFor("ode45", {{"MaxStep", scalar(NAN)}, {"InterSample", text("linear")}}));
       },
       "ODE_SOLVE:InvalidStepSize: Invalid simulation options. MaxStep must be a finite number of "
       "at least 0, or text for its automatic value."},
      {"InitialStep negative, RelTol text",
       [&] {
         // Text is accepted for a step size, where it asks for the automatic value, but not for a
         // tolerance. Both fields are wrong here, and InitialStep is read first.
         return run(optionsFor("ode45", {{"InitialStep", scalar(-0.1)}, {"RelTol", text("auto")}}));
       },
       "ODE_SOLVE:InvalidStepSize: Invalid simulation options. InitialStep must be a finite "
       "number of at least 0, or text for its automatic value."},
      {"MaxStep a cell",
       [&] {
         // A cell is neither a number nor text, so it must not be mistaken for a request for the
         // automatic value.
         return run(optionsFor("ode45", {{"MaxStep", emptyCell()}}));
       },
       "ODE_SOLVE:InvalidStepSize: Invalid simulation options. MaxStep must be a finite number of "
       "at least 0, or text for its automatic value."},
  };
  // The two tolerances differ at zero: RelTol must be greater than 0, while AbsTol may be 0. That
  // is why zero appears in the table below as a bad RelTol only.
  const std::string badRelTol =
      "ODE_SOLVE:InvalidTolerance: Invalid simulation options. RelTol must be a finite number "
      "greater than 0 (text is no tolerance).";
  const std::string badAbsTol =
      "ODE_SOLVE:InvalidTolerance: Invalid simulation options. AbsTol must hold finite numbers of "
      "at least 0 (text is no tolerance).";
  // The first entry also lacks MaxOrder, which places the check of RelTol's value before MaxOrder
  // is looked up. The empty matrix stands for a field that is present but holds no number.
  const std::vector<std::pair<std::string, std::vector<Field>>> badTolerances = {
      {badRelTol, {{"RelTol", text("auto")}, {"MaxOrder", Value()}}},
      {badRelTol, {{"RelTol", scalar(0)}}},
      {badRelTol, {{"RelTol", scalar(-1e-3)}}},
      {badRelTol, {{"RelTol", scalar(NAN)}}},
      {badRelTol, {{"RelTol", emptyMatrix()}}},
      {badAbsTol, {{"AbsTol", text("auto")}}},
      {badAbsTol, {{"AbsTol", scalar(-1e-6)}}},
      {badAbsTol, {{"AbsTol", scalar(NAN)}}},
      {badAbsTol, {{"AbsTol", matrixOf({{1e-6}, {NAN}})}}},  // one per state, one of them NaN
      {badAbsTol, {{"AbsTol", scalar(INFINITY)}}},
  };
  const char* const solvers[] = {"ode45", "ode15s", "ode23t", "ode23s"};
  for (size_t i = 0; i < badTolerances.size(); ++i) {
    const auto& [expected, fields] = badTolerances[i];
    // Spreads the entries over the four solvers instead of running every pair: entry 0 runs with
    // ode45, entry 5 with ode15s (5 % 4 = 1) and entry 8 with ode45 again. The refusal must not
    // depend on the solver.
    const char* solver = solvers[i % std::size(solvers)];
    SCOPED_TRACE(std::to_string(i) + " " + solver);
    // The initial state has two rows and one column, so there are two states in one set. This
    // makes the two-element AbsTol of the table a tolerance per state, and its NaN sits in the
    // second place, where a check of the first element alone would miss it.
    EXPECT_EQ(outcome(run(optionsFor(solver, fields), matrixOf({{1}, {1}}))), expected);
  }
  const std::string badTimes =
      "ODE_SOLVE:InvalidSampleTimes: The sample times in column 1 of the data must be strictly "
      "increasing; row ";
  // Rows are counted from 1 and the first offending one is named. In 0, 2, 1, 3 that is row 3,
  // where 1 follows 2; in 3, 2, 1, 0 it is row 2, although the later rows fall too; in 0, 1, 1, 2
  // it is row 3, because a repeated time is not an increase.
  const std::vector<std::pair<std::vector<double>, const char*>> badTimeGrids = {
      {{0, 2, 1, 3}, "3"}, {{3, 2, 1, 0}, "2"}, {{0, 1, 1, 2}, "3"}};
  for (const auto& [times, row] : badTimeGrids) {
    // One solver for each loop the gateway can choose: variable step, fixed step and discrete. All
    // of them must refuse the grid with the same text.
    for (const char* solver : {"ode45", "ode4", "FixedStepDiscrete"}) {
      SCOPED_TRACE(std::string(solver) + " row " + row);
      EXPECT_EQ(outcome(simulate(host_, "linear", scalar(1), optionsFor(solver), timesOf(times),
                                 parameterCell({{-1, 1}}))),
                badTimes + row + " is not later than the row before.");
    }
  }
  const Case moreCases[] = {
      {"Vectorized not a switch",
       [&] {
         // Vectorized selects the form in which the model is called, so text is refused rather
         // than taken as true.
         return run(optionsFor("ode45", {{"Vectorized", text("yes")}}));
       },
       "ODE_SOLVE:InvalidVectorized: Invalid simulation options. Vectorized must be true or "
       "false (a logical or numeric scalar)."},
      {"discrete, Vectorized not a switch",
       [&] {
         // NaN is a numeric scalar but is neither true nor false. The discrete path has to make
         // this check as well as the continuous one.
         return run(optionsFor("FixedStepDiscrete", {{"Vectorized", scalar(NAN)}}));
       },
       "ODE_SOLVE:InvalidVectorized: Invalid simulation options. Vectorized must be true or "
       "false (a logical or numeric scalar)."},
      {"fixed step of zero",
       [&] {
         // A step of 0 would leave the time where it is and the loop would never reach the next
         // sample, so it is refused before the loop starts.
         return run(optionsFor("ode1", {{"FixedStep", scalar(0)}}));
       },
       "ODE_SOLVE:InvalidFixedStep: The fixed step size must be positive, finite and large "
       "enough to advance the time."},
      {"model name not text",
       [&] {
         // The name is converted to text before the cells, the data and the options are examined,
         // so a number in its place is reported as a bad model name.
         return host_.call("odestepper",
                           quarix::testing::values(scalar(1), scalar(1), optionsFor("ode45"),
                                                   timesOf({0, 1}), emptyCell(), emptyCell()));
       },
       "ODE_SOLVE:InvalidModelName: The model name must be a character array."},
      {"data not double",
       [&] {
         return host_.call("odestepper",
                           quarix::testing::values(text("linear"), scalar(1), optionsFor("ode45"),
                                                   text("0,1"), emptyCell(), emptyCell()));
       },
       "ODE_SOLVE:InvalidData: Time and input data must be a real double matrix with at least "
       "one row, the finite sample times in column 1."},
  };
  // The two tables are arrays of different lengths and so of different types; viewing both as
  // spans lets one loop run them.
  for (const auto& table : {std::span<const Case>(cases), std::span<const Case>(moreCases)}) {
    for (const auto& c : table) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(outcome(c.call()), c.expected);
    }
  }
}

// The gateway fills automatic values into its own duplicate of the options. Writing them into the
// caller's structure would change a variable in the user's workspace, and a second call with other
// sample times would find a fixed number where "automatic" had been.
TEST_F(OdestepperTest, AutomaticFixedStepIsWrittenIntoTheDuplicateOnly) {
  std::vector<double> times, callTimes;
  for (int k = 0; k <= 20; ++k) times.push_back(0.5 * k);
  registerModel(host_, "clock", 1, [&](const ModelArguments& a, auto& dx, auto& y) {
    callTimes.push_back(a.t);
    dx[0] = 1;
    y[0] = a.t;
  });
  Value model = text("clock"), x0 = scalar(0), options = optionsFor("ode1"), data = timesOf(times),
        parameters = emptyCell(), aux = emptyCell();
  // A deep copy taken before the call, to be compared with the structure the gateway was really
  // given.
  const Value before = options.clone();
  // Passes bare pointers and keeps the values owned here. If they were moved into the call, as
  // elsewhere, the options could not be examined afterwards.
  const std::vector<const vqArray*> inputs{model.get(), x0.get(),         options.get(),
                                           data.get(),  parameters.get(), aux.get()};
  auto result = host_.call("odestepper", inputs, 2);
  ASSERT_TRUE(result.ok()) << outcome(result);
  EXPECT_TRUE(quarix::testing::equalValues(options.get(), before.get()));
  // Euler evaluates once per step of h = 0.5, after the two initial calls at t(0), and reaches
  // every output time.
  ASSERT_GE(callTimes.size(), 4u);
  // Calls 0 and 1 are the initial pair, so calls 2 and 3 belong to two successive steps and their
  // distance is the step size, equal to the spacing of the grid.
  EXPECT_DOUBLE_EQ(callTimes[3] - callTimes[2], 0.5);
  for (size_t k = 0; k < times.size(); ++k) {
    // With x' = 1 and x(0) = 0 Euler's method has no truncation error, and multiples of 0.5 are
    // exact in binary, so the state must equal the time at every row.
    EXPECT_DOUBLE_EQ(at(result.outputs[1].get(), k, 0), times[k]);
  }
}

// The settings are read from the solver object itself, since a wrong maximum step or order would
// often change the results too little to be noticed in them.
TEST_F(OdestepperTest, SolverSettingsTakeTheOptionsAutomaticValues) {
  struct Case {
    const char* name;
    Value options;
    double maxStep;
    int maxOrder;
    double initialStep;
  };
  // In the first case MaxStep, MaxOrder and InitialStep keep the values optionsFor gives them; in
  // the second they are numbers. The MaxOrder of 3.7 must arrive as 3: the fraction is cut off,
  // where rounding would give 4.
  Case cases[] = {
      {"auto", optionsFor("ode15s"), 2.0, 5, 0.0},
      {"given",
       optionsFor(
           "ode15s",
           {{"MaxOrder", scalar(3.7)}, {"MaxStep", scalar(0.25)}, {"InitialStep", scalar(0.01)}}),
       0.25, 3, 0.01},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The grid starts at 2, so its length of 100 differs from its last time of 102. An automatic
    // step worked out from the end time alone would not come to the 2.0 expected above.
    Value data = timesOf({2, 52, 102}), x0 = scalar(1), parameters = parameterCell({{-1, 0}}),
          aux = emptyCell();
    // SimulationInputs holds plain pointers, so the values named above must stay alive as long as
    // the handle. As the gateway is bypassed, no duplicate is made and the solver works with the
    // case's own options.
    const SimulationInputs inputs{x0.get(), c.options.get(), data.get(), parameters.get(),
                                  aux.get()};
    SolverHandle handle = SolverHandle::create("linear", inputs);
    const SolverSettings& settings = handle.solver->settings();
    EXPECT_DOUBLE_EQ(settings.maxStepSize, c.maxStep);
    EXPECT_EQ(settings.maxOrder, c.maxOrder);
    EXPECT_DOUBLE_EQ(settings.initialStepSize, c.initialStep);
    EXPECT_DOUBLE_EQ(settings.relTol, 1e-6);
  }
}

// The solver integrates all parameter sets as one long state vector, so tolerances are needed for
// nx times nsets states. Two states and two sets give 4 here.
TEST_F(OdestepperTest, AbsoluteTolerancesCoverEveryStackedState) {
  struct Case {
    const char* name;
    Value absTol;
    std::vector<double> expected;
  };
  // A single value is used for all four states, and four values are taken in order. Any other
  // count falls back to the first value: 5, 6 becomes 5, 5, 5, 5. Two values are not read as one
  // per state of each set, although a set has two states.
  Case cases[] = {
      {"one value for all", scalar(1e-4), {1e-4, 1e-4, 1e-4, 1e-4}},
      {"one per state", matrixOf({{1, 2, 3, 4}}), {1, 2, 3, 4}},
      {"wrong count repeats the first", matrixOf({{5, 6}}), {5, 5, 5, 5}},
      {"one per state, single",
       [] {
         // Tolerances may come in single precision, so the data can't be read as doubles without
         // looking at the class. The values 0.5, 1, 1.5 and 2 are exact as floats, which allows
         // the same comparison as in the other cases.
         Value tolerances(vqCreateNumericMatrix(1, 4, vqSINGLE_CLASS, vqREAL));
         float* values = static_cast<float*>(vqGetData(tolerances.get()));
         for (int i = 0; i < 4; ++i) values[i] = 0.5f * static_cast<float>(i + 1);
         return tolerances;
       }(),
       {0.5, 1, 1.5, 2}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value options = optionsFor("ode45", {{"AbsTol", std::move(c.absTol)}});
    Value data = timesOf({0, 1}), x0 = matrixOf({{1}, {2}}),
          parameters = parameterCell({{-1, 0}, {-2, 0}}), aux = emptyCell();
    const SimulationInputs inputs{x0.get(), options.get(), data.get(), parameters.get(), aux.get()};
    qxSysODE system("linear", inputs);
    ASSERT_EQ(system.getNumStates(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(system.getAbsTol()[i], c.expected[i]);
  }
}

// The number of sets comes from the columns of the parameter cell or, when that is empty, from the
// columns of X0; with neither there is one set.
TEST_F(OdestepperTest, ParameterSetsComeFromTheCellOrTheInitialStates) {
  struct Case {
    const char* name;
    Value x0;
    Value parameters;
    size_t sets;
    std::vector<double> firstRow;  // X at t(0)
  };
  // In the second case there are no states, yet the model is still called and gives one output, so
  // X has no columns while Y has one. In the third the single 7 is copied to every set.
  Case cases[] = {
      {"three X0 columns, no parameters", matrixOf({{1, 2, 3}}), emptyCell(), 3, {1, 2, 3}},
      {"no X0, no parameters", emptyMatrix(), emptyCell(), 1, {}},
      {"one X0 column for three sets", scalar(7), parameterCell({{-1}, {-2}, {-3}}), 3, {7, 7, 7}},
  };
  registerModel(host_, "decay", 1, [](const ModelArguments& a, auto& dx, auto& y) {
    for (size_t i = 0; i < a.x.size(); ++i) dx[i] = -a.x[i];
    // The output is the time, not a state, so that the model also works in the case with no
    // states, where a.x is empty.
    y[0] = a.t;
  });
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = simulate(host_, "decay", std::move(c.x0), optionsFor("ode45"), timesOf({0, 1}),
                           std::move(c.parameters));
    ASSERT_TRUE(result.ok()) << outcome(result);
    EXPECT_EQ(vqGetN(result.outputs[0].get()), c.sets);  // one output per set
    // The failure flags come as a column, one row per set.
    EXPECT_EQ(vqGetM(result.outputs[2].get()), c.sets);
    // X has nx columns per set, side by side, which makes 3, 0 and 3 columns for the cases. The
    // assertion stops the test before the loop below reads columns that don't exist.
    ASSERT_EQ(vqGetN(result.outputs[1].get()), c.firstRow.size());
    for (size_t j = 0; j < c.firstRow.size(); ++j)
      EXPECT_DOUBLE_EQ(at(result.outputs[1].get(), 0, j), c.firstRow[j]);
  }
}

TEST_F(OdestepperTest, WithoutParametersTheModelGetsFourArguments) {
  // Starts at a count no call can have, so the test also fails if the model is never called.
  int nrhs = -1;
  registerModel(host_, "bare", 1, [&](const ModelArguments& a, auto&, auto&) { nrhs = a.nrhs; });
  auto result =
      simulate(host_, "bare", scalar(1), optionsFor("ode45"), timesOf({0, 1}), emptyCell());
  ASSERT_TRUE(result.ok()) << outcome(result);
  // Time, states, inputs and aux. An empty parameter cell must add no argument, not even an empty
  // one, or aux would move out of the place where the model looks for it.
  EXPECT_EQ(nrhs, 4);
}

// Each set's parameter reaches the model as the cell holds it, whether all parameters are real
// scalars (which take their turn in values of odestepper's own) or not (duplicates per set).
TEST_F(OdestepperTest, EachSetsParametersReachTheModelAsTheCellHoldsThem) {
  host_.registerFunction("echo", [](int, vqArray* plhs[], int, const vqArray* prhs[]) {
    // The arguments before it are t, x and u, so index 3 is the set's first parameter, and here
    // its only one.
    const vqArray* p = prhs[3];
    double sum = -0.0;  // so that the sum of -0 keeps its sign
    for (size_t i = 0; i < vqGetNumberOfElements(p); ++i) sum += vqGetElementAsDouble(p, i);
    plhs[0] = vqCreateDoubleMatrix(1, 1, vqREAL);
    plhs[1] = vqCreateDoubleMatrix(4, 1, vqREAL);
    // Rows, columns and class show that the value keeps its shape and type; the sum shows its
    // contents.
    const double y[] = {double(vqGetM(p)), double(vqGetN(p)), double(vqGetClassID(p)), sum};
    std::copy(std::begin(y), std::end(y), vqGetPr(plhs[1]));
  });
  const auto cellOf = [](std::vector<Value> parameters) {
    Value cell(vqCreateCellMatrix(1, parameters.size()));
    for (size_t s = 0; s < parameters.size(); ++s) {
      // The cell takes over the value, so it is released here; leaving it owned by the vector as
      // well would destroy it twice.
      vqSetCell(cell.get(), static_cast<int>(s), parameters[s].release());
    }
    return cell;
  };
  struct Case {
    const char* name;
    Value parameters;
    std::vector<std::array<double, 4>> expected;  // per set: rows, columns, class, sum
  };
  // One value that isn't a real scalar, the row or the text, puts all sets on the path of
  // duplicates, the 3 of the first set included. The first case uses -0 and 1e-310, a number below
  // the normal range, because a copy that went through arithmetic or flushed small numbers could
  // lose them.
  Case cases[] = {
      {"real scalars",
       cellOf(values(scalar(3), scalar(-0.0), scalar(1e-310))),
       {{1, 1, vqDOUBLE_CLASS, 3}, {1, 1, vqDOUBLE_CLASS, -0.0}, {1, 1, vqDOUBLE_CLASS, 1e-310}}},
      {"a scalar, a row and a text",
       cellOf(values(scalar(3), matrixOf({{4, 5}}), text("ab"))),
       {{1, 1, vqDOUBLE_CLASS, 3}, {1, 2, vqDOUBLE_CLASS, 9}, {1, 2, vqCHAR_CLASS, 'a' + 'b'}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = simulate(host_, "echo", scalar(0), optionsFor("ode45"), timesOf({0, 1}),
                           std::move(c.parameters));
    ASSERT_TRUE(result.ok()) << outcome(result);
    for (size_t s = 0; s < c.expected.size(); ++s) {
      for (size_t i = 0; i < 4; ++i) {
        // Each set has four output columns, so output i of set s is in column 4s + i: the sum of
        // the third set is in column 11. Row 1 is the later sample, reached after the model has
        // been called for the sets in turn, so a set left with another set's parameter would show.
        const double y = at(result.outputs[0].get(), 1, 4 * s + i);
        EXPECT_EQ(y, c.expected[s][i]) << "set " << s << ", output " << i;
        // -0.0 and 0.0 compare equal, so the lost sign of a zero would pass the comparison above.
        EXPECT_EQ(std::signbit(y), std::signbit(c.expected[s][i])) << "set " << s;
      }
    }
  }
}

TEST_F(OdestepperTest, OutputsAreStoredOnlyWhenAskedFor) {
  auto result = simulate(host_, "linear", scalar(1), optionsFor("ode45"), timesOf({0, 1}),
                         parameterCell({{-1, 0}}), emptyCell(), 1);
  ASSERT_TRUE(result.ok()) << outcome(result);
  ASSERT_EQ(result.outputs.size(), 1u);
  EXPECT_EQ(vqGetM(result.outputs[0].get()), 2u);
}

// --- finding and binding the model ----------------------------------------------------------

bool isMapped(const std::string& fileName) {
  // Linux lists here the files mapped into the running process, with their paths. A model file
  // that is still loaded is found by its file name.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(fileName) != std::string::npos) return true;
  }
  return false;
}

TEST_F(OdestepperTest, CompiledModelsAreFoundOnTheSearchPathElseTheInterpreterIsUsed) {
  struct Case {
    const char* model;
    bool compiled;
  } cases[] = {{"damped_oscillator", true},
               {"underscore_model", true},
               {"linear", false},
               {"../modules/damped_oscillator", false}};
  // A host function of the same name loses to the compiled file.
  registerLinearModel(host_, "damped_oscillator");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // The binding lives for one pass of the loop, so its destructor has unloaded the file by the
    // time the mapping is checked after the loop.
    const ModelBinding binding(c.model);
    EXPECT_EQ(binding.isCompiled(), c.compiled);
    if (c.compiled) {
      EXPECT_NE(binding.nameBuffer().find(c.model), std::string::npos);
    }
  }
  EXPECT_FALSE(isMapped("underscore_model.voka64"));
}

TEST_F(OdestepperTest, CompiledModelMatchesTheOscillatorAndIsUnloadedAfterwards) {
  // x'' = -4 x from x = 1: x = cos 2t.
  auto result = simulate(host_, "damped_oscillator", matrixOf({{1}, {0}}),
                         optionsFor("ode45", {{"RelTol", scalar(1e-9)}, {"AbsTol", scalar(1e-11)}}),
                         timesOf({0, 0.5, 1}), parameterCell({{4, 0}}));
  ASSERT_TRUE(result.ok()) << outcome(result);
  // With x = cos 2t the samples at 0, 0.5 and 1 are cos 0, cos 1 and cos 2, which is cos k for row
  // k. The solver's tolerances are far tighter than the 1e-6 allowed here, so that accumulated
  // error stays below it.
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(at(result.outputs[1].get(), k, 0), std::cos(k), 1e-6);
  EXPECT_FALSE(isMapped("damped_oscillator.voka64"));
}

TEST_F(OdestepperTest, CompiledModelsThatBreakTheProtocolFailCleanly) {
  // This error must arrive with its own identifier and text. The cases "runtime" and "own" carry
  // no host identifier and are reported under ODE_SOLVE:ModelError with their text kept.
  const std::string kInvalidInputText =
      "images:bayerfill:invalidInput: The Bayer image must be a uint8 or uint16 array of at least "
      "3 "
      "rows and 3 columns.";
  struct Case {
    const char* mode;
    const char* solver;
    std::string expected;
  } cases[] = {
      {"alias", "ode4", "ok"},
      {"short", "ode4",
       "ODE_SOLVE:InvalidModelResult: The model must return two real double arrays: as many "
       "state values as there are states, and as many outputs at every call as at the first."},
      {"missing", "ode45",
       "ODE_SOLVE:InvalidModelResult: The model must return two real double arrays: as many "
       "state values as there are states, and as many outputs at every call as at the first."},
      {"raise", "ode45", "bad_result_model:raised: raised past t = 0.5"},
      {"raise", "FixedStepDiscrete", "bad_result_model:raised: raised past t = 0.5"},
      // Exceptions of the model's own making come back as its error after it is unloaded.
      {"message", "ode45", kInvalidInputText},
      {"message", "ode15s", kInvalidInputText},
      {"message", "FixedStepDiscrete", kInvalidInputText},
      {"runtime", "ode4", "ODE_SOLVE:ModelError: runtime error past t = 0.5"},
      {"own", "ode23t", "ODE_SOLVE:ModelError: own failure past t = 0.5"},
      {"own", "FixedStepDiscrete", "ODE_SOLVE:ModelError: own failure past t = 0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.solver);
    Value aux(vqCreateCellMatrix(1, 1));
    // The mode travels to the model in the aux cell, which the gateway passes on as the last
    // argument of every call.
    vqSetCell(aux.get(), 0, vqCreateString(c.mode));
    auto result = simulate(host_, "bad_result_model", matrixOf({{1}, {2}}),
                           optionsFor(c.solver, {{"FixedStep", scalar(0.25)}}), timesOf({0, 1, 2}),
                           emptyCell(), std::move(aux));
    EXPECT_EQ(outcome(result), c.expected);
    // The file must be unloaded after an error as well as after success, which depends on the
    // binding's destructor running while the error unwinds.
    EXPECT_FALSE(isMapped("bad_result_model.voka64"));
  }
}

// Argument values are reused from call to call and results are made from the shells of earlier
// results; the model still sees only its own call's values (fresh_values_model checks each call).
TEST_F(OdestepperTest, ReusedValuesShowAModelNothingOfOtherCalls) {
  for (const char* solver : {"ode45", "ode4", "ode15s", "FixedStepDiscrete"}) {
    SCOPED_TRACE(solver);
    // Three sets with different parameters make the per-set calls alternate between values, the
    // situation in which something left over from the previous call would show.
    auto result = simulate(host_, "fresh_values_model", scalar(1),
                           optionsFor(solver, {{"FixedStep", scalar(0.25)}}), timesOf({0, 1, 2}),
                           parameterCell({{0.5}, {1}, {2}}));
    ASSERT_TRUE(result.ok()) << outcome(result);
    const vqArray* y = result.outputs[0].get();
    for (size_t s = 0; s < 3; ++s) {
      EXPECT_FALSE(vqGetLogicals(result.outputs[2].get())[s]) << "set " << s;
      // The model gives two outputs per set, so the first output of set s is in column 2s. It must
      // equal the set's parameter at every sample: 0.5, 1 and 2.
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(at(y, k, 2 * s), s == 0 ? 0.5 : double(s));
    }
    // Makes sure the test exercised what it is about: without any reuse of earlier results the
    // checks above would pass and prove nothing.
    EXPECT_EQ(at(y, 2, 1), 1) << "results were made from earlier ones";
  }
}

// The argument values go from call to call, but one that a model keeps (in a cell of its own) is
// the value of the call that gave it, and destroying one (its caller's) does nothing.
TEST_F(OdestepperTest, AValueAModelKeepsStaysTheValueItWasGiven) {
  for (const char* solver : {"ode45", "ode4", "ode15s", "FixedStepDiscrete"}) {
    SCOPED_TRACE(solver);
    auto result = simulate(host_, "keeping_model", matrixOf({{1, 2}}),
                           optionsFor(solver, {{"FixedStep", scalar(0.25)}}), timesOf({0, 1, 2}),
                           parameterCell({{0.5}, {0.5}}));
    ASSERT_TRUE(result.ok()) << outcome(result);
    for (size_t s = 0; s < 2; ++s) {
      EXPECT_FALSE(vqGetLogicals(result.outputs[2].get())[s]) << "set " << s;
      for (size_t k = 0; k < 3; ++k) {
        // One output per set, so set s is column s, and the value 1 is expected in every row, the
        // first included.
        EXPECT_EQ(at(result.outputs[0].get(), k, s), 1) << "set " << s << ", row " << k;
      }
    }
    // The second set starts at 2 and must be lower one sample later. If the states stood still, a
    // kept argument that was overwritten by later calls would hold the same number and go
    // unnoticed.
    EXPECT_LT(at(result.outputs[1].get(), 1, 1), 2) << "the states moved";
  }
}

// --- interrupts ---------------------------------------------------------------------------------

TEST_F(OdestepperTest, AnInterruptReturnsTheRowsRecordedSoFar) {
  for (const char* solver : {"ode45", "ode4", "FixedStepDiscrete"}) {
    SCOPED_TRACE(solver);
    // The pass before has set the flag, and a simulation started with it pending would stop at
    // once.
    quarix::setInterruptPending(false);
    const bool discrete = std::string(solver) == "FixedStepDiscrete";
    // x = t either way: x' = 1, or x(k + 1) = x(k) + 1 on the unit grid.
    registerModel(host_, "stopper", 1, [&](const ModelArguments& a, auto& dx, auto& y) {
      // Set from inside the model, so the request arrives in the middle of a step and the loop
      // finds it at its next check.
      if (a.t > 30.5) quarix::setInterruptPending(true);
      // The discrete loop takes this result as the next state, the continuous ones as the
      // derivative.
      dx[0] = discrete ? a.x[0] + 1 : 1;
      y[0] = a.t;
    });
    std::vector<double> times;
    for (int k = 0; k < 100; ++k) times.push_back(k);
    auto result =
        simulate(host_, "stopper", scalar(0), optionsFor(solver), timesOf(times), emptyCell());
    ASSERT_TRUE(result.ok()) << outcome(result);
    const vqArray* x = result.outputs[1].get();
    // Counting starts at row 1 because the state in row 0 is a genuine 0. After it x equals the
    // sample time and is never 0, so the first zero marks the first row that was not recorded.
    size_t recorded = 1;
    while (recorded < times.size() && at(x, recorded, 0) != 0) ++recorded;
    // Rows 0 to 30 lie before the interrupt at 30.5, which makes 31. The range leaves room for
    // where in its cycle a loop notices the flag; a run that ignored it would record 100 rows.
    EXPECT_GE(recorded, 30u);
    EXPECT_LE(recorded, 33u);
    for (size_t k = recorded; k < times.size(); ++k) EXPECT_EQ(at(x, k, 0), 0.0);
    // The rows returned must be correct ones, not only present: an interrupt may shorten the
    // result but must not leave a half-finished row in it.
    for (size_t k = 1; k < recorded; ++k) EXPECT_NEAR(at(x, k, 0), times[k], 1e-9);
  }
}

}  // namespace
}  // namespace odestepper
