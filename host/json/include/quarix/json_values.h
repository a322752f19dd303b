// Host values written as JSON and read back: the value forms of qx's command lines and .json
// files, of block-diagram models and of the Python package. Values only: what a command or a
// model means by them is its own business.
//
//   quarix::Value v = quarix::valueFromJson(quarix::Json::parse("[[1, 2], [3, 4]]"));
//   quarix::writeTypedJson(std::cout, v.get());  // {"class":"double","size":[2,2],"data":[...]}
//
//   3 -> 1x1 double      true -> 1x1 logical    "abc" -> 1x3 char     null -> 0x0 double
//   [1, 2] -> 1x2 double [[1, 2], [3, 4]] -> 2x2 double (one inner array per row)
//   any other array -> 1xN cell                 {"a": 1} -> 1x1 struct
//   {"class": "uint8", "size": [2, 2], "data": [1, 2, 3, 4]} -> any class and shape, data in
//   column-major order; "imag" adds imaginary data; "char" data is a string, "cell" data an array
//   of values, "struct" data an array of objects (with "fields" for empty ones), "object" adds a
//   "className". Non-finite doubles are written "NaN", "Inf" and "-Inf".
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

#include "quarix/value.h"

namespace quarix {

using Json = nlohmann::ordered_json;

// What nlohmann's parse error says, without its identifier and position prefix.
std::string jsonErrorText(const Json::exception& error);

// The caller owns the value. Throws quarix::HostError (Quarix:qx:badValue) for JSON that names
// no host value.
Value valueFromJson(const Json& json);
// Writes the typed form of any value (borrowed; null is written as 0x0 double) to out, streamed,
// as one line of compact JSON (what typedJson(value).dump() gives). Throws Quarix:qx:interrupted
// after Ctrl-C (long writes look), Quarix:qx:badValue for a name that is not UTF-8.
void writeTypedJson(std::ostream& out, const vqArray* value);
// The typed form of a value, as a tree: for small values (the tree takes some 34 bytes an element).
Json typedJson(const vqArray* value);

}  // namespace quarix
