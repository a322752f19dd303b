#include "quarix/host_error.h"

#include "slot_pattern.h"

namespace quarix {

HostError::HostError(std::string identifier, std::string text)
    : identifier_(std::move(identifier)), text_(std::move(text)) {}

HostError::~HostError() = default;

const boost::exception_detail::clone_base* HostError::clone() const { return new HostError(*this); }

void HostError::rethrow() const { throw *this; }

fl::ustring HostError::ToUstringImpl() const { return fl::i18n::to_ustring(text_); }

std::string HostError::GetIdentifier() const { return identifier_; }

namespace detail {

HostError makeHostError(const char* identifier, const char* pattern,
                        std::initializer_list<std::string> arguments) {
  std::string text;
  fl::detail::walkSlotPattern(
      pattern, [&](std::string_view run) { text += run; },
      [&](std::size_t slot) {
        if (slot < arguments.size()) text += arguments.begin()[slot];
      });
  return HostError(identifier, std::move(text));
}

}  // namespace detail

}  // namespace quarix
