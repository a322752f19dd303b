/*
 * Keeps the commands, value formats and demo steps in statics inside accessor functions. Each list
 * is built on the first call to its accessor, so registrars in other files can append during
 * static initialisation, whatever order those files initialise in. valueFormatFor searches the
 * formats in registration order and returns the first match.
 */
#include "registry.h"

#include <algorithm>

#include "fl/ascii.h"
#include "qx_errors.h"

namespace qx {

void stopIfInterrupted(const std::string& what) {
  if (utIsInterruptPending()) throw host_errors::qx::interruptedDoing(what);
}

std::vector<std::unique_ptr<Command>>& commandRegistry() {
  static std::vector<std::unique_ptr<Command>> commands;
  return commands;
}

std::vector<std::unique_ptr<ValueFileFormat>>& valueFormatRegistry() {
  static std::vector<std::unique_ptr<ValueFileFormat>> formats;
  return formats;
}

const ValueFileFormat& valueFormatFor(const std::filesystem::path& file) {
  // photo.JSON yields .json, which matches the lower-case lists the formats give.
  const std::string extension = fl::ascii::lowerCase(file.extension().string());
  for (const auto& format : valueFormatRegistry()) {
    const auto known = format->extensions();
    if (std::find(known.begin(), known.end(), extension) != known.end()) return *format;
  }
  throw host_errors::qx::unknownFileFormat(extension, file.string());
}

std::vector<DemoStep>& demoRegistry() {
  static std::vector<DemoStep> steps;
  return steps;
}

}  // namespace qx
