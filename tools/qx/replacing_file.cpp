/*
 * Runs a caller's writer on a working file and commits it only after the writer returns, turning
 * working-file and filesystem errors into cannotWrite. A separate check inspects the target's
 * folder, so that a caller can fail before it spends time on the data.
 */
#include "replacing_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "qx_errors.h"
#include "registry.h"

namespace qx {

void writeReplacing(const std::filesystem::path& file,
                    const std::function<void(const std::filesystem::path& temporary)>& write,
                    quarix::files::WorkingName naming) {
  try {
    quarix::files::WorkingFile working(file, naming);
    write(working.path());
    // Reached only when write did not throw; otherwise working is destroyed uncommitted as the
    // exception leaves the block.
    working.commit();
  } catch (const quarix::files::WorkingFileError& error) {
    throw host_errors::qx::cannotWriteBecause(file.string(), std::string(error.what()) + ".");
  } catch (const std::filesystem::filesystem_error& error) {
    throw host_errors::qx::cannotWriteBecause(file.string(), error.code().message() + ".");
  }
}

void requireWritableFolderFor(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code error;
  // The error_code overload does not throw; a missing folder gives a status for which exists is
  // false.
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
