// Host values: the N-dimensional, column-major arrays that pass between the host and its modules,
// and the host memory calls.
//
//   vqArray* out = vqCreateNumericMatrix(3, 1, vqUINT8_CLASS, vqREAL);
//   if (out == nullptr) { /* no memory: the host's byte limit or the system refused */ }
//   static_cast<uint8_t*>(vqGetData(out))[0] = 42;
//   plhs[0] = out;  // handed to the host
//
// Ownership: a create call returns a new value owned by the caller. Inside a module call the host
// records it, and releases at the end of the call whatever was neither stored in an output slot,
// placed into a cell or structure, nor destroyed; likewise memory from vqMalloc/vqCalloc that was
// not freed. Inputs are borrowed and never changed. Text is UTF-16 in character arrays and UTF-8 in
// narrow strings. Sizes and indices are size_t (the platform's width) unless marked int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fl/i18n.h"
#include "fl/visibility.h"

enum vqClassID : std::int32_t {
  vqUNKNOWN_CLASS = 0,
  vqCELL_CLASS = 1,
  vqSTRUCT_CLASS = 2,
  vqLOGICAL_CLASS = 3,
  vqCHAR_CLASS = 4,
  vqDOUBLE_CLASS = 6,
  vqSINGLE_CLASS = 7,
  vqINT8_CLASS = 8,
  vqUINT8_CLASS = 9,
  vqINT16_CLASS = 10,
  vqUINT16_CLASS = 11,
  vqINT32_CLASS = 12,
  vqUINT32_CLASS = 13,
  vqINT64_CLASS = 14,
  vqUINT64_CLASS = 15,
  vqJAVA_CLASS = 17,    // a Java object held through a JNI global reference
  vqOBJECT_CLASS = 18,  // a structure-like value with a class name
};

enum vqComplexity : std::int32_t { vqREAL = 0, vqCOMPLEX = 1 };

using vqLogical = bool;
using vqChar = char16_t;

struct vqArray_tag;
using vqArray = vqArray_tag;

namespace quarix::detail {

// A value's dimension vector: two or more entries, trailing singletons past the second dropped;
// up to four are kept inline, so most values need no allocation for their shape.
class QX_API Dimensions {
 public:
  // Throws std::bad_alloc for a long vector that cannot be stored.
  void assignNormalised(const size_t* dims, size_t count);
  // The same for the two dimensions of a matrix; never throws.
  void assignMatrix(size_t m, size_t n) {
    heap_.reset();
    inline_[0] = m;
    inline_[1] = n;
    count_ = 2;
  }
  const size_t* data() const { return heap_ ? heap_.get() : inline_; }
  size_t size() const { return count_; }
  size_t operator[](size_t i) const { return data()[i]; }

 private:
  size_t inline_[4] = {0, 0, 0, 0};
  std::unique_ptr<size_t[]> heap_;
  size_t count_ = 0;
};

}  // namespace quarix::detail

// How a class-17 value holds its Java reference; the Java bridge supplies these.
struct vqJavaReferenceOps {
  void* (*duplicate)(void* reference);  // a new global reference to the same object
  void (*release)(void* reference);     // deletes the global reference
};

// The value itself. Modules read only the class id and the data pointer directly; everything else
// goes through the calls below.
struct QX_API vqArray_tag {
  vqClassID classId;  // the stored class id; above 16 ask _get_class_id_non_trivial()
  void* data;         // first element of the real data (64-byte aligned), or null when empty

  const size_t* get_dimensions() const;
  // The class of the value where the stored id alone does not tell it (ids above 16).
  vqClassID _get_class_id_non_trivial() const;

  vqArray_tag(const vqArray_tag&) = delete;
  vqArray_tag& operator=(const vqArray_tag&) = delete;

 private:
  vqArray_tag() = default;
  ~vqArray_tag() = default;
  friend struct vqArrayInternals;

  void* imag_ = nullptr;
  void* dataBlock_ = nullptr;  // the allocations behind data and imag_
  void* imagBlock_ = nullptr;
  size_t dataBytes_ = 0;  // bytes of each of data and imag_
  quarix::detail::Dimensions dims_;
  size_t numel_ = 0;
  std::vector<vqArray_tag*> elements_;  // cells: numel; structures: numel x fields, element-major
  std::vector<std::string> fieldNames_;
  std::string className_;  // class 18
  void* javaReference_ = nullptr;
  const vqJavaReferenceOps* javaOps_ = nullptr;
  void* arena_ = nullptr;  // the call that created the value and still owns it, if any
  vqArray_tag* arenaPrevious_ = nullptr;  // neighbours in that call's list of values
  vqArray_tag* arenaNext_ = nullptr;
  bool contained_ = false;  // owned by a cell or structure
  unsigned borrowed_ = 0;   // the number of running calls that have it as an input
};

// Creation. Every create call returns null when the memory cannot be had.
QX_API vqArray* vqCreateDoubleScalar(double value);
QX_API vqArray* vqCreateLogicalScalar(bool value);
QX_API vqArray* vqCreateString(const char* utf8);
QX_API vqArray* vqCreateStringFromUtf16(const vqChar* text, size_t length);
QX_API vqArray* vqCreateCharArray(size_t ndim, const size_t* dims);
QX_API vqArray* vqCreateNumericMatrix(size_t m, size_t n, vqClassID classId,
                                      vqComplexity complexity);
QX_API vqArray* vqCreateNumericArray(size_t ndim, const size_t* dims, vqClassID classId,
                                     vqComplexity complexity);
// As vqCreateNumericMatrix and vqCreateNumericArray, but the data is not zeroed first: for a
// caller that writes every element (and every imaginary part) before anyone reads the value.
QX_API vqArray* vqCreateUninitNumericMatrix(size_t m, size_t n, vqClassID classId,
                                            vqComplexity complexity);
QX_API vqArray* vqCreateUninitNumericArray(size_t ndim, const size_t* dims, vqClassID classId,
                                           vqComplexity complexity);
QX_API vqArray* vqCreateDoubleMatrix(size_t m, size_t n, vqComplexity complexity);
QX_API vqArray* vqCreateLogicalMatrix(size_t m, size_t n);
QX_API vqArray* vqCreateLogicalArray(size_t ndim, const size_t* dims);
QX_API vqArray* vqCreateCellArray(int ndim, const int* dims);
QX_API vqArray* vqCreateCellMatrix(size_t m, size_t n);
QX_API vqArray* vqCreateStructMatrix(size_t m, size_t n, int nfields, const char** fieldNames);
QX_API vqArray* vqCreateStructArray(size_t ndim, const size_t* dims, int nfields,
                                    const char** fieldNames);
// A class-18 value: a structure array with a class name.
QX_API vqArray* vqCreateObjectArray(const char* className, size_t ndim, const size_t* dims,
                                    int nfields, const char** fieldNames);
// A class-17 value that owns reference from now on (also when the call fails and returns null:
// the reference is then released).
QX_API vqArray* vqCreateJavaValue(void* reference, const vqJavaReferenceOps* ops);
// A real numeric or logical value over memory its creator lends: no copy is made, and destroying
// the value leaves data alone. For embedding programs that pass their own arrays to calls as
// inputs (which no module changes). data holds the elements column-major, aligned to the element
// size, and stays valid and unchanged until the value is destroyed; the caller keeps ownership of
// it on success and on failure. Null for an empty shape, another class, or an overflowing shape.
QX_API vqArray* vqCreateLentNumericArray(size_t ndim, const size_t* dims, vqClassID classId,
                                         void* data);
// An independent deep copy owned by the caller.
QX_API vqArray* vqDuplicateArray(const vqArray* value);
QX_API void vqDestroyArray(vqArray* value);

// Shape and class.
QX_API vqClassID vqGetClassID(const vqArray* value);
QX_API const char* vqGetClassName(const vqArray* value);  // "double", ..., or a class-18 name
QX_API size_t vqGetNumberOfDimensions(const vqArray* value);
QX_API const size_t* vqGetDimensions(const vqArray* value);
QX_API size_t vqGetNumberOfElements(const vqArray* value);
QX_API size_t vqGetM(const vqArray* value);
QX_API size_t vqGetN(const vqArray* value);  // product of all dimensions after the first
QX_API size_t vqGetElementSize(const vqArray* value);
QX_API bool vqIsEmpty(const vqArray* value);
QX_API bool vqIsComplex(const vqArray* value);
QX_API bool vqIsNumeric(const vqArray* value);
QX_API bool vqIsChar(const vqArray* value);
QX_API bool vqIsLogical(const vqArray* value);
QX_API bool vqIsCell(const vqArray* value);
QX_API bool vqIsStruct(const vqArray* value);  // class 2 or 18

// Data.
QX_API void* vqGetData(const vqArray* value);
QX_API void* vqGetImagData(const vqArray* value);
QX_API double* vqGetPr(const vqArray* value);
QX_API vqLogical* vqGetLogicals(const vqArray* value);
QX_API vqChar* vqGetChars(const vqArray* value);
QX_API double vqGetScalar(const vqArray* value);  // first element as double; 0 when empty
// Element index (of the real data) as double; 0 past the end or for non-numeric classes.
QX_API double vqGetElementAsDouble(const vqArray* value, size_t index);
QX_API bool vqIsLogicalScalarTrue(const vqArray* value);

// Cells: the cell array owns its elements; a null element reads as empty.
QX_API vqArray* vqGetCell(const vqArray* cell, size_t index);
QX_API void vqSetCell(vqArray* cell, int index, vqArray* value);

// Structures (class 2 and 18). Fields are stored per element in field order.
QX_API int vqGetNumberOfFields(const vqArray* value);
QX_API const char* vqGetFieldNameByNumber(const vqArray* value, int field);
QX_API int vqGetFieldNumber(const vqArray* value, const char* name);  // -1 when absent
QX_API int vqAddField(vqArray* value, const char* name);              // the field number, or -1
QX_API vqArray* vqGetFieldByNumber(const vqArray* value, size_t index, int field);
QX_API void vqSetFieldByNumber(vqArray* value, size_t index, int field, vqArray* fieldValue);
QX_API vqArray* vqGetField(const vqArray* value, size_t index, const char* name);
QX_API vqArray* vqGetField(const vqArray* value, int index, const char* name);
// Takes ownership of fieldValue, destroying the old value; adds the field when it is absent.
QX_API void vqSetField(vqArray* value, size_t index, const char* name, vqArray* fieldValue);
QX_API void vqSetField(vqArray* value, int index, const char* name, vqArray* fieldValue);

// Java values (class 17).
QX_API void* vqGetJavaReference(const vqArray* value);

// The serialised form of value as a new uint8 column owned by the caller (see quarix/serialize.h
// for the option value and the reader). value is only read. Raises quarix::HostError for a Java
// object anywhere in value, for a value nested too deeply, for any other option value and when the
// memory cannot be had.
QX_API vqArray* vqSerializeEx(const vqArray* value, unsigned short option);

// Text. vqArrayToString returns host memory (release with vqFree), null when value is not
// character data. vqGetString returns 0 on success, 1 when value is not character data or the
// text was cut to fit buflen - 1 bytes.
QX_API char* vqArrayToString(const vqArray* value);
QX_API int vqGetString(const vqArray* value, char* buf, int buflen);

// Host memory. Null when the memory cannot be had.
QX_API void* vqMalloc(size_t size);
QX_API void* vqCalloc(size_t count, size_t size);
QX_API void vqFree(void* block);

namespace matrix {

// The characters of a character array as a wide string; a host error for any other value.
QX_API fl::ustring get_ustring(const vqArray* value);

namespace detail {
// Character count and UTF-16 data of a character array; 0 and null for an empty one or any other
// value.
QX_API size_t get_vqchar_ptr_and_len(const vqArray* value, const vqChar*& chars);
// Called inside a catch-all of a character conversion: turns the active exception into a host
// error (throws quarix::HostError).
[[noreturn]] QX_API void char_exception_dispatcher();
}  // namespace detail
}  // namespace matrix

namespace quarix {

// The largest data size in bytes of one array that create calls grant; larger requests return
// null. Starts from the environment variable QUARIX_MAX_ARRAY_BYTES, unlimited when unset.
QX_API size_t arrayByteLimit();
QX_API void setArrayByteLimit(size_t bytes);
constexpr size_t kUnlimitedArrayBytes = static_cast<size_t>(-1);

}  // namespace quarix
