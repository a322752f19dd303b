#include "avsourceblock/reader_parameters.h"

#include <utility>

namespace avsource {
namespace {

// Each id's own text first, so that the first entry of an id is its name.
constexpr std::pair<std::string_view, int> kDataTypes[] = {
    {"double", 0}, {"single", 1}, {"int8", 2},   {"uint8", 3},   {"int16", 4},
    {"uint16", 5}, {"int32", 6},  {"uint32", 7}, {"boolean", 8}, {kInheritFromFile, 3},
};

}  // namespace

int dataTypeFromText(std::string_view text) {
  const std::string_view read = text.substr(0, 63);
  for (const auto& [name, id] : kDataTypes) {
    if (read == name) return id;
  }
  return -1;
}

bool isInheritFromFile(std::string_view text) { return text.substr(0, 63) == kInheritFromFile; }

std::string_view dataTypeText(int dataType) {
  for (const auto& [name, id] : kDataTypes) {
    if (id == dataType) return name;
  }
  return "";
}

}  // namespace avsource
