/*
 * Turns a value into the text shown to the user. displayValue picks a formatter by class:
 * characters, cells, structs and objects, and Java values have their own, and everything else is
 * shown as numbers. The formatters for cells and fields call displayValue again for their
 * contents, so nesting is handled by recursion, each level indenting what spans several lines.
 * Results carry no final newline, and callers look for a newline inside to choose between showing
 * a value inline or as an indented block.
 */
#include "display.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "quarix/json_values.h"

namespace qx {

using quarix::Json;
using quarix::typedJson;

namespace {

// Larger numeric arrays are reduced to their header, and cell arrays stop after this many entries,
// with the full size still in their heading.
constexpr size_t kMaxShownElements = 200;

std::string shortest(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char buffer[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays "0.1". That takes at most 24 characters, within the buffer.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string shownNumber(const Json& item) {
  if (item.is_string()) return item.get<std::string>();
  if (item.is_boolean()) return item.get<bool>() ? "true" : "false";
  if (item.is_number_float()) return shortest(item.get<double>());
  return item.dump();
}

std::string shape(const vqArray* value) {
  std::string text;
  for (size_t d = 0; d < vqGetNumberOfDimensions(value); ++d) {
    text += (d ? "x" : "") + std::to_string(value->get_dimensions()[d]);
  }
  return text;
}

// Every line ends in a newline here, the last one included; callers strip that one.
std::string indent(const std::string& text, const std::string& prefix) {
  std::string result;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) result += prefix + line + "\n";
  return result;
}

std::string numbers(const vqArray* value) {
  const size_t numel = vqGetNumberOfElements(value);
  std::string header =
      shape(value) + " " + vqGetClassName(value) + (vqIsComplex(value) ? " complex" : "");
  if (numel == 0) return "[] (" + header + ")";
  // This test comes before the conversion to JSON, so a huge array is never converted just to be
  // left out.
  if (numel > kMaxShownElements) return header + " (too large to show)";
  const Json json = typedJson(value);
  auto entry = [&](size_t i) {
    std::string text = shownNumber(json["data"][i]);
    if (vqIsComplex(value)) {
      const std::string im = shownNumber(json["imag"][i]);
      // A negative imaginary part brings its own sign, so only the others get a plus: 1-2i, but
      // 1+2i.
      text += (im[0] == '-' ? "" : "+") + im + "i";
    }
    return text;
  };
  if (numel == 1) return entry(0);
  const size_t m = vqGetM(value);
  // N is the product of all dimensions after the first, so dividing it by the second gives the
  // pages: a 2x3x4 array has n = 12, columns = 3 and 4 pages.
  const size_t n = vqGetN(value);
  const size_t columns = value->get_dimensions()[1];
  std::string text = header + "\n";
  const size_t pages = columns == 0 ? 0 : n / columns;
  for (size_t page = 0; page < pages; ++page) {
    if (pages > 1) text += "(:,:," + std::to_string(page + 1) + ")\n";
    for (size_t i = 0; i < m; ++i) {
      text += " ";
      // Storage is column-major, page after page. In a 2x3x4 array, page 1, row 1, column 2
      // (0-based) is element 1*2*3 + 2*2 + 1 = 11.
      for (size_t j = 0; j < columns; ++j) text += "  " + entry(page * m * columns + j * m + i);
      text += "\n";
    }
  }
  text.pop_back();
  return text;
}

std::string text(const vqArray* value) {
  const size_t numel = vqGetNumberOfElements(value);
  const size_t m = vqGetM(value);
  if (vqGetNumberOfDimensions(value) > 2) return shape(value) + " char";
  std::string result;
  for (size_t i = 0; i < m; ++i) {
    std::u16string row;
    // Characters are stored by column too, so a row is read in strides of m: in a 2x3 array, row 1
    // takes elements 1, 3 and 5.
    for (size_t j = i; j < numel; j += m) row.push_back(vqGetChars(value)[j]);
    result += (i ? "\n'" : "'") + fl::i18n::to_string(row) + "'";
  }
  return m == 0 ? "''" : result;
}

std::string fields(const vqArray* value) {
  const size_t numel = vqGetNumberOfElements(value);
  const int count = vqGetNumberOfFields(value);
  // Only a single struct or object shows its values; arrays, empty ones included, list just the
  // field names.
  if (numel != 1) {
    std::string text = shape(value) + " " +
                       (vqIsStruct(value) && value->classId == vqSTRUCT_CLASS
                            ? "struct array"
                            : std::string(vqGetClassName(value)) + " array") +
                       " with fields:";
    for (int f = 0; f < count; ++f)
      text += std::string(f ? ", " : " ") + vqGetFieldNameByNumber(value, f);
    return text;
  }
  std::string text = value->classId == vqOBJECT_CLASS
                         ? std::string("<") + vqGetClassName(value) + " object>"
                         : "struct";
  for (int f = 0; f < count; ++f) {
    const std::string shown = displayValue(vqGetFieldByNumber(value, 0, f));
    text += "\n  " + std::string(vqGetFieldNameByNumber(value, f)) + ":";
    // A one-line value follows its name directly, and a longer one starts below it, four spaces
    // in.
    text += shown.find('\n') == std::string::npos ? " " + shown : "\n" + indent(shown, "    ");
    if (text.back() == '\n') text.pop_back();
  }
  return text;
}

std::string cells(const vqArray* value) {
  const size_t numel = vqGetNumberOfElements(value);
  std::string text = "{" + shape(value) + " cell}";
  for (size_t i = 0; i < numel && i < kMaxShownElements; ++i) {
    const std::string shown = displayValue(vqGetCell(value, i));
    text += "\n  {" + std::to_string(i + 1) + "}:";
    text += shown.find('\n') == std::string::npos ? " " + shown : "\n" + indent(shown, "    ");
    if (text.back() == '\n') text.pop_back();
  }
  return text;
}

}  // namespace

// Returns a reference to a function-local static, so other code can assign its own namer, and it
// is initialised on first use even if that happens during static initialisation.
std::function<std::string(const vqArray*)>& javaClassNamer() {
  static std::function<std::string(const vqArray*)> namer = [](const vqArray*) {
    return std::string("java object");
  };
  return namer;
}

std::string displayValue(const vqArray* value) {
  // Cells and fields that were never set can come back as null, and are shown as an empty double
  // matrix.
  if (value == nullptr) return "[] (0x0 double)";
  switch (value->classId) {
    case vqCHAR_CLASS:
      return text(value);
    case vqCELL_CLASS:
      return cells(value);
    case vqSTRUCT_CLASS:
    case vqOBJECT_CLASS:
      return fields(value);
    case vqJAVA_CLASS:
      return "<" + javaClassNamer()(value) + ">";
    default:
      return numbers(value);
  }
}

}  // namespace qx
