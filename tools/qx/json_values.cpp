/*
 * Turns JSON into host values and host values into JSON. Reading recurses through valueFrom: plain
 * numbers, texts, arrays and objects get the nearest host value, while an object in the typed
 * form, with "class" and "size", goes to fromTyped, which builds exactly that class and size.
 * Writing goes through TypedJsonWriter, which streams the typed form, and typedJson parses that
 * stream again when a tree is wanted. Errors are thrown, and a half-built value is then freed by
 * the quarix::Value that owns it. Element data stays in the host's column-by-column order in the
 * typed form; only plain nested arrays are reordered.
 */
#include "json_values.h"

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <type_traits>

#include "fl/except.h"
#include "quarix/visit_numeric.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

// Declared noreturn, so functions with a result, such as numberFrom, may end in a call to it.
[[noreturn]] void badValue(const std::string& text) { throw host_errors::qx::badValue(text); }

// Takes ownership of a newly created array at once. A null pointer from the host's create
// functions is reported as lack of memory, so callers can use the result without testing it.
quarix::Value checked(vqArray* value) {
  if (value == nullptr) throw host_errors::qx::outOfMemoryValue();
  return quarix::Value(value);
}

// Built once, at the first call. Class names that are absent here, "java" among them, cannot be
// made from JSON and are refused in fromTyped.
const std::map<std::string, vqClassID>& classesByName() {
  static const std::map<std::string, vqClassID> classes = {
      {"cell", vqCELL_CLASS},     {"struct", vqSTRUCT_CLASS}, {"logical", vqLOGICAL_CLASS},
      {"char", vqCHAR_CLASS},     {"double", vqDOUBLE_CLASS}, {"single", vqSINGLE_CLASS},
      {"int8", vqINT8_CLASS},     {"uint8", vqUINT8_CLASS},   {"int16", vqINT16_CLASS},
      {"uint16", vqUINT16_CLASS}, {"int32", vqINT32_CLASS},   {"uint32", vqUINT32_CLASS},
      {"int64", vqINT64_CLASS},   {"uint64", vqUINT64_CLASS}, {"object", vqOBJECT_CLASS},
  };
  return classes;
}

// JSON has no literals for NaN and the infinities, so they travel as the words that numberJson
// writes. Any other string is refused, even one that looks like a number, such as "12".
double numberFrom(const Json& item) {
  if (item.is_number()) return item.get<double>();
  if (item.is_boolean()) return item.get<bool>() ? 1 : 0;
  if (item.is_string()) {
    const auto text = item.get<std::string>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Inf") return std::numeric_limits<double>::infinity();
    if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  }
  badValue("'" + item.dump() + "' is not a number.");
}

// Stores an integer without passing through double, which would round beyond 2^53:
// 18446744073709551615 reaches a uint64 element with all its digits.
template <class T>
void storeInteger(void* data, size_t i, const Json& item) {
  T value;
  if (item.is_number_integer() || item.is_number_unsigned()) {
    // The parser keeps non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own type. For uint8, 300 fails 300 <= 255 and -1 fails -1 >= 0. For int8,
    // -128 passes the lower bound and skips the upper one, where the cast to unsigned would turn
    // it into a huge number.
    const bool fits =
        item.is_number_unsigned()
            ? item.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
            : item.get<std::int64_t>() >=
                      static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                  (item.get<std::int64_t>() < 0 ||
                   static_cast<std::uint64_t>(item.get<std::int64_t>()) <=
                       static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    if (!fits) badValue(item.dump() + " is out of range for its class.");
    value = item.is_number_unsigned() ? static_cast<T>(item.get<std::uint64_t>())
                                      : static_cast<T>(item.get<std::int64_t>());
  } else if (item.is_boolean()) {
    value = item.get<bool>() ? 1 : 0;
  } else if (item.is_number_float() && std::trunc(item.get<double>()) == item.get<double>()) {
    badValue(item.dump() + " is out of range for its class.");  // JSON read it as a double
  } else {
    badValue("'" + item.dump() + "' is not an integer.");
  }
  static_cast<T*>(data)[i] = value;
}

// Picks the conversion at compile time: floating-point and logical elements go through numberFrom
// and so accept its words, while integer classes need the exact path of storeInteger.
template <class T>
void storeNumber(void* data, size_t i, const Json& item) {
  if constexpr (std::is_floating_point_v<T>) {
    static_cast<T*>(data)[i] = static_cast<T>(numberFrom(item));
  } else if constexpr (std::is_same_v<T, vqLogical>) {
    // Any number but 0 counts as true, so 0.5 and "Inf" do too; NaN must be caught first, because
    // NaN != 0 also holds.
    const double number = numberFrom(item);
    if (std::isnan(number)) badValue("NaN is neither true nor false.");
    static_cast<T*>(data)[i] = number != 0;
  } else {
    storeInteger<T>(data, i, item);
  }
}

// Turns the class id known at run time into the element type that the template above needs; data
// must point to elements of that class.
void storeNumber(vqClassID id, void* data, size_t i, const Json& item) {
  quarix::visitNumeric(
      id, [&](auto type) { storeNumber<typename decltype(type)::type>(data, i, item); });
}

// The reverse of storeNumber: words for NaN and the infinities, numbers for the rest.
Json numberJson(vqClassID id, const void* data, size_t i) {
  return quarix::visitNumeric(id, [&](auto type) -> Json {
    using T = typename decltype(type)::type;
    const T v = static_cast<const T*>(data)[i];
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(v)) return "NaN";
      if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
      // A single is widened before it is printed, so 0.1 held as single appears as
      // 0.10000000149011612, which reads back to the same single.
      return static_cast<double>(v);
    } else {
      return v;
    }
  });
}

// JSON can nest deeper than the stack goes; host values never need more than this.
constexpr int kMaxDepth = 256;

// Declared here because the container builders below call it and it calls them. The depth is the
// number of containers around the value, so each builder passes depth + 1 for its elements.
quarix::Value valueFrom(const Json& json, int depth);

// Hand a new value to a container; if the host refuses it (a bad field name), it is freed here.
void setField(vqArray* structure, size_t index, const std::string& name, quarix::Value value) {
  vqSetField(structure, index, name.c_str(), value.get());
  // Ownership is given up only after the host has taken the value. Releasing before the call would
  // leak it whenever the call throws.
  value.release();
}

void setCell(vqArray* cell, size_t index, quarix::Value value) {
  vqSetCell(cell, static_cast<int>(index), value.get());
  // The same order as in setField: the cell owns the value from here on, and until then value
  // does.
  value.release();
}

// An object with a string "class" and a "size" is the typed form when the class is one qx writes
// (a Java value's too, which it cannot make) or "data" is given; any other object is a structure,
// whatever its keys.
bool isTypedForm(const Json& json) {
  if (!json.contains("class") || !json.contains("size") || !json["class"].is_string()) return false;
  const auto className = json["class"].get<std::string>();
  // {"class":"red","size":3} therefore stays a plain structure. With "data" added it counts as
  // typed, and fromTyped reports the unknown class instead of quietly making a structure.
  if (!json.contains("data") && !classesByName().count(className) && className != "java") {
    return false;
  }
  // One key outside the typed form's own makes the object a plain structure:
  // {"class":"double","size":[1,1],"note":"x"} becomes a structure with three fields.
  for (const auto& [key, unused] : json.items()) {
    if (key != "class" && key != "size" && key != "data" && key != "imag" && key != "className" &&
        key != "fields") {
      return false;
    }
  }
  return true;
}

// An empty list is accepted; fromTyped reads it as 0x0. The product of the dimensions is checked
// there too, not here.
std::vector<size_t> sizeFrom(const Json& size) {
  if (!size.is_array()) badValue("\"size\" must be an array of dimensions.");
  std::vector<size_t> dims;
  for (const auto& d : size) {
    if (!d.is_number_unsigned() && !(d.is_number_integer() && d.get<std::int64_t>() >= 0)) {
      badValue("\"size\" must hold non-negative integers.");
    }
    dims.push_back(d.get<size_t>());
  }
  return dims;
}

// Returns a reference into json, or to an empty array that lives as long as the program, so json
// must outlive the use of the result. The length must match the size exactly: "size":[2,2] needs 4
// elements.
const Json& dataArray(const Json& json, const char* key, size_t numel) {
  static const Json empty = Json::array();
  if (!json.contains(key)) {
    // An empty value may leave "data" out, since there is nothing to store.
    if (numel != 0 && std::string(key) == "data") badValue("\"data\" is missing.");
    return empty;
  }
  const Json& data = json[key];
  if (!data.is_array() || data.size() != numel) {
    badValue(std::string("\"") + key + "\" must be an array of " + std::to_string(numel) +
             " elements.");
  }
  return data;
}

// Field names of a struct's typed data: "fields" if given, else the keys in order of appearance.
std::vector<std::string> fieldNamesOf(const Json& json, const Json& data) {
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    // A linear search instead of a set keeps the order of first appearance. With "fields":["b"]
    // and data [{"a":1,"b":2}] the names are b, a.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // An empty struct array has no elements to take names from, so "fields" is what carries them
  // through writing and reading.
  if (json.contains("fields")) {
    for (const auto& name : json["fields"]) {
      if (!name.is_string()) badValue("\"fields\" must hold strings.");
      add(name.get<std::string>());
    }
  }
  for (const auto& element : data) {
    if (!element.is_object()) badValue("struct data must be an array of objects.");
    for (const auto& [key, unused] : element.items()) add(key);
  }
  return names;
}

quarix::Value structFromTyped(const Json& json, vqClassID id, const std::vector<size_t>& dims,
                              size_t numel, int depth) {
  const Json& data = dataArray(json, "data", numel);
  const auto names = fieldNamesOf(json, data);
  // These pointers borrow the characters held in names, so names must not change or go away until
  // the array has been created.
  std::vector<const char*> pointers;
  for (const auto& name : names) pointers.push_back(name.c_str());
  quarix::Value result;
  if (id == vqOBJECT_CLASS) {
    // For an object, "class" says only "object"; the name of its own class has to come separately.
    if (!json.contains("className") || !json["className"].is_string()) {
      badValue("an \"object\" needs a \"className\".");
    }
    const auto className = json["className"].get<std::string>();
    result = checked(vqCreateObjectArray(className.c_str(), dims.size(), dims.data(),
                                         static_cast<int>(pointers.size()), pointers.data()));
  } else {
    result = checked(vqCreateStructArray(dims.size(), dims.data(),
                                         static_cast<int>(pointers.size()), pointers.data()));
  }
  for (size_t i = 0; i < numel; ++i) {
    // Only the keys an element has are set. All of them exist as fields already, because
    // fieldNamesOf gathered the names from every element.
    for (const auto& [key, item] : data[i].items()) {
      setField(result.get(), i, key, valueFrom(item, depth + 1));
    }
  }
  return result;
}

// Checks run from cheap to costly: class, size, "imag", then the element count, and data is
// matched to that count before memory for the elements is taken. The caller must have found the
// typed form with isTypedForm, as "class" and "size" are read without a test.
quarix::Value fromTyped(const Json& json, int depth) {
  const auto className = json["class"].get<std::string>();
  const auto known = classesByName().find(className);
  if (known == classesByName().end()) badValue("'" + className + "' is not a class qx can make.");
  const vqClassID id = known->second;
  const std::vector<size_t> dims = sizeFrom(json["size"]);
  const bool numeric = id != vqSTRUCT_CLASS && id != vqOBJECT_CLASS && id != vqCELL_CLASS &&
                       id != vqCHAR_CLASS && id != vqLOGICAL_CLASS;
  if (json.contains("imag") && !numeric) badValue("\"imag\" is only for numeric classes.");
  size_t numel = dims.empty() ? 0 : 1;  // no dimensions make a 0x0 value
  for (size_t d : dims) {
    // Without this check, a size of [4294967296, 4294967296] would wrap to 0 elements in 64 bits
    // and would match an empty "data".
    if (__builtin_mul_overflow(numel, d, &numel)) badValue("\"size\" is too large.");
  }
  if (id == vqSTRUCT_CLASS || id == vqOBJECT_CLASS) {
    return structFromTyped(json, id, dims, numel, depth);
  }
  if (id == vqCELL_CLASS) {
    const Json& data = dataArray(json, "data", numel);
    std::vector<int> intDims(dims.begin(), dims.end());
    auto cell = checked(vqCreateCellArray(static_cast<int>(intDims.size()), intDims.data()));
    // The cell owns each element as soon as it is set, so if a later one is refused, the earlier
    // ones are freed with the cell.
    for (size_t i = 0; i < numel; ++i) setCell(cell.get(), i, valueFrom(data[i], depth + 1));
    return cell;
  }
  if (id == vqCHAR_CLASS) {
    // Both branches yield a temporary, which the reference keeps alive to the end of the block.
    // Missing data counts as an empty text and so fits only a size with no elements.
    const Json& data = json.contains("data") ? json["data"] : Json("");
    if (!data.is_string()) badValue("char data must be a string.");
    const fl::ustring text = fl::i18n::to_ustring(data.get<std::string>());
    // Counted in UTF-16 units, not characters: a character beyond U+FFFF takes two and needs a
    // size such as [1,2].
    if (text.size() != numel)
      badValue("char data must hold " + std::to_string(numel) + " UTF-16 units.");
    auto chars = checked(vqCreateCharArray(dims.size(), dims.data()));
    std::copy(text.begin(), text.end(), vqGetChars(chars.get()));
    return chars;
  }
  const bool complex = json.contains("imag");
  // The data first: a size without it makes no room.
  const Json& real = dataArray(json, "data", numel);
  // Without an imaginary part this only gives the reference something to bind to; it is not read
  // then.
  const Json& imag = complex ? dataArray(json, "imag", numel) : real;
  auto array = checked(id == vqLOGICAL_CLASS ? vqCreateLogicalArray(dims.size(), dims.data())
                                             : vqCreateNumericArray(dims.size(), dims.data(), id,
                                                                    complex ? vqCOMPLEX : vqREAL));
  for (size_t i = 0; i < numel; ++i) storeNumber(id, array->data, i, real[i]);
  if (complex) {
    for (size_t i = 0; i < numel; ++i) storeNumber(id, vqGetImagData(array.get()), i, imag[i]);
  }
  return array;
}

// True for an empty array as well. Booleans and the words for NaN and the infinities are not
// numbers here, so [true,false] and [1,"NaN"] become cells.
bool isNumberRow(const Json& json) {
  return json.is_array() &&
         std::all_of(json.begin(), json.end(), [](const Json& j) { return j.is_number(); });
}

quarix::Value fromArray(const Json& json, int depth) {
  // An empty array ends here as a 1x0 double, so json[0] below always exists.
  if (isNumberRow(json)) {
    auto row = checked(vqCreateDoubleMatrix(1, json.size(), vqREAL));
    for (size_t i = 0; i < json.size(); ++i) vqGetPr(row.get())[i] = json[i].get<double>();
    return row;
  }
  const size_t columns = json[0].is_array() ? json[0].size() : 0;
  // Rows must be of equal length and hold numbers only: [[1,2],[3,4]] becomes a 2x2 matrix, while
  // [[1,2],[3]] becomes a cell holding two rows.
  const bool isMatrix =
      json[0].is_array() && std::all_of(json.begin(), json.end(), [&](const Json& row) {
        return isNumberRow(row) && row.size() == columns;
      });
  if (isMatrix) {
    const size_t rows = json.size();
    auto matrix = checked(vqCreateDoubleMatrix(rows, columns, vqREAL));
    for (size_t i = 0; i < rows; ++i) {
      // The JSON is row by row, the host's memory column by column: [[1,2],[3,4]] is stored as 1,
      // 3, 2, 4.
      for (size_t j = 0; j < columns; ++j)
        vqGetPr(matrix.get())[j * rows + i] = json[i][j].get<double>();
    }
    return matrix;
  }
  auto cell = checked(vqCreateCellMatrix(1, json.size()));
  for (size_t i = 0; i < json.size(); ++i) setCell(cell.get(), i, valueFrom(json[i], depth + 1));
  return cell;
}

quarix::Value valueFrom(const Json& json, int depth) {
  // Tested before any work on the value, so the recursion ends with an error and not with an
  // exhausted stack. Depth 256 is still accepted, 257 is not.
  if (depth > kMaxDepth) {
    badValue("the value nests more than " + std::to_string(kMaxDepth) + " levels deep.");
  }
  if (json.is_null()) return checked(vqCreateDoubleMatrix(0, 0, vqREAL));
  if (json.is_boolean()) return checked(vqCreateLogicalScalar(json.get<bool>()));
  if (json.is_number()) return checked(vqCreateDoubleScalar(json.get<double>()));
  if (json.is_string()) {
    // The whole text, NUL characters included.
    const fl::ustring text = fl::i18n::to_ustring(json.get<std::string>());
    return checked(vqCreateStringFromUtf16(text.data(), text.size()));
  }
  if (json.is_array()) return fromArray(json, depth);
  // Only objects get this far, which isTypedForm relies on when it looks for keys.
  if (isTypedForm(json)) return fromTyped(json, depth);
  // Starts without fields and gains one for each key, so {} gives a 1x1 structure with no fields.
  auto structure = checked(vqCreateStructMatrix(1, 1, 0, nullptr));
  for (const auto& [key, item] : json.items()) {
    setField(structure.get(), 0, key, valueFrom(item, depth + 1));
  }
  return structure;
}

}  // namespace

std::string jsonErrorText(const Json::exception& error) {
  const std::string text = error.what();
  const auto reason = text.find(": ");
  return reason == std::string::npos ? text : text.substr(reason + 2);
}

// What the host refuses (a field name, say) leaves as its own host error.
quarix::Value valueFromJson(const Json& json) { return valueFrom(json, 0); }

namespace {

// Streams the typed form, element by element, so that a value of any size needs no more memory
// than its largest text; scalars and texts go through nlohmann's own serialiser, so that the
// output is what dump() gives for the same tree.
class TypedJsonWriter {
 public:
  // The serialiser and out_ write to the same stream, so brackets and values come out in the order
  // of the calls. The space is the indent character, which has no effect as scalar asks for
  // compact output.
  explicit TypedJsonWriter(std::ostream& out)
      : out_(out), serializer_(nlohmann::detail::output_adapter<char>(out), ' ') {}

  void write(const vqArray* value) {
    // Cells and fields that were never set are null in the host; they are written as an empty 0x0
    // double, which is also what valueFrom makes of a JSON null.
    if (value == nullptr) {
      write(quarix::Value(vqCreateDoubleMatrix(0, 0, vqREAL)).get());
      return;
    }
    const vqClassID id = value->classId;
    out_ << "{\"class\":";
    // For an object the host's class name is that of its own class, so it goes into "className"
    // below, where structFromTyped looks for it.
    scalar(id == vqOBJECT_CLASS ? "object" : vqGetClassName(value));
    out_ << ",\"size\":[";
    for (size_t d = 0; d < vqGetNumberOfDimensions(value); ++d) {
      out_ << (d ? "," : "") << value->get_dimensions()[d];
    }
    out_ << "]";
    if (id == vqOBJECT_CLASS) {
      out_ << ",\"className\":";
      scalar(vqGetClassName(value));
    }
    const size_t numel = vqGetNumberOfElements(value);
    if (id == vqCHAR_CLASS) {
      out_ << ",\"data\":";
      // The length is passed explicitly, so NUL characters inside the text are written too.
      scalar(fl::i18n::to_string(std::u16string_view(vqGetChars(value), numel)));
    } else if (id == vqCELL_CLASS) {
      out_ << ",\"data\":[";
      for (size_t i = 0; i < numel; ++i) {
        separate(i);
        write(vqGetCell(value, i));
      }
      out_ << "]";
    } else if (vqIsStruct(value)) {
      writeStructData(value, numel);
    } else if (id != vqJAVA_CLASS) {
      writeNumbers("data", id, value->data, numel);
      if (vqIsComplex(value)) writeNumbers("imag", id, vqGetImagData(value), numel);
    }
    out_ << "}";
  }

 private:
  void writeStructData(const vqArray* value, size_t numel) {
    const int fields = vqGetNumberOfFields(value);
    // Without elements no object below would show the field names, so they are listed on their own
    // for fieldNamesOf to find.
    if (numel == 0) {
      out_ << ",\"fields\":[";
      for (int f = 0; f < fields; ++f) {
        out_ << (f ? "," : "");
        scalar(vqGetFieldNameByNumber(value, f));
      }
      out_ << "]";
    }
    out_ << ",\"data\":[";
    for (size_t i = 0; i < numel; ++i) {
      separate(i);
      out_ << "{";
      for (int f = 0; f < fields; ++f) {
        out_ << (f ? "," : "");
        scalar(vqGetFieldNameByNumber(value, f));
        out_ << ":";
        write(vqGetFieldByNumber(value, i, f));
      }
      out_ << "}";
    }
    out_ << "]";
  }

  void writeNumbers(const char* key, vqClassID id, const void* data, size_t numel) {
    out_ << ",\"" << key << "\":[";
    for (size_t i = 0; i < numel; ++i) {
      separate(i);
      scalar(numberJson(id, data, i));
    }
    out_ << "]";
  }

  void scalar(const Json& json) {
    try {
      serializer_.dump(json, false, false, 0);
    } catch (const Json::exception& error) {  // a name that is not UTF-8
      throw host_errors::qx::badValue(std::string("The value has no JSON form: ") + error.what());
    }
  }

  // Between two elements; a long write stops here after Ctrl-C.
  void separate(size_t index) {
    if (index > 0) out_ << ",";
    // The count runs over all nested arrays together, so a cell of many tiny values is checked for
    // Ctrl-C as regularly as one long array. Once in 65536 elements keeps the check cheap.
    if (++elements_ % 65536 == 0) stopIfInterrupted("while writing a value");
  }

  std::ostream& out_;
  nlohmann::detail::serializer<Json> serializer_;
  std::size_t elements_ = 0;
};

}  // namespace

void writeTypedJson(std::ostream& out, const vqArray* value) { TypedJsonWriter(out).write(value); }

// Holds the whole text and then the whole tree in memory, so writeTypedJson suits large values
// better.
Json typedJson(const vqArray* value) {
  std::ostringstream text;
  writeTypedJson(text, value);
  return Json::parse(text.str());
}

}  // namespace qx
