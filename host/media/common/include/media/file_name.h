// The one check every media function makes on a file name given as host text: a NUL character
// inside it would end the narrow path early and silently name another file.
//
//   if (media::holdsNulCharacter(prhs[0])) refuse("the file name holds a NUL character");
//
// The value is borrowed; non-character values hold no NUL.
#pragma once

#include <algorithm>

#include "quarix/array.h"

namespace media {

inline bool holdsNulCharacter(const vqArray* name) {
  if (name == nullptr || !vqIsChar(name)) return false;
  const vqChar* chars = nullptr;
  const std::size_t length = matrix::detail::get_vqchar_ptr_and_len(name, chars);
  return std::find(chars, chars + length, vqChar{0}) != chars + length;
}

}  // namespace media
