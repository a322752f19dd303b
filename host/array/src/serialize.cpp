// vqSerializeEx: the writer of the host's serialised values (format: serialized_format.md).
// One walk measures the value and refuses what cannot be written, a second writes it into a
// column of exactly that size, so element data is copied once, as it lies in memory.
#include <string>

#include "bulk_copy.h"
#include "quarix/array.h"
#include "quarix/array_errors.h"
#include "quarix/serialize.h"
#include "serialized_format.h"

namespace quarix::internal::serialized {
namespace {

// Counts the bytes a value takes, for the size of the column.
class ByteCounter {
 public:
  void putBytes(const void*, std::size_t count) { size_ += count; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes into a column that a ByteCounter measured.
class ByteWriter {
 public:
  explicit ByteWriter(std::uint8_t* out) : out_(out) {}
  void putBytes(const void* bytes, std::size_t count) {
    bulkCopy(out_, bytes, count);
    out_ += count;
  }

 private:
  std::uint8_t* out_;
};

bool holdsElementData(vqClassID classId) {
  return classId == vqLOGICAL_CLASS || classId == vqCHAR_CLASS ||
         (classId >= vqDOUBLE_CLASS && classId <= vqUINT64_CLASS);
}

// Walks a value in record order, handing every byte to Sink.
template <class Sink>
class ValueEncoder {
 public:
  explicit ValueEncoder(Sink& sink) : sink_(sink) {}

  void encodeDocument(const vqArray* value) {
    sink_.putBytes(kMagic.data(), kMagic.size());
    putNumber(kVersion);
    encode(value, 1);
  }

 private:
  template <class Number>
  void putNumber(Number number) {
    sink_.putBytes(&number, sizeof number);
  }

  void putText(const std::string& text) {
    putNumber(static_cast<std::uint32_t>(text.size()));
    sink_.putBytes(text.data(), text.size());
  }

  void encode(const vqArray* value, int level) {
    if (value == nullptr) {
      putNumber(kAbsentTag);
      return;
    }
    if (level > kMaxNesting) {
      throw host_errors::serialize::tooDeep(kMaxNesting);
    }
    const vqClassID classId = value->classId;
    if (classId == vqJAVA_CLASS) {
      throw host_errors::serialize::javaValue();
    }
    const bool hasElements = classId == vqCELL_CLASS || vqIsStruct(value);
    if (!hasElements && !holdsElementData(classId)) {
      throw host_errors::serialize::unsupportedClass(static_cast<int>(classId));
    }
    putNumber(static_cast<std::uint8_t>(classId));
    putNumber(static_cast<std::uint8_t>(vqIsComplex(value) ? kComplexFlag : 0));
    encodeDimensions(value);
    if (classId == vqCELL_CLASS) {
      encodeCells(value, level);
    } else if (hasElements) {
      encodeFields(value, level);
    } else {
      encodeData(value);
    }
  }

  void encodeDimensions(const vqArray* value) {
    const std::size_t ndim = vqGetNumberOfDimensions(value);
    putNumber(static_cast<std::uint32_t>(ndim));
    const std::size_t* dims = vqGetDimensions(value);
    for (std::size_t i = 0; i < ndim; ++i) putNumber(static_cast<std::uint64_t>(dims[i]));
  }

  void encodeData(const vqArray* value) {
    const std::size_t bytes = vqGetNumberOfElements(value) * vqGetElementSize(value);
    sink_.putBytes(vqGetData(value), bytes);
    if (vqIsComplex(value)) sink_.putBytes(vqGetImagData(value), bytes);
  }

  void encodeCells(const vqArray* cell, int level) {
    const std::size_t numel = vqGetNumberOfElements(cell);
    for (std::size_t i = 0; i < numel; ++i) encode(vqGetCell(cell, i), level + 1);
  }

  void encodeFields(const vqArray* structure, int level) {
    if (structure->classId == vqOBJECT_CLASS) putText(vqGetClassName(structure));
    const int fields = vqGetNumberOfFields(structure);
    if (fields == 0 && vqGetNumberOfElements(structure) > kMaxFieldlessElements) {
      throw host_errors::serialize::tooLarge(kMaxFieldlessElements);
    }
    putNumber(static_cast<std::uint32_t>(fields));
    for (int f = 0; f < fields; ++f) putText(vqGetFieldNameByNumber(structure, f));
    // One slot per element and field; a structure without fields has none, however many elements.
    const auto fieldCount = static_cast<std::size_t>(fields);
    const std::size_t slots = vqGetNumberOfElements(structure) * fieldCount;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      encode(vqGetFieldByNumber(structure, slot / fieldCount, static_cast<int>(slot % fieldCount)),
             level + 1);
    }
  }

  Sink& sink_;
};

}  // namespace
}  // namespace quarix::internal::serialized

vqArray* vqSerializeEx(const vqArray* value, unsigned short option) {
  using namespace quarix::internal::serialized;
  if (option != quarix::kSerializeOption) {
    throw quarix::host_errors::serialize::badOption(option, quarix::kSerializeOption);
  }
  if (value == nullptr) {
    throw quarix::host_errors::serialize::noValue();
  }
  ByteCounter counter;
  ValueEncoder<ByteCounter>(counter).encodeDocument(value);
  // The writing walk fills every byte that the measuring walk counted.
  vqArray* column = vqCreateUninitNumericMatrix(counter.size(), 1, vqUINT8_CLASS, vqREAL);
  if (column == nullptr) {
    throw quarix::host_errors::array::outOfMemorySerialized(counter.size());
  }
  // The measuring walk refused everything that cannot be written, so this one does not throw.
  ByteWriter writer(static_cast<std::uint8_t*>(vqGetData(column)));
  ValueEncoder<ByteWriter>(writer).encodeDocument(value);
  return column;
}
