// The host's own error: count errors, vokErrMsgIdAndTxt, failed host conversions and the host's
// programs all throw it. Each error the host raises itself is a row of its area's table, a file
// <area>_errors.def beside the area's code, which the area's header <area>_errors.h expands into
// quarix::host_errors::<area>::ENTRY; a row is called with its slot arguments (texts or numbers):
//
//   <area>_errors.def, one row per error (the form is below, at QX_HOST_ERROR_KIND):
//     QX_HOST_ERROR(<area>, cannotOpen, "Quarix:<area>:cannotOpen", 1, "Cannot open {1}.")
//   <area>_errors.h, the header that the area's code includes:
//     #include "quarix/host_error.h"
//     namespace quarix::host_errors {
//     #define QX_HOST_ERROR QX_HOST_ERROR_KIND
//     #include "<area>_errors.def"
//     #undef QX_HOST_ERROR
//     }  // namespace quarix::host_errors
//   the code:
//     throw quarix::host_errors::<area>::cannotOpen(file.string());  // "Cannot open a.txt."
//
// An area's rows live in its one table (the table test finds every table and fails on a host error
// written outside them), so a new row recompiles only the code that includes that area's header.
// It is a user exception, so a module's guarded block lets it pass unchanged. A module's own
// identifier (vokErrMsgIdAndTxt) goes through the constructor instead.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fl/except.h"

namespace quarix {

class QX_API HostError : public fl::except::IUserException {
 public:
  HostError(std::string identifier, std::string text);
  HostError(const HostError&) = default;
  ~HostError() override;

  const boost::exception_detail::clone_base* clone() const override;
  [[noreturn]] void rethrow() const override;
  fl::ustring ToUstringImpl() const override;
  std::string GetIdentifier() const override;
  const std::string& identifier() const { return identifier_; }
  const std::string& text() const { return text_; }

 private:
  std::string identifier_;
  std::string text_;
};

namespace detail {

// The number of slots {1} to {9} in a text; each slot must appear once, and no higher slot than
// their count.
consteval std::size_t slotCount(const char* text) {
  std::size_t count = 0;
  unsigned seen = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] != '{' || p[1] < '1' || p[1] > '9' || p[2] != '}') continue;
    const unsigned bit = 1u << (p[1] - '1');
    if ((seen & bit) != 0) throw "a slot appears twice in a host error text";
    seen |= bit;
    ++count;
  }
  if (seen != (1u << count) - 1) throw "the slots of a host error text skip a number";
  return count;
}

inline std::string slotText(std::string_view text) { return std::string(text); }
template <std::integral Number>
std::string slotText(Number number) {
  return std::to_string(number);
}

// The row's text with each slot {k} replaced by arguments[k - 1].
QX_API HostError makeHostError(const char* identifier, const char* pattern,
                               std::initializer_list<std::string> arguments);

}  // namespace detail

// One row of the table: its identifier, its text, and the call that makes the error.
template <std::size_t Arguments>
class HostErrorKind {
 public:
  consteval HostErrorKind(const char* identifier, const char* text)
      : identifier(identifier), text(text) {
    if (detail::slotCount(text) != Arguments) throw "a host error text has the wrong slots";
  }

  template <class... Values>
  requires(sizeof...(Values) == Arguments) HostError operator()(const Values&... values) const {
    return detail::makeHostError(identifier, text, {detail::slotText(values)...});
  }

  const char* identifier;
  const char* text;
};

// An area's table: one row per error, the one list its identifiers and texts come from.
//
//   QX_HOST_ERROR(<area>, entry, "Quarix:<area>:<name>", arguments, "text")
//     arguments: how many slots {1}, {2}, ... the text has, in order; each is filled with a text
//     or a number.
//     entry: the name, or the name and what tells its row apart from others of the same
//     identifier (cannotRead, cannotReadFile, cannotReadList).
//
// The area's header defines QX_HOST_ERROR as QX_HOST_ERROR_KIND around the include of its table,
// which makes each row quarix::host_errors::<area>::entry.
#define QX_HOST_ERROR_KIND(area, entry, identifier, arguments, text)           \
  namespace area {                                                             \
  inline constexpr ::quarix::HostErrorKind<arguments> entry{identifier, text}; \
  }

// The text that every area's plain out-of-memory row shares.
#define QX_HOST_TEXT_OUT_OF_MEMORY "Out of memory."

// Where the areas' tables put their rows, declared here so that code can alias it before it
// includes any table.
namespace host_errors {}

}  // namespace quarix
