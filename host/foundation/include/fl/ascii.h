// Case folding of ASCII letters only, for names that compare without regard to case (solver names,
// file extensions, utStrmatchi). Other bytes, UTF-8 sequences included, stay as they are, and no
// locale is consulted.
//
//   fl::ascii::equalIgnoringCase("ODE45", "ode45");  // true
//   fl::ascii::lowerCase(".TIFF");                  // ".tiff"
//   fl::ascii::upperCase("mpeg4");                  // "MPEG4"
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace fl::ascii {

template <class Char>
constexpr Char toLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr Char toUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

inline std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toLower(c);
  return lower;
}

inline std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = toUpper(c);
  return upper;
}

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return toLower(x) == toLower(y);
         });
}

}  // namespace fl::ascii
