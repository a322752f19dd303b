/*
 * Converts between Python objects and host values in both directions. toHostValue picks a
 * conversion by the object's type, recurses into dicts, sequences and object arrays, and leaves
 * types it has no branch for to numpy. holdArgument wraps that result in a HeldValue, but first
 * tries to pass on an existing one or to lend a numpy array's memory. In the other direction
 * toPython puts the value in a HeldValue and hands that down as owner, so that nested arrays can
 * view the data and keep it alive.
 */
#include "values.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>

#include "python_errors.h"
#include "quarix/internal/call_arena.h"

namespace quarix::python {
namespace {

using namespace pybind11::literals;

using npy = py::detail::npy_api;

struct NumpyClass {
  vqClassID classId;
  char kind;  // numpy's dtype kind: f, i, u, b
  int itemSize;
};

// One row per real class: the numpy dtype that has the same elements.
constexpr NumpyClass kNumpyClasses[] = {
    {vqDOUBLE_CLASS, 'f', 8}, {vqSINGLE_CLASS, 'f', 4},  {vqINT8_CLASS, 'i', 1},
    {vqUINT8_CLASS, 'u', 1},  {vqINT16_CLASS, 'i', 2},   {vqUINT16_CLASS, 'u', 2},
    {vqINT32_CLASS, 'i', 4},  {vqUINT32_CLASS, 'u', 4},  {vqINT64_CLASS, 'i', 8},
    {vqUINT64_CLASS, 'u', 8}, {vqLOGICAL_CLASS, 'b', 1},
};

// Kind and size must both match: 'f' with 4 gives single, while a 2-byte float or a text dtype has
// no row and gives nullopt.
std::optional<vqClassID> classOfKind(char kind, int itemSize) {
  for (const NumpyClass& row : kNumpyClasses) {
    if (row.kind == kind && row.itemSize == itemSize) return row.classId;
  }
  return std::nullopt;
}

// Made once per class and kept for the process's life (values are converted millions of times a
// simulation; a static Python object must not be released after the interpreter has gone).
py::dtype dtypeOf(vqClassID classId) {
  static py::handle made[vqUINT64_CLASS + 1];
  for (const NumpyClass& row : kNumpyClasses) {
    if (row.classId != classId) continue;
    // made is indexed only after a row has matched, so an id without a row never reaches it and
    // ends in the throw below.
    if (!made[classId]) {
      const std::string code =
          row.kind == 'b' ? "?" : std::string(1, row.kind) + std::to_string(row.itemSize);
      made[classId] = py::dtype(code).release();
    }
    return py::reinterpret_borrow<py::dtype>(made[classId]);
  }
  throw host_errors::python::unsupportedValue("class " + std::to_string(classId));
}

// Kept for the process's life, as a static Python object must not be released after the
// interpreter has gone.
py::handle numpy() {
  static const py::handle module = py::module_::import("numpy").release();
  return module;
}

std::string typeName(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__qualname__"));
}

Value created(vqArray* value) {
  if (value == nullptr) throw host_errors::python::outOfMemory();
  return Value(value);
}

// The host's dimensions of a numpy shape: a 0-D array is 1x1, a 1-D array a 1xN row.
std::vector<size_t> hostDims(const py::array& array) {
  std::vector<size_t> dims(array.shape(), array.shape() + array.ndim());
  if (dims.empty()) return {1, 1};
  if (dims.size() == 1) dims.insert(dims.begin(), 1);
  return dims;
}

// Each stride is the item size times the sizes before it: shape 2, 3, 4 with 8-byte items gives 8,
// 16, 48.
std::vector<py::ssize_t> columnMajorStrides(const std::vector<py::ssize_t>& shape,
                                            py::ssize_t itemSize) {
  std::vector<py::ssize_t> strides(shape.size());
  py::ssize_t stride = itemSize;
  for (size_t i = 0; i < shape.size(); ++i) {
    strides[i] = stride;
    // A size of 0 counts as 1, so that the later strides don't collapse to 0.
    stride *= std::max<py::ssize_t>(shape[i], 1);
  }
  return strides;
}

// A numpy array over host data laid out column-major, kept valid by owner.
py::array columnMajorView(const py::dtype& dtype, const std::vector<py::ssize_t>& shape, void* data,
                          py::handle owner) {
  return py::array(dtype, shape, columnMajorStrides(shape, dtype.itemsize()), data, owner);
}

// Copies source, in its logical element order, into data laid out column-major: one pass.
void copyInto(const py::array& source, const py::dtype& dtype, void* data) {
  const int flags = py::detail::array_proxy(source.ptr())->flags;
  const bool native = source.dtype().byteorder() != '>';
  // The bytes can be taken as they are only when element order and byte order already match the
  // host's; the item type matches because arrayValue chose the class from it. Only '>' counts as
  // foreign, so the machine is taken to be little-endian.
  if ((flags & npy::NPY_ARRAY_F_CONTIGUOUS_) && native && source.dtype().kind() != 'c') {
    std::memcpy(data, source.data(), static_cast<size_t>(source.nbytes()));
    return;
  }
  const std::vector<py::ssize_t> shape(source.shape(), source.shape() + source.ndim());
  // Without a base pybind11 would copy the data into an array of its own, and copyto would fill
  // that copy. The capsule serves as the base, and its empty destructor leaves data to the host
  // value.
  const py::capsule unowned(data, [](void*) {});
  numpy().attr("copyto")(columnMajorView(dtype, shape, data, unowned), source);
}

Value arrayValue(const py::array& array, py::handle original) {
  const char kind = array.dtype().kind();
  const bool complex = kind == 'c';
  // A complex item holds two parts, so 16 bytes give a part size of 8 and with it the double
  // class.
  const int partSize = static_cast<int>(array.dtype().itemsize()) / (complex ? 2 : 1);
  const std::optional<vqClassID> classId = classOfKind(complex ? 'f' : kind, partSize);
  if (!classId)
    throw host_errors::python::unsupportedValue(typeName(original) + " of dtype " +
                                                std::string(py::str(array.dtype())));
  const std::vector<size_t> dims = hostDims(array);
  Value value = created(
      vqCreateUninitNumericArray(dims.size(), dims.data(), *classId, complex ? vqCOMPLEX : vqREAL));
  if (array.size() == 0) return value;
  const py::dtype part = dtypeOf(*classId);
  if (!complex) {
    copyInto(array, part, vqGetData(value.get()));
  } else {
    // The host keeps real and imaginary parts in separate blocks, so each is copied on its own
    // through numpy's view of that part.
    copyInto(array.attr("real"), part, vqGetData(value.get()));
    copyInto(array.attr("imag"), part, vqGetImagData(value.get()));
  }
  return value;
}

Value textValue(const py::str& text) {
  // The value's length counts UTF-16 units, so a character beyond U+FFFF takes two elements.
  const std::u16string units = text.cast<std::u16string>();
  return created(vqCreateStringFromUtf16(units.data(), units.size()));
}

std::vector<std::string> fieldNames(const py::dict& dict) {
  std::vector<std::string> names;
  for (auto item : dict) {
    if (!py::isinstance<py::str>(item.first)) {
      throw host_errors::python::fieldName(std::string(py::repr(item.first)));
    }
    names.push_back(item.first.cast<std::string>());
  }
  return names;
}

// A 1xN structure of dicts with the same keys.
Value structureValue(const std::vector<py::dict>& elements) {
  // elements must not be empty. The first dict sets the field order, and the others are read by
  // name, so their own key order doesn't matter.
  const std::vector<std::string> names = fieldNames(elements.front());
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  Value value = created(
      vqCreateStructMatrix(1, elements.size(), static_cast<int>(names.size()), pointers.data()));
  for (size_t i = 0; i < elements.size(); ++i) {
    for (int f = 0; f < static_cast<int>(names.size()); ++f) {
      vqSetFieldByNumber(value.get(), i, f, toHostValue(elements[i][py::str(names[f])]).release());
    }
  }
  return value;
}

// Dicts with one set of keys, when every element of the sequence is one.
std::optional<std::vector<py::dict>> dictsWithSameKeys(const py::sequence& sequence) {
  std::vector<py::dict> dicts;
  for (py::handle element : sequence) {
    if (!py::isinstance<py::dict>(element)) return std::nullopt;
    dicts.push_back(py::reinterpret_borrow<py::dict>(element));
    // Key views compare as sets, so keys a, b and b, a match. Comparing each dict with the first
    // is enough.
    if (!dicts.front().attr("keys")().equal(dicts.back().attr("keys")())) return std::nullopt;
  }
  if (dicts.empty()) return std::nullopt;
  return dicts;
}

Value sequenceValue(const py::sequence& sequence) {
  if (auto dicts = dictsWithSameKeys(sequence)) return structureValue(*dicts);
  const size_t count = py::len(sequence);
  // [{'a': 1}, {'b': 2}] ends here as a 1x2 cell of two structures, since their keys differ. An
  // empty sequence becomes a 1x0 cell.
  Value cell = created(vqCreateCellMatrix(1, count));
  for (size_t i = 0; i < count; ++i) {
    vqSetCell(cell.get(), static_cast<int>(i), toHostValue(sequence[i]).release());
  }
  return cell;
}

Value objectArrayValue(const py::array& array) {
  const std::vector<size_t> dims = hostDims(array);
  const std::vector<int> intDims(dims.begin(), dims.end());
  Value cell = created(vqCreateCellArray(static_cast<int>(intDims.size()), intDims.data()));
  // Raveling in F order lists the elements as the host counts them: in a 2x3 array the element [0,
  // 1] comes third and goes to cell 2.
  const py::list elements = array.attr("ravel")("F").attr("tolist")();
  for (size_t i = 0; i < elements.size(); ++i) {
    vqSetCell(cell.get(), static_cast<int>(i), toHostValue(elements[i]).release());
  }
  return cell;
}

bool isVector(const vqArray* value) {
  const size_t ndim = vqGetNumberOfDimensions(value);
  const size_t* dims = vqGetDimensions(value);
  return ndim == 2 && (dims[0] <= 1 || dims[1] <= 1);
}

std::vector<py::ssize_t> shapeOf(const vqArray* value) {
  const size_t* dims = vqGetDimensions(value);
  return std::vector<py::ssize_t>(dims, dims + vqGetNumberOfDimensions(value));
}

py::object textObject(const vqArray* value) {
  const vqChar* chars = vqGetChars(value);
  const size_t rows = vqGetM(value), columns = vqGetN(value);
  auto row = [&](size_t r) {
    std::u16string units(columns, u'\0');
    // chars is column-major: with 2 rows, the unit in row 1, column 2 is at 1 + 2 * 2 = 5.
    for (size_t c = 0; c < columns; ++c) units[c] = chars[r + c * rows];
    return py::cast(units);
  };
  if (rows <= 1) return rows == 0 ? py::str("") : row(0);
  py::list lines;
  for (size_t r = 0; r < rows; ++r) lines.append(row(r));
  return lines;
}

// Elements in column-major order, as a list for a vector (or empty) value and a numpy object
// array of the value's shape otherwise.
py::object arrangedLike(const vqArray* value, const py::list& elements) {
  if (isVector(value) || elements.empty()) return elements;
  py::array objects = numpy().attr("empty")(elements.size(), "dtype"_a = "object");
  // Stored one by one, as numpy would unpack nested lists into further dimensions if it were given
  // the whole list.
  for (size_t i = 0; i < elements.size(); ++i) objects[py::int_(i)] = elements[i];
  return objects.attr("reshape")(shapeOf(value), "order"_a = "F");
}

py::object structureObject(const vqArray* value, py::handle owner) {
  const int fields = vqGetNumberOfFields(value);
  py::list elements;
  for (size_t i = 0; i < vqGetNumberOfElements(value); ++i) {
    py::dict element;
    for (int f = 0; f < fields; ++f) {
      // A field's value is part of the structure, so it shares the structure's owner; a null field
      // becomes None.
      element[py::str(vqGetFieldNameByNumber(value, f))] =
          toPython(vqGetFieldByNumber(value, i, f), owner);
    }
    elements.append(element);
  }
  if (vqGetNumberOfElements(value) == 1) return elements[0];
  return arrangedLike(value, elements);
}

py::object numericObject(const vqArray* value, py::handle owner) {
  const py::dtype dtype = dtypeOf(vqGetClassID(value));
  const std::vector<py::ssize_t> shape = shapeOf(value);
  if (vqGetData(value) == nullptr) return py::array(dtype, shape);
  if (!vqIsComplex(value)) return columnMajorView(dtype, shape, vqGetData(value), owner);
  // Complex values keep their parts apart; numpy interleaves them.
  py::array complex = numpy().attr("empty")(shape, "dtype"_a = dtype.itemsize() == 8 ? "c16" : "c8",
                                            "order"_a = "F");
  // Assigning to real and imag writes into the new array's own memory, so these views are
  // temporary and the result doesn't depend on owner.
  complex.attr("real") = columnMajorView(dtype, shape, vqGetData(value), owner);
  complex.attr("imag") = columnMajorView(dtype, shape, vqGetImagData(value), owner);
  return complex;
}

bool isHostObject(const vqArray* value) {
  return vqGetClassID(value) == vqJAVA_CLASS || vqGetClassID(value) == vqOBJECT_CLASS;
}

}  // namespace

HeldValue::HeldValue(Value value, py::object lender)
    : value_(std::move(value)), lender_(std::move(lender)) {
  // Made inside a call (a Python model's arguments): Python owns it now, not the call.
  if (auto* arena = internal::CallArena::current(); arena != nullptr && arena->owns(value_.get())) {
    arena->transfer(value_.get(), nullptr);
  }
}

// The value goes before its lender, whose data it views.
HeldValue::~HeldValue() { value_.reset(); }

std::string HeldValue::className() const { return vqGetClassName(value_.get()); }

std::vector<size_t> HeldValue::shape() const {
  const size_t* dims = vqGetDimensions(value_.get());
  return std::vector<size_t>(dims, dims + vqGetNumberOfDimensions(value_.get()));
}

Value toHostValue(py::handle object) {
  if (object.is_none()) return created(vqCreateDoubleMatrix(0, 0, vqREAL));
  if (py::isinstance<HeldValue>(object)) {
    return created(vqDuplicateArray(object.cast<const HeldValue&>().get()));
  }
  if (py::isinstance<py::bool_>(object)) {
    return created(vqCreateLogicalScalar(object.cast<bool>()));
  }
  // Exact types only: a subclass goes on to numpy and takes the class of the dtype found there. An
  // int is turned into a double, so one beyond 2^53 may be rounded.
  if (PyLong_CheckExact(object.ptr()) || PyFloat_CheckExact(object.ptr())) {
    return created(vqCreateDoubleScalar(object.cast<double>()));
  }
  if (py::isinstance<py::str>(object)) return textValue(py::reinterpret_borrow<py::str>(object));
  if (py::isinstance<py::dict>(object)) {
    return structureValue({py::reinterpret_borrow<py::dict>(object)});
  }
  // Taken before numpy sees it, so [1, 2, 3] becomes a 1x3 cell and not a numeric array.
  if (py::isinstance<py::list>(object) || py::isinstance<py::tuple>(object)) {
    return sequenceValue(py::reinterpret_borrow<py::sequence>(object));
  }
  py::array array;
  try {
    array = numpy().attr("asarray")(object);
  } catch (const py::error_already_set&) {
    throw host_errors::python::unsupportedValue(typeName(object));
  }
  if (array.dtype().kind() == 'O') {
    // numpy wraps an object it doesn't know in a 0-D object array. Passing that on would unwrap
    // the same object and come back here without end, so only what was an array to begin with goes
    // through.
    if (!py::isinstance<py::array>(object))
      throw host_errors::python::unsupportedValue(typeName(object));
    return objectArrayValue(array);
  }
  return arrayValue(array, object);
}

std::shared_ptr<HeldValue> holdArgument(py::handle object) {
  if (py::isinstance<HeldValue>(object)) return object.cast<std::shared_ptr<HeldValue>>();
  if (py::isinstance<py::array>(object)) {
    const auto array = py::reinterpret_borrow<py::array>(object);
    const int flags = py::detail::array_proxy(array.ptr())->flags;
    // Complex has no row in kNumpyClasses, so such an array isn't lent: the host needs its parts
    // apart.
    const auto classId =
        classOfKind(array.dtype().kind(), static_cast<int>(array.dtype().itemsize()));
    // A contiguous 1-D array counts as Fortran-ordered too and can be lent, while a C-ordered 3x4
    // array is copied.
    const bool lendable = classId && array.ndim() > 0 && array.size() > 0 &&
                          (flags & npy::NPY_ARRAY_F_CONTIGUOUS_) &&
                          (flags & npy::NPY_ARRAY_ALIGNED_) && array.dtype().byteorder() != '>';
    if (lendable) {
      const std::vector<size_t> dims = hostDims(array);
      Value lent = created(vqCreateLentNumericArray(dims.size(), dims.data(), *classId,
                                                    const_cast<void*>(array.data())));
      return std::make_shared<HeldValue>(std::move(lent), array);
    }
  }
  return std::make_shared<HeldValue>(toHostValue(object));
}

py::object toPython(Value value) {
  if (!value) return py::none();
  if (isHostObject(value.get())) return py::cast(std::make_shared<HeldValue>(std::move(value)));
  // This HeldValue becomes the Python object that views take as their base. When the result has no
  // views, as with text, the value is freed on return.
  auto held = std::make_shared<HeldValue>(std::move(value));
  const py::object owner = py::cast(held);
  return toPython(held->get(), owner);
}

py::object toPython(const vqArray* value, py::handle owner) {
  if (value == nullptr) return py::none();
  // value belongs to owner, and a HeldValue needs one of its own, hence the duplicate.
  if (isHostObject(value)) return toPython(Value(vqDuplicateArray(value)));
  if (vqIsNumeric(value) || vqIsLogical(value)) return numericObject(value, owner);
  if (vqIsChar(value)) return textObject(value);
  if (vqIsStruct(value)) return structureObject(value, owner);
  if (vqIsCell(value)) {
    py::list elements;
    for (size_t i = 0; i < vqGetNumberOfElements(value); ++i) {
      elements.append(toPython(vqGetCell(value, i), owner));
    }
    return arrangedLike(value, elements);
  }
  throw host_errors::python::unsupportedValue(vqGetClassName(value));
}

}  // namespace quarix::python
