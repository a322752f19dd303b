// The reader of the host's serialised values (format: serialized_format.md). The bytes may come
// from anywhere, so every read is bounded by what is left, every count is held against the bytes
// that would have to follow it before anything is made, and containers are built only from
// elements already read, so that memory grows with the input and not with what it claims.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bulk_copy.h"
#include "fl/i18n.h"
#include "quarix/array_errors.h"
#include "quarix/serialize.h"
#include "serialized_format.h"

namespace quarix::internal::serialized {
namespace {

struct ArrayDestroyer {
  void operator()(vqArray* value) const { vqDestroyArray(value); }
};
using OwnedArray = std::unique_ptr<vqArray, ArrayDestroyer>;

// Bounded reads from the input, with the position for error texts.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - position_; }

  // The next count bytes; what names them in the error when fewer are left.
  const std::uint8_t* take(std::size_t count, const char* what) {
    if (count > remaining()) {
      throw host_errors::serialize::truncated(what, position_, count, remaining());
    }
    const std::uint8_t* start = bytes_.data() + position_;
    position_ += count;
    return start;
  }

  template <class Number>
  Number readNumber(const char* what) {
    Number number;
    std::memcpy(&number, take(sizeof number, what), sizeof number);
    return number;
  }

  std::string readText(const char* what) {
    const auto length = readNumber<std::uint32_t>(what);
    const std::uint8_t* text = take(length, what);
    return std::string(reinterpret_cast<const char*>(text), length);
  }

  // Makes sure that at least count more bytes follow, before count things are made.
  void expectAtLeast(std::size_t count, const char* what) {
    if (count > remaining()) take(count, what);
  }

  [[noreturn]] void corrupt(const std::string& reason) const {
    throw host_errors::serialize::corrupt(position_, reason);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

struct Shape {
  std::vector<std::size_t> dims;
  std::size_t numel = 1;
};

bool isNumeric(vqClassID classId) { return classId >= vqDOUBLE_CLASS && classId <= vqUINT64_CLASS; }

// Why a field or class name cannot be one, or nullptr: names are NUL-terminated UTF-8 in the host,
// and never empty.
const char* nameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.find('\0') != std::string::npos) return "holds a NUL";
  // Invalid sequences come back from the round trip as U+FFFD.
  if (fl::i18n::to_string(fl::i18n::to_ustring(name)) != name) return "is not UTF-8";
  return nullptr;
}

vqArray* checkedNew(vqArray* value) {
  if (value == nullptr) {
    throw host_errors::array::outOfMemoryReading();
  }
  return value;
}

class ValueDecoder {
 public:
  explicit ValueDecoder(std::span<const std::uint8_t> bytes) : reader_(bytes) {}

  OwnedArray decodeDocument() {
    readHeader();
    OwnedArray value = decode(1);
    if (!value) reader_.corrupt("the top value is missing");
    if (reader_.remaining() != 0) reader_.corrupt("bytes follow the value");
    return value;
  }

 private:
  void readHeader() {
    const std::uint8_t* magic = reader_.take(kMagic.size(), "the header");
    if (!std::equal(kMagic.begin(), kMagic.end(), magic)) {
      throw host_errors::serialize::notSerialized();
    }
    const auto version = reader_.readNumber<std::uint32_t>("the format version");
    if (version != kVersion) {
      throw host_errors::serialize::unsupportedVersion(version, kVersion);
    }
  }

  OwnedArray decode(int level) {
    const auto tag = reader_.readNumber<std::uint8_t>("a class id");
    if (tag == kAbsentTag) return nullptr;
    if (level > kMaxNesting) {
      throw host_errors::serialize::tooDeepReading(kMaxNesting);
    }
    const auto classId = static_cast<vqClassID>(tag);
    const auto flags = reader_.readNumber<std::uint8_t>("the flags");
    const bool complex = flags == kComplexFlag;
    if (flags != 0 && !(complex && isNumeric(classId))) {
      reader_.corrupt("flags " + std::to_string(flags) + " do not fit class " +
                      std::to_string(tag));
    }
    const Shape shape = readShape();
    switch (classId) {
      case vqCELL_CLASS:
        return decodeCells(shape, level);
      case vqSTRUCT_CLASS:
      case vqOBJECT_CLASS:
        return decodeFields(classId, shape, level);
      case vqLOGICAL_CLASS:
      case vqCHAR_CLASS:
        return decodeData(classId, vqREAL, shape);
      default:
        if (!isNumeric(classId)) reader_.corrupt("class " + std::to_string(tag) + " is unknown");
        return decodeData(classId, complex ? vqCOMPLEX : vqREAL, shape);
    }
  }

  Shape readShape() {
    const auto ndim = reader_.readNumber<std::uint32_t>("the dimension count");
    if (ndim < 2) reader_.corrupt("a value has at least 2 dimensions, not " + std::to_string(ndim));
    const std::uint8_t* dims =
        reader_.take(std::size_t{ndim} * sizeof(std::uint64_t), "the dimensions");
    Shape shape;
    shape.dims.resize(ndim);
    for (std::size_t i = 0; i < ndim; ++i) {
      std::uint64_t dim;
      std::memcpy(&dim, dims + i * sizeof dim, sizeof dim);
      shape.dims[i] = dim;
      if (__builtin_mul_overflow(shape.numel, shape.dims[i], &shape.numel)) {
        reader_.corrupt("the product of the dimensions overflows");
      }
    }
    return shape;
  }

  OwnedArray decodeData(vqClassID classId, vqComplexity complexity, const Shape& shape) {
    // Every element takes a byte at least: a forged count fails here, before any memory is had.
    reader_.expectAtLeast(shape.numel, "the element data");
    OwnedArray value(checkedNew(createData(classId, complexity, shape)));
    const std::size_t bytes = shape.numel * vqGetElementSize(value.get());
    const std::uint8_t* real = reader_.take(bytes, "the element data");
    if (classId == vqLOGICAL_CLASS &&
        std::any_of(real, real + bytes, [](std::uint8_t b) { return b > 1; })) {
      reader_.corrupt("a logical element is neither 0 nor 1");
    }
    bulkCopy(vqGetData(value.get()), real, bytes);
    if (complexity == vqCOMPLEX) {
      const std::uint8_t* imag = reader_.take(bytes, "the imaginary data");
      bulkCopy(vqGetImagData(value.get()), imag, bytes);
    }
    return value;
  }

  static vqArray* createData(vqClassID classId, vqComplexity complexity, const Shape& shape) {
    switch (classId) {
      case vqCHAR_CLASS:
        return vqCreateCharArray(shape.dims.size(), shape.dims.data());
      case vqLOGICAL_CLASS:
        return vqCreateLogicalArray(shape.dims.size(), shape.dims.data());
      default:
        // The reader fills every element before the value is handed out.
        return vqCreateUninitNumericArray(shape.dims.size(), shape.dims.data(), classId,
                                          complexity);
    }
  }

  // Elements first, then the container that takes them.
  std::vector<OwnedArray> decodeElements(std::size_t count, int level) {
    reader_.expectAtLeast(count, "the elements");
    std::vector<OwnedArray> elements;
    for (std::size_t i = 0; i < count; ++i) elements.push_back(decode(level + 1));
    return elements;
  }

  OwnedArray decodeCells(const Shape& shape, int level) {
    if (shape.numel > INT_MAX)
      reader_.corrupt("a cell array has more elements than the host allows");
    std::vector<OwnedArray> elements = decodeElements(shape.numel, level);
    OwnedArray cell(checkedNew(createCells(shape)));
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (elements[i]) vqSetCell(cell.get(), static_cast<int>(i), elements[i].release());
    }
    return cell;
  }

  vqArray* createCells(const Shape& shape) {
    if (shape.dims.size() == 2) return vqCreateCellMatrix(shape.dims[0], shape.dims[1]);
    std::vector<int> dims;
    for (std::size_t dim : shape.dims) {
      if (dim > INT_MAX) reader_.corrupt("a cell dimension is larger than the host allows");
      dims.push_back(static_cast<int>(dim));
    }
    return vqCreateCellArray(static_cast<int>(dims.size()), dims.data());
  }

  OwnedArray decodeFields(vqClassID classId, const Shape& shape, int level) {
    std::string className;
    if (classId == vqOBJECT_CLASS) {
      className = reader_.readText("the class name");
      if (const char* fault = nameFault(className)) {
        reader_.corrupt(std::string("the class name ") + fault);
      }
    }
    const std::vector<std::string> names = readFieldNames();
    if (names.empty() && shape.numel > kMaxFieldlessElements) {
      reader_.corrupt("a structure without fields claims " + std::to_string(shape.numel) +
                      " elements, more than the " + std::to_string(kMaxFieldlessElements) +
                      " a value may have");
    }
    std::size_t slots = 0;
    if (__builtin_mul_overflow(shape.numel, names.size(), &slots)) {
      reader_.corrupt("the number of field values overflows");
    }
    std::vector<OwnedArray> fieldValues = decodeElements(slots, level);
    std::vector<const char*> namePointers;
    for (const std::string& name : names) namePointers.push_back(name.c_str());
    const int fields = static_cast<int>(names.size());
    OwnedArray structure(
        checkedNew(classId == vqOBJECT_CLASS
                       ? vqCreateObjectArray(className.c_str(), shape.dims.size(),
                                             shape.dims.data(), fields, namePointers.data())
                       : vqCreateStructArray(shape.dims.size(), shape.dims.data(), fields,
                                             namePointers.data())));
    for (std::size_t slot = 0; slot < fieldValues.size(); ++slot) {
      if (!fieldValues[slot]) continue;
      vqSetFieldByNumber(structure.get(), slot / names.size(),
                         static_cast<int>(slot % names.size()), fieldValues[slot].release());
    }
    return structure;
  }

  std::vector<std::string> readFieldNames() {
    const auto count = reader_.readNumber<std::uint32_t>("the field count");
    if (count > INT_MAX) reader_.corrupt("a structure has more fields than the host allows");
    // Each name takes its 4-byte length at least.
    reader_.expectAtLeast(std::size_t{count} * sizeof(std::uint32_t), "the field names");
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (std::uint32_t f = 0; f < count; ++f) {
      std::string name = reader_.readText("a field name");
      if (const char* fault = nameFault(name))
        reader_.corrupt(std::string("a field name ") + fault);
      if (!seen.insert(name).second) reader_.corrupt("the field name '" + name + "' appears twice");
      names.push_back(std::move(name));
    }
    return names;
  }

  ByteReader reader_;
};

}  // namespace
}  // namespace quarix::internal::serialized

namespace quarix {

vqArray* deserializeValue(std::span<const std::uint8_t> bytes) {
  return internal::serialized::ValueDecoder(bytes).decodeDocument().release();
}

}  // namespace quarix
