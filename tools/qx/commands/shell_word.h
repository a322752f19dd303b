// A path as one word of a shell command line, whatever characters it holds, for the tour's
// commands of outside tools (ffmpeg, cmake).
#pragma once

#include <filesystem>
#include <string>

namespace qx {

inline std::string shellWord(const std::filesystem::path& path) {
  std::string word = "'";
  for (const char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace qx
