#include "replacing_file.h"

#include "registry.h"

namespace qx {

void writeReplacing(const std::filesystem::path& file,
                    const std::function<void(const std::filesystem::path& temporary)>& write,
                    quarix::files::WorkingName naming) {
  try {
    quarix::files::WorkingFile working(file, naming);
    write(working.path());
    working.commit();
  } catch (const quarix::files::WorkingFileError& error) {
    throw host_errors::qx::cannotWriteBecause(file.string(), std::string(error.what()) + ".");
  } catch (const std::filesystem::filesystem_error& error) {
    throw host_errors::qx::cannotWriteBecause(file.string(), error.code().message() + ".");
  }
}

}  // namespace qx
