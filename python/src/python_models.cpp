/*
 * Runs an odestepper simulation whose model is a Python function. runPythonModel registers
 * callActiveModel with the host, pushes the function onto activeModels and calls odestepper; each
 * model call then comes back through callActiveModel, which builds the Python arguments, calls the
 * function on top of the stack and turns its pair of results into real doubles. The stack lets a
 * model function start a simulation of its own. A Python exception is kept in the session, while a
 * HostError with its text goes through the host.
 */
#include "python_models.h"

#include <pybind11/numpy.h>

#include <algorithm>

#include "host_session.h"
#include "python_errors.h"
#include "values.h"

namespace quarix::python {
namespace {

namespace py = pybind11;

// The models of the simulations running now, innermost last; the caller's frame keeps each
// function alive. Changed only while the host is held.
struct ActiveModel {
  PyObject* function;
  bool allSets;
  bool auxGiven;
};
std::vector<ActiveModel> activeModels;

py::array doubles(const vqArray* value) {
  return py::array_t<double>(static_cast<py::ssize_t>(vqGetNumberOfElements(value)),
                             vqGetPr(value));  // a copy: the argument dies with the call
}

// Only a real 1x1 double becomes a float; a 1x1 single or complex value goes through toPython and
// stays an array.
py::object parameterObject(const vqArray* value) {
  if (vqGetClassID(value) == vqDOUBLE_CLASS && vqGetNumberOfElements(value) == 1 &&
      !vqIsComplex(value)) {
    return py::float_(vqGetScalar(value));
  }
  return toPython(Value(vqDuplicateArray(value)));
}

py::tuple modelArguments(const ActiveModel& model, int nrhs, const vqArray* prhs[]) {
  py::tuple arguments(nrhs);
  arguments[0] = py::float_(vqGetScalar(prhs[0]));
  arguments[1] = model.allSets ? toPython(Value(vqDuplicateArray(prhs[1]))) : doubles(prhs[1]);
  arguments[2] = doubles(prhs[2]);
  // The parameters lie between u and aux, which has the last place: with nrhs 6 they are at 3 and
  // 4, and aux is at 5.
  for (int i = 3; i + 1 < nrhs; ++i) {
    arguments[i] =
        model.allSets ? toPython(Value(vqDuplicateArray(prhs[i]))) : parameterObject(prhs[i]);
  }
  arguments[nrhs - 1] =
      model.auxGiven ? toPython(Value(vqDuplicateArray(prhs[nrhs - 1]))) : py::none();
  return arguments;
}

// A model's dx or y as real doubles: a number or a sequence of numbers directly, anything else
// through numpy.
Value modelResult(py::handle result) {
  const auto filled = [](size_t count, auto element) {
    Value value(vqCreateUninitNumericMatrix(count, 1, vqDOUBLE_CLASS, vqREAL));
    if (!value) throw host_errors::python::outOfMemory();
    for (size_t i = 0; i < count; ++i) vqGetPr(value.get())[i] = element(i);
    return value;
  };
  if (PyFloat_Check(result.ptr()) || PyLong_Check(result.ptr())) {
    return filled(1, [&](size_t) { return result.cast<double>(); });
  }
  if (PyList_Check(result.ptr()) || PyTuple_Check(result.ptr())) {
    const auto items = py::reinterpret_borrow<py::sequence>(result);
    const bool numbers = std::all_of(items.begin(), items.end(), [](py::handle item) {
      return PyFloat_Check(item.ptr()) || PyLong_Check(item.ptr());
    });
    // A list of N numbers gives an Nx1 value, and an empty list a 0x1 one.
    if (numbers) return filled(py::len(items), [&](size_t i) { return items[i].cast<double>(); });
  }
  static const py::handle asarray =
      py::module_::import("numpy").attr("asarray").cast<py::object>().release();
  return toHostValue(asarray(result, "f8"));
}

std::string nameOf(py::handle function) {
  return py::str(py::getattr(function, "__qualname__", py::repr(function)));
}

void callActiveModel(int, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  py::gil_scoped_acquire gil;
  const ActiveModel& model = activeModels.back();
  // Copied out of model, which must not be used once the function runs: a nested simulation pushes
  // onto activeModels and may move its elements.
  const py::handle function(model.function);
  try {
    const py::object result = function(*modelArguments(model, nrhs, prhs));
    if (!py::isinstance<py::sequence>(result) || py::isinstance<py::str>(result) ||
        py::len(result) != 2) {
      throw host_errors::python::badModelResult(nameOf(function));
    }
    for (int i = 0; i < 2; ++i) plhs[i] = modelResult(result[py::int_(i)]).release();
  } catch (py::error_already_set& error) {
    // The text is taken first, because the next line gives error away.
    const std::string text = error.what();
    HostSession::instance().keepCallbackError(std::move(error));
    throw host_errors::python::callbackFailed(nameOf(function), text);
  }
}

}  // namespace

std::vector<Value> runPythonModel(const PythonModel& model, std::vector<const vqArray*> inputs) {
  const Value name(vqCreateString(kPythonModelName));
  if (!name) throw host_errors::python::outOfMemory();
  // inputs only borrows name, which must therefore outlive the call. at() throws when inputs is
  // empty.
  inputs.at(0) = name.get();
  CallResult result;
  HostSession::instance().run([&](Host& host) {
    host.registerFunction(kPythonModelName, callActiveModel);
    activeModels.push_back({model.function.ptr(), model.allSets, model.auxGiven});
    result = host.call("odestepper", inputs, 3);
    activeModels.pop_back();
  });
  // Thrown only now, after the model has been taken off activeModels.
  result.throwIfFailed();
  return std::move(result.outputs);
}

}  // namespace quarix::python
