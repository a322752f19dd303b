// Every error odestepper raises: its identifier and its text, in one table so they cannot drift
// apart. Raised through the host's error call, which does not return.
//
//   raise(messages::kWrongParameterFormat);
//   raise(messages::kStateUpdateFailed, currentTime);  // texts with a % slot take its argument
#pragma once

#include "quarix/extension.h"

namespace odestepper {

struct Message {
  const char* identifier;
  const char* text;  // a printf format: its slots say what raise() must be given
};

namespace messages {

inline constexpr Message kTooFewInputs{"ODE_SOLVE:TooFewInputs",
                                       "Solver expects at least 6 inputs."};
inline constexpr Message kTooManyOutputs{"ODE_SOLVE:TooManyOutputs",
                                         "Too many output arguments in call to solver."};
inline constexpr Message kInvalidModelName{"ODE_SOLVE:InvalidModelName",
                                           "The model name must be a character array."};
inline constexpr Message kWrongParameterFormat{"ODE_SOLVE:WrongParameterFormat",
                                               "Parameters must be specified in a cell array."};
inline constexpr Message kWrongAuxParFormat{
    "ODE_SOLVE:WrongAuxParFormat", "Auxiliary variables must be specified in a cell array."};
inline constexpr Message kInvalidInitialStates{"ODE_SOLVE:InvalidInitialStates",
                                               "Initial states must be a real double array."};
inline constexpr Message kInvalidData{
    "ODE_SOLVE:InvalidData",
    "Time and input data must be a real double matrix with at least one row, the finite sample "
    "times in column 1."};
inline constexpr Message kInvalidSampleTimes{
    "ODE_SOLVE:InvalidSampleTimes",
    "The sample times in column 1 of the data must be strictly increasing; row %zu is not later "
    "than the row before."};
inline constexpr Message kInvalidOptions{"ODE_SOLVE:InvalidSimulationOptions",
                                         "Invalid model simulation options."};
inline constexpr Message kInvalidOptionsData{"ODE_SOLVE:InvalidSimulationOptions",
                                             "Invalid model simulation options data."};
inline constexpr Message kInvalidStateSpecification{
    "ODE_SOLVE:InvalidStateSpecification",
    "Initial State should either be a vector or have as many columns as there are parameter "
    "sets."};
inline constexpr Message kMinStepNotFound{"ODE_SOLVE:InvalidSimulationOptions1",
                                          "Invalid simulation options. MinStep not found."};
inline constexpr Message kMaxStepNotFound{"ODE_SOLVE:InvalidSimulationOptions2",
                                          "Invalid simulation options. MaxStep not found."};
inline constexpr Message kInvalidInterSample{
    "ODE_SOLVE:InvalidSimulationOptions3",
    "Invalid setting for InterSample Behavior. Should be \"zoh\" or \"foh\"."};
inline constexpr Message kSolverNotFound{"ODE_SOLVE:InvalidSimulationOptions4",
                                         "Invalid simulation options. Solver not found."};
inline constexpr Message kFixedStepNotFound{"ODE_SOLVE:InvalidSimulationOptions5",
                                            "Invalid simulation options. FixedStep not found."};
inline constexpr Message kInitialStepNotFound{"ODE_SOLVE:InvalidSimulationOptions6",
                                              "Invalid simulation options. InitialStep not found."};
inline constexpr Message kRelTolNotFound{"ODE_SOLVE:InvalidSimulationOptions7",
                                         "Invalid simulation options. RelTol not found."};
inline constexpr Message kMaxOrderNotFound{"ODE_SOLVE:InvalidSimulationOptions8",
                                           "Invalid simulation options. MaxOrder not found."};
inline constexpr Message kAbsTolNotFound{"ODE_SOLVE:InvalidSimulationOptions9",
                                         "Invalid simulation options. AbsTol not found."};
inline constexpr Message kInvalidStepSize{
    "ODE_SOLVE:InvalidStepSize",
    "Invalid simulation options. %s must be a finite number of at least 0, or text for its "
    "automatic value."};
inline constexpr Message kInvalidRelTol{
    "ODE_SOLVE:InvalidTolerance",
    "Invalid simulation options. RelTol must be a finite number greater than 0 (text is no "
    "tolerance)."};
inline constexpr Message kInvalidAbsTol{
    "ODE_SOLVE:InvalidTolerance",
    "Invalid simulation options. AbsTol must hold finite numbers of at least 0 (text is no "
    "tolerance)."};
inline constexpr Message kInvalidVectorized{
    "ODE_SOLVE:InvalidVectorized",
    "Invalid simulation options. Vectorized must be true or false (a logical or numeric "
    "scalar)."};
inline constexpr Message kInvalidFixedStep{
    "ODE_SOLVE:InvalidFixedStep",
    "The fixed step size must be positive, finite and large enough to advance the time."};
inline constexpr Message kSolverCreationFailed{
    "ODE_SOLVE:SolverCreationFailed",
    "Unable to create solver for the model: \"%s\" is not one of the host's solvers."};
inline constexpr Message kStateUpdateFailed{"ODE_SOLVE:StateUpdateFailed",
                                            "Error updating states at time %f."};
inline constexpr Message kInvalidModelResult{
    "ODE_SOLVE:InvalidModelResult",
    "The model must return two real double arrays: as many state values as there are states, "
    "and as many outputs at every call as at the first."};
inline constexpr Message kModelError{"ODE_SOLVE:ModelError",
                                     "The model raised an exception of an unknown type."};
inline constexpr Message kOutOfMemory{"ODE_SOLVE:OutOfMemory", "Out of memory for the simulation."};

}  // namespace messages

[[noreturn]] inline void raise(const Message& message) {
  vokErrMsgIdAndTxt(message.identifier, "%s", message.text);
}

template <class... Arguments>
[[noreturn]] void raise(const Message& message, Arguments... arguments) {
  vokErrMsgIdAndTxt(message.identifier, message.text, arguments...);  // NOLINT: the table's format
}

}  // namespace odestepper
