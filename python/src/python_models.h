// Python functions as odestepper's models: the simulation calls the host function
// kPythonModelName, which calls the Python function that runPythonModel put in charge, with the
// model-call protocol's values as numpy arrays and floats:
//
//   dx, y = model(t, x, u, p1, ..., pn, aux)   # per set: x the set's states, p its parameters
//   dX, Y = model(t, X, u, P, aux)             # all sets at once: X nx x nsets, P np x nsets
//
// t is a float, x and u 1-D float arrays, each p a float (1x1 double parameters) or the
// parameter's own value, aux None when the caller gave none. Every argument is the model's own
// copy. dx and y may be anything numpy turns into numbers; they become real doubles. A
// function that raises ends the simulation, and its exception is raised again from the call.
#pragma once

#include <pybind11/pybind11.h>

#include <span>
#include <vector>

#include "quarix/value.h"

namespace quarix::python {

inline constexpr const char* kPythonModelName = "python model";

struct PythonModel {
  pybind11::object function;
  bool allSets = false;   // called once for all sets (odestepper's Vectorized option)
  bool auxGiven = false;  // else aux reaches the function as None
};

// Calls odestepper with inputs (whose first, the model name, is replaced by kPythonModelName)
// while model answers the model calls; returns its three outputs.
std::vector<Value> runPythonModel(const PythonModel& model, std::vector<const vqArray*> inputs);

}  // namespace quarix::python
