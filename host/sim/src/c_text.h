// Texts of generated C: literals that print exactly the value they stand for, and the checks that
// keep outside texts (file names, block names) from ever becoming code.
#pragma once

#include <string>
#include <string_view>

namespace quarix::sim::detail {

// The generated program's failure flag: a block's code sets it to 1 after it reported an error,
// and the program then ends with status 1.
inline constexpr const char* kProgramFailedFlag = "qx_failed";

// A C string literal of the bytes: quotes, backslashes, '?' (trigraphs) and every byte outside
// printable ASCII escaped, so that any text stays one literal.
std::string stringLiteral(std::string_view text);
// 42, -7, 4294967295u; the least 32-bit or 64-bit value as an expression that has no overflow.
std::string integerLiteral(long long value, bool isSigned);
// The double to the last bit: 0.1 as 0.10000000000000001; infinities and NaN as expressions.
std::string doubleLiteral(double value);
// A C identifier: a letter or '_', then letters, digits and '_'.
bool isIdentifier(std::string_view name);
// The text with everything but letters, digits and '_' replaced by '_', for names and comments.
std::string identifierPart(std::string_view text);

}  // namespace quarix::sim::detail
