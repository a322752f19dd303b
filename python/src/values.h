// Host values and Python objects, converted at the package's edge.
//
//   std::shared_ptr<HeldValue> input = holdArgument(object);  // lends a Fortran-ordered array
//   CallResult result = host.call("bayerfill", {input->get(), ...});
//   py::object rgb = toPython(std::move(result.outputs[0]));  // a numpy view of the host's data
//
// Python to host: None is 0x0 double; bool a logical scalar; int and float double scalars;
// complex a complex double scalar; str a 1xN char row; a list or tuple a 1xN cell, or a 1xN
// structure array when every element is a dict with the same keys; a dict a 1x1 structure; a
// numpy array (or anything numpy takes as a numeric array) the array of its class and shape (a
// 1-D array is a 1xN row, a 0-D one a scalar); a HeldValue (quarix.Value) the value it holds.
// A Fortran-ordered, aligned, native array of a real class is lent to the host without a copy
// where a value stands as a call's input by itself; any other array is copied once, in numpy's
// logical element order, into the host's column-major layout.
//
// Host to Python: numeric and logical values are numpy arrays of their shape that view the
// host's data (the HeldValue that owns it is the array's base, so the data lives as long as the
// array); complex values are copied into numpy's interleaved form; char rows are str (several
// rows a list of str); vector cells are lists, other cells numpy object arrays; a 1x1 structure
// is a dict, a vector of structures a list of dicts; Java objects and class-18 values stay host
// values (HeldValue).
//
// Every conversion failure is a HostError with a Quarix:python identifier. Call with the
// interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "quarix/value.h"

namespace quarix::python {

namespace py = pybind11;

// A host value that Python holds: the package's quarix.Value. It owns its value; a value that
// views a lent numpy array also keeps that array (the lender) alive.
class HeldValue {
 public:
  explicit HeldValue(Value value, py::object lender = py::none());
  ~HeldValue();
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;

  const vqArray* get() const { return value_.get(); }
  std::string className() const;
  std::vector<size_t> shape() const;
  bool isLent() const { return !lender_.is_none(); }

 private:
  Value value_;
  py::object lender_;
};

// The host value of object: a new value owned by the caller (every array copied).
Value toHostValue(py::handle object);
// The value that stands for object as a call input: the object itself when it is a HeldValue, a
// lent view when it is an array the host can borrow, else a new value.
std::shared_ptr<HeldValue> holdArgument(py::handle object);
// The Python form of a host value; value is consumed (null gives None).
py::object toPython(Value value);
// As toPython for a value that owner keeps alive (views of its data keep owner alive).
py::object toPython(const vqArray* value, py::handle owner);

}  // namespace quarix::python
