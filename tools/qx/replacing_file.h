// Writing a file so that a failed write loses nothing: every value file format saves through
// writeReplacing, which writes a hidden working file in the same folder and renames it over the
// real name only once the whole file is written, so a reader sees the old file or the new one,
// never a part (quarix/internal/working_file.h says how the working file is made safe).
//
//   writeReplacing(file, [&](const std::filesystem::path& temporary) {
//     std::ofstream out(temporary, std::ios::binary);
//     ...
//     if (!out.flush()) throw host_errors::qx::cannotWrite(file.string());
//   });
#pragma once

#include <filesystem>
#include <functional>

#include "quarix/internal/working_file.h"

namespace qx {

// Runs write on a working file beside file (made empty, and opened again by name by write) and
// moves it into place when write returns; when write (or the move) throws, the working file goes
// and file is left as it was. A file that exists as anything but a regular file (a device, a
// FIFO) is never replaced. A working file that cannot be made or moved throws
// Quarix:qx:cannotWrite; what write throws passes unchanged.
void writeReplacing(const std::filesystem::path& file,
                    const std::function<void(const std::filesystem::path& temporary)>& write,
                    quarix::files::WorkingName naming = quarix::files::WorkingName::kPartSuffix);

// Checks, before long work, that file can be written where it is named: its folder exists, is a
// folder, and this process may write there. Throws Quarix:qx:cannotWrite with the reason.
void requireWritableFolderFor(const std::filesystem::path& file);

}  // namespace qx
