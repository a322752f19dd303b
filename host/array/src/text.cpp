// Character data as narrow UTF-8 text, and the wide-text helpers of the matrix namespace.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "fl/except.h"
#include "quarix/array.h"
#include "quarix/array_errors.h"
#include "value_internals.h"

using quarix::detail::mut;

namespace {

std::u16string_view charactersOf(const vqArray* value) {
  const vqChar* chars = nullptr;
  const size_t length = matrix::detail::get_vqchar_ptr_and_len(value, chars);
  return {chars, length};
}

}  // namespace

vqArray* vqCreateString(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  try {
    const fl::ustring text = fl::i18n::to_ustring(utf8);
    return vqCreateStringFromUtf16(text.data(), text.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

char* vqArrayToString(const vqArray* value) {
  if (value == nullptr || value->classId != vqCHAR_CLASS) return nullptr;
  try {
    const std::string text = fl::i18n::to_string(charactersOf(value));
    auto* result = static_cast<char*>(vqMalloc(text.size() + 1));
    if (result != nullptr) std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int vqGetString(const vqArray* value, char* buf, int buflen) {
  if (buf == nullptr || buflen <= 0) return 1;
  buf[0] = '\0';
  if (value == nullptr || value->classId != vqCHAR_CLASS) return 1;
  const std::string text = fl::i18n::to_string(charactersOf(value));
  size_t length = std::min(text.size(), static_cast<size_t>(buflen - 1));
  // Never cut inside a UTF-8 sequence.
  while (length < text.size() && length > 0 &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::memcpy(buf, text.data(), length);
  buf[length] = '\0';
  return length == text.size() ? 0 : 1;
}

namespace matrix {

fl::ustring get_ustring(const vqArray* value) {
  if (value == nullptr || value->classId != vqCHAR_CLASS) {
    throw quarix::host_errors::array::notCharacter();
  }
  return fl::ustring(charactersOf(value));
}

namespace detail {

size_t get_vqchar_ptr_and_len(const vqArray* value, const vqChar*& chars) {
  chars = nullptr;
  if (value == nullptr || value->classId != vqCHAR_CLASS || In::numel(mut(value)) == 0) return 0;
  chars = static_cast<const vqChar*>(value->data);
  return In::numel(mut(value));
}

void char_exception_dispatcher() {
  try {
    throw;
  } catch (const fl::except::IUserException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw quarix::host_errors::array::outOfMemoryText();
  } catch (const std::exception& error) {
    throw quarix::host_errors::array::textConversionBecause(error.what());
  } catch (...) {
    throw quarix::host_errors::array::textConversion();
  }
}

}  // namespace detail
}  // namespace matrix
