#include "replacing_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "registry.h"

namespace qx {
namespace {

// Beside the file, so that the rename stays within one file system; the process id keeps two qx
// runs saving the same file apart.
std::filesystem::path temporaryFor(const std::filesystem::path& file, TemporaryName naming) {
  std::filesystem::path temporary = file;
  if (naming == TemporaryName::kExtensionKept) temporary.replace_extension();
  temporary += "." + std::to_string(getpid()) + ".partial";
  if (naming == TemporaryName::kExtensionKept) temporary += file.extension();
  return temporary;
}

}  // namespace

void writeReplacing(const std::filesystem::path& file,
                    const std::function<void(const std::filesystem::path& temporary)>& write,
                    TemporaryName naming) {
  const std::filesystem::path temporary = temporaryFor(file, naming);
  try {
    write(temporary);
    std::filesystem::rename(temporary, file);
  } catch (const std::filesystem::filesystem_error& error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw host_errors::qx::cannotWriteBecause(file.string(), error.code().message() + ".");
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

void requireWritableFolderFor(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(status)) {
    throw host_errors::qx::cannotWriteBecause(file.string(),
                                              "the folder " + folder.string() + " does not exist");
  }
  if (!std::filesystem::is_directory(status)) {
    throw host_errors::qx::cannotWriteBecause(file.string(), folder.string() + " is not a folder");
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw host_errors::qx::cannotWriteBecause(
        file.string(), "the folder " + folder.string() + ": " + std::strerror(errno));
  }
}

}  // namespace qx
