// Creating, copying and destroying values; their shape, class and data.
#include "quarix/array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "data_blocks.h"
#include "quarix/internal/call_arena.h"
#include "quarix/visit_numeric.h"
#include "small_values.h"
#include "value_internals.h"

using quarix::detail::adoptAsElement;
using quarix::detail::allocateData;
using quarix::detail::byteLimit;
using quarix::detail::Fill;
using quarix::detail::holdsFields;
using quarix::detail::holdsNumbers;
using quarix::detail::holdsPlainData;
using quarix::detail::keepSmallValue;
using quarix::detail::kSmallValueBytes;
using quarix::detail::mut;
using quarix::detail::releaseData;
using quarix::detail::takeSmallValue;
using quarix::internal::CallArena;

namespace {

size_t elementSizeOf(vqClassID classId) {
  if (classId == vqCHAR_CLASS) return sizeof(vqChar);
  if (classId == vqCELL_CLASS || holdsFields(classId) || classId == vqJAVA_CLASS) {
    return sizeof(void*);
  }
  return quarix::visitNumeric(classId,
                              [](auto type) { return sizeof(typename decltype(type)::type); });
}

bool productOf(std::span<const size_t> factors, size_t& product) {
  product = 1;
  for (size_t factor : factors) {
    if (__builtin_mul_overflow(product, factor, &product)) return false;
  }
  return true;
}

void adoptByCurrentCall(vqArray* value) {
  if (CallArena* arena = CallArena::current()) arena->adoptValue(value);
}

// A new real m x n value of plain data, elementSize bytes an element, from a shell kept for reuse
// (small_values.h); null when the value is not small or no shell is kept.
// Inlined: it is most of the work of the commonest creation calls.
[[gnu::always_inline]] inline vqArray* createKeptMatrix(vqClassID classId, size_t elementSize,
                                                        size_t m, size_t n, Fill fill) {
  if (m > kSmallValueBytes || n > kSmallValueBytes) return nullptr;  // so that nothing overflows
  const size_t numel = m * n;
  const size_t bytes = numel * elementSize;
  if (bytes > kSmallValueBytes || bytes > byteLimit.load(std::memory_order_relaxed)) return nullptr;
  vqArray* value = takeSmallValue();
  if (value == nullptr) return nullptr;
  value->classId = classId;
  In::dims(value).assignMatrix(m, n);
  In::numel(value) = numel;
  In::dataBytes(value) = bytes;
  if (fill == Fill::zeroed) std::memset(value->data, 0, kSmallValueBytes);  // a few stores
  adoptByCurrentCall(value);
  return value;
}

// A new value of any class with zeroed data (or, with Fill::unspecified, data its creator will
// overwrite); null when the shape overflows or memory is short. fieldCount applies to structures.
vqArray* createValue(vqClassID classId, std::span<const size_t> givenDims, vqComplexity complexity,
                     size_t fieldCount = 0, Fill fill = Fill::zeroed) {
  if (givenDims.size() == 2 && complexity == vqREAL && holdsPlainData(classId)) {
    vqArray* value =
        createKeptMatrix(classId, elementSizeOf(classId), givenDims[0], givenDims[1], fill);
    if (value != nullptr) return value;
  }
  const size_t elementSize = elementSizeOf(classId);
  if (elementSize == 0) return nullptr;
  if (complexity == vqCOMPLEX && !holdsNumbers(classId)) return nullptr;
  try {
    size_t numel = 0;
    size_t slots = 0;
    size_t bytes = 0;
    if (!productOf(givenDims, numel)) return nullptr;
    if (givenDims.empty()) numel = 0;  // no dimensions is 0x0
    const size_t slotsPerElement = holdsFields(classId) ? fieldCount : 1;
    if (__builtin_mul_overflow(numel, slotsPerElement, &slots)) return nullptr;
    if (__builtin_mul_overflow(slots, elementSize, &bytes)) return nullptr;
    const size_t planes = complexity == vqCOMPLEX ? 2 : 1;
    if (bytes > quarix::arrayByteLimit() / planes) return nullptr;

    vqArray* value = In::make();
    if (value == nullptr) return nullptr;
    value->classId = classId;
    value->data = nullptr;
    In::dims(value).assignNormalised(givenDims.data(), givenDims.size());
    In::numel(value) = numel;
    if (holdsPlainData(classId)) {
      In::dataBytes(value) = bytes;
      value->data = allocateData(bytes, In::dataBlock(value), fill);
      if (complexity == vqCOMPLEX) {
        In::imag(value) = allocateData(bytes, In::imagBlock(value), fill);
      }
      if (value->data == nullptr || (complexity == vqCOMPLEX && In::imag(value) == nullptr)) {
        vqDestroyArray(value);
        return nullptr;
      }
    } else if (classId != vqJAVA_CLASS) {
      In::elements(value).assign(slots, nullptr);
    }
    adoptByCurrentCall(value);
    return value;
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

vqArray* createValue(vqClassID classId, std::initializer_list<size_t> dims,
                     vqComplexity complexity = vqREAL) {
  return createValue(classId, std::span<const size_t>(dims.begin(), dims.size()), complexity);
}

std::vector<size_t> dimsFromInts(int ndim, const int* dims) {
  std::vector<size_t> result;
  for (int i = 0; i < ndim; ++i) result.push_back(dims[i] < 0 ? 0 : static_cast<size_t>(dims[i]));
  return result;
}

vqArray* createStructure(vqClassID classId, std::span<const size_t> dims, int nfields,
                         const char** fieldNames) {
  if (nfields < 0) return nullptr;
  vqArray* value = createValue(classId, dims, vqREAL, static_cast<size_t>(nfields));
  if (value == nullptr) return nullptr;
  try {
    for (int i = 0; i < nfields; ++i) In::fieldNames(value).emplace_back(fieldNames[i]);
  } catch (const std::bad_alloc&) {
    vqDestroyArray(value);
    return nullptr;
  }
  return value;
}

}  // namespace

namespace quarix::detail {

void Dimensions::assignNormalised(const size_t* dims, size_t count) {
  // Two dimensions at least; trailing singletons past the second dropped.
  while (count > 2 && dims[count - 1] == 1) --count;
  const size_t stored = std::max<size_t>(count, 2);
  size_t* target = inline_;
  heap_.reset();
  if (stored > std::size(inline_)) {
    heap_.reset(new size_t[stored]);
    target = heap_.get();
  }
  if (count == 0) {
    target[0] = target[1] = 0;
  } else if (count == 1) {
    target[0] = dims[0];
    target[1] = 1;
  } else {
    std::copy_n(dims, count, target);
  }
  count_ = stored;
}

}  // namespace quarix::detail

// --- members ---------------------------------------------------------------------------------

const size_t* vqArray_tag::get_dimensions() const { return dims_.data(); }

vqClassID vqArray_tag::_get_class_id_non_trivial() const { return classId; }

// --- creation --------------------------------------------------------------------------------

vqArray* vqCreateDoubleScalar(double value) {
  vqArray* result = createValue(vqDOUBLE_CLASS, {1, 1});
  if (result != nullptr) *static_cast<double*>(result->data) = value;
  return result;
}

vqArray* vqCreateLogicalScalar(bool value) {
  vqArray* result = createValue(vqLOGICAL_CLASS, {1, 1});
  if (result != nullptr) *static_cast<vqLogical*>(result->data) = value;
  return result;
}

vqArray* vqCreateStringFromUtf16(const vqChar* text, size_t length) {
  vqArray* result = createValue(vqCHAR_CLASS, {1, length});
  if (result != nullptr && length != 0) std::memcpy(result->data, text, length * sizeof(vqChar));
  return result;
}

vqArray* vqCreateCharArray(size_t ndim, const size_t* dims) {
  return createValue(vqCHAR_CLASS, std::span<const size_t>(dims, ndim), vqREAL);
}

vqArray* vqCreateNumericMatrix(size_t m, size_t n, vqClassID classId, vqComplexity complexity) {
  const size_t dims[] = {m, n};
  return vqCreateNumericArray(2, dims, classId, complexity);
}

vqArray* vqCreateNumericArray(size_t ndim, const size_t* dims, vqClassID classId,
                              vqComplexity complexity) {
  if (!holdsNumbers(classId) && classId != vqLOGICAL_CLASS) return nullptr;
  return createValue(classId, std::span<const size_t>(dims, ndim), complexity);
}

vqArray* vqCreateUninitNumericMatrix(size_t m, size_t n, vqClassID classId,
                                     vqComplexity complexity) {
  const size_t dims[] = {m, n};
  return vqCreateUninitNumericArray(2, dims, classId, complexity);
}

vqArray* vqCreateUninitNumericArray(size_t ndim, const size_t* dims, vqClassID classId,
                                    vqComplexity complexity) {
  if (!holdsNumbers(classId) && classId != vqLOGICAL_CLASS) return nullptr;
  return createValue(classId, std::span<const size_t>(dims, ndim), complexity, 0,
                     Fill::unspecified);
}

vqArray* vqCreateDoubleMatrix(size_t m, size_t n, vqComplexity complexity) {
  if (complexity == vqREAL) {
    vqArray* value = createKeptMatrix(vqDOUBLE_CLASS, sizeof(double), m, n, Fill::zeroed);
    if (value != nullptr) return value;
  }
  return vqCreateNumericMatrix(m, n, vqDOUBLE_CLASS, complexity);
}

vqArray* vqCreateLogicalMatrix(size_t m, size_t n) { return createValue(vqLOGICAL_CLASS, {m, n}); }

vqArray* vqCreateLogicalArray(size_t ndim, const size_t* dims) {
  return createValue(vqLOGICAL_CLASS, std::span<const size_t>(dims, ndim), vqREAL);
}

vqArray* vqCreateCellArray(int ndim, const int* dims) {
  const std::vector<size_t> sizes = dimsFromInts(ndim, dims);
  return createValue(vqCELL_CLASS, sizes, vqREAL);
}

vqArray* vqCreateCellMatrix(size_t m, size_t n) { return createValue(vqCELL_CLASS, {m, n}); }

vqArray* vqCreateStructMatrix(size_t m, size_t n, int nfields, const char** fieldNames) {
  const size_t dims[] = {m, n};
  return createStructure(vqSTRUCT_CLASS, dims, nfields, fieldNames);
}

vqArray* vqCreateStructArray(size_t ndim, const size_t* dims, int nfields,
                             const char** fieldNames) {
  return createStructure(vqSTRUCT_CLASS, std::span<const size_t>(dims, ndim), nfields, fieldNames);
}

vqArray* vqCreateObjectArray(const char* className, size_t ndim, const size_t* dims, int nfields,
                             const char** fieldNames) {
  if (className == nullptr) return nullptr;
  vqArray* value =
      createStructure(vqOBJECT_CLASS, std::span<const size_t>(dims, ndim), nfields, fieldNames);
  if (value == nullptr) return nullptr;
  try {
    In::className(value) = className;
  } catch (const std::bad_alloc&) {
    vqDestroyArray(value);
    return nullptr;
  }
  return value;
}

vqArray* vqCreateJavaValue(void* reference, const vqJavaReferenceOps* ops) {
  vqArray* value = createValue(vqJAVA_CLASS, {1, 1});
  if (value == nullptr) {
    if (reference != nullptr && ops != nullptr) ops->release(reference);
    return nullptr;
  }
  In::javaReference(value) = reference;
  In::javaOps(value) = ops;
  return value;
}

vqArray* vqCreateLentNumericArray(size_t ndim, const size_t* dims, vqClassID classId, void* data) {
  if ((!holdsNumbers(classId) && classId != vqLOGICAL_CLASS) || data == nullptr) return nullptr;
  size_t numel = 0;
  size_t bytes = 0;
  if (ndim == 0 || !productOf(std::span<const size_t>(dims, ndim), numel) || numel == 0 ||
      __builtin_mul_overflow(numel, elementSizeOf(classId), &bytes)) {
    return nullptr;
  }
  vqArray* value = In::make();
  if (value == nullptr) return nullptr;
  try {
    In::dims(value).assignNormalised(dims, ndim);
  } catch (const std::bad_alloc&) {
    In::destroy(value);
    return nullptr;
  }
  value->classId = classId;
  value->data = data;  // no data block: nothing to release, and never kept as a small value
  In::numel(value) = numel;
  In::dataBytes(value) = bytes;
  adoptByCurrentCall(value);
  return value;
}

vqArray* vqDuplicateArray(const vqArray* source) {
  if (source == nullptr) return nullptr;
  vqArray* in = mut(source);
  const vqComplexity complexity = In::imag(in) != nullptr ? vqCOMPLEX : vqREAL;
  const size_t fields = In::fieldNames(in).size();
  const auto& dims = In::dims(in);
  vqArray* copy = createValue(source->classId, std::span<const size_t>(dims.data(), dims.size()),
                              complexity, fields);
  if (copy == nullptr) return nullptr;
  try {
    In::fieldNames(copy) = In::fieldNames(in);
    In::className(copy) = In::className(in);
    if (source->data != nullptr) std::memcpy(copy->data, source->data, In::dataBytes(in));
    if (In::imag(in) != nullptr) std::memcpy(In::imag(copy), In::imag(in), In::dataBytes(in));
    auto& from = In::elements(in);
    auto& to = In::elements(copy);
    for (size_t i = 0; i < from.size(); ++i) {
      if (from[i] == nullptr) continue;
      vqArray* element = vqDuplicateArray(from[i]);
      if (element == nullptr) throw std::bad_alloc();
      to[i] = adoptAsElement(element);
    }
    if (source->classId == vqJAVA_CLASS && In::javaReference(in) != nullptr) {
      In::javaOps(copy) = In::javaOps(in);
      In::javaReference(copy) = In::javaOps(in)->duplicate(In::javaReference(in));
    }
  } catch (const std::bad_alloc&) {
    vqDestroyArray(copy);
    return nullptr;
  }
  return copy;
}

void vqDestroyArray(vqArray* value) {
  // A container's element is the container's, and a call's input its caller's.
  if (value == nullptr || In::contained(value) || In::borrowed(value) > 0) return;
  if (auto* arena = static_cast<CallArena*>(In::arena(value))) arena->forgetValue(value);
  if (keepSmallValue(value)) return;
  for (vqArray* element : In::elements(value)) {
    if (element == nullptr) continue;
    In::contained(element) = false;
    vqDestroyArray(element);
  }
  releaseData(In::dataBlock(value), In::dataBytes(value));
  releaseData(In::imagBlock(value), In::dataBytes(value));
  if (In::javaReference(value) != nullptr && In::javaOps(value) != nullptr) {
    In::javaOps(value)->release(In::javaReference(value));
  }
  In::destroy(value);
}

// --- shape and class -------------------------------------------------------------------------

vqClassID vqGetClassID(const vqArray* value) { return value->classId; }

const char* vqGetClassName(const vqArray* value) {
  switch (value->classId) {
    case vqCELL_CLASS:
      return "cell";
    case vqSTRUCT_CLASS:
      return "struct";
    case vqLOGICAL_CLASS:
      return "logical";
    case vqCHAR_CLASS:
      return "char";
    case vqDOUBLE_CLASS:
      return "double";
    case vqSINGLE_CLASS:
      return "single";
    case vqINT8_CLASS:
      return "int8";
    case vqUINT8_CLASS:
      return "uint8";
    case vqINT16_CLASS:
      return "int16";
    case vqUINT16_CLASS:
      return "uint16";
    case vqINT32_CLASS:
      return "int32";
    case vqUINT32_CLASS:
      return "uint32";
    case vqINT64_CLASS:
      return "int64";
    case vqUINT64_CLASS:
      return "uint64";
    case vqJAVA_CLASS:
      return "java";
    case vqOBJECT_CLASS:
      return In::className(mut(value)).c_str();
    default:
      return "unknown";
  }
}

size_t vqGetNumberOfDimensions(const vqArray* value) { return In::dims(mut(value)).size(); }
const size_t* vqGetDimensions(const vqArray* value) { return value->get_dimensions(); }
size_t vqGetNumberOfElements(const vqArray* value) { return In::numel(mut(value)); }
size_t vqGetM(const vqArray* value) { return In::dims(mut(value))[0]; }

size_t vqGetN(const vqArray* value) {
  const auto& dims = In::dims(mut(value));
  size_t n = 1;
  for (size_t i = 1; i < dims.size(); ++i) n *= dims[i];
  return n;
}

size_t vqGetElementSize(const vqArray* value) { return elementSizeOf(value->classId); }
bool vqIsEmpty(const vqArray* value) { return In::numel(mut(value)) == 0; }
bool vqIsComplex(const vqArray* value) { return In::imag(mut(value)) != nullptr; }
bool vqIsNumeric(const vqArray* value) { return holdsNumbers(value->classId); }
bool vqIsChar(const vqArray* value) { return value->classId == vqCHAR_CLASS; }
bool vqIsLogical(const vqArray* value) { return value->classId == vqLOGICAL_CLASS; }
bool vqIsCell(const vqArray* value) { return value->classId == vqCELL_CLASS; }
bool vqIsStruct(const vqArray* value) { return holdsFields(value->classId); }

// --- data ------------------------------------------------------------------------------------

void* vqGetData(const vqArray* value) { return value->data; }
void* vqGetImagData(const vqArray* value) { return In::imag(mut(value)); }
double* vqGetPr(const vqArray* value) { return static_cast<double*>(value->data); }
vqLogical* vqGetLogicals(const vqArray* value) {
  return value->classId == vqLOGICAL_CLASS ? static_cast<vqLogical*>(value->data) : nullptr;
}
vqChar* vqGetChars(const vqArray* value) {
  return value->classId == vqCHAR_CLASS ? static_cast<vqChar*>(value->data) : nullptr;
}

double vqGetElementAsDouble(const vqArray* value, size_t index) {
  if (value == nullptr || index >= In::numel(mut(value)) || value->data == nullptr) return 0.0;
  if (value->classId == vqDOUBLE_CLASS) return static_cast<const double*>(value->data)[index];
  if (value->classId == vqCHAR_CLASS) return static_cast<const vqChar*>(value->data)[index];
  return quarix::visitNumeric(value->classId, [&](auto type) {
    using T = typename decltype(type)::type;
    return static_cast<double>(static_cast<const T*>(value->data)[index]);
  });
}

double vqGetScalar(const vqArray* value) { return vqGetElementAsDouble(value, 0); }

bool vqIsLogicalScalarTrue(const vqArray* value) {
  return value != nullptr && value->classId == vqLOGICAL_CLASS && In::numel(mut(value)) == 1 &&
         *static_cast<const vqLogical*>(value->data);
}

void* vqGetJavaReference(const vqArray* value) {
  return value->classId == vqJAVA_CLASS ? In::javaReference(mut(value)) : nullptr;
}
