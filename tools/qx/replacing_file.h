// Writing a file so that a failed write loses nothing: every value file format saves through
// writeReplacing, which writes a temporary file in the same folder and renames it over the real
// name only once the whole file is written, so a reader sees the old file or the new one, never a
// part.
//
//   writeReplacing(file, [&](const std::filesystem::path& temporary) {
//     std::ofstream out(temporary, std::ios::binary);
//     ...
//     if (!out.flush()) throw host_errors::qx::cannotWrite(file.string());
//   });
#pragma once

#include <filesystem>
#include <functional>

namespace qx {

// The temporary's name: file.<pid>.partial, or, for writers that judge a file by its extension,
// with the extension kept at the end (clip.<pid>.partial.flac).
enum class TemporaryName { kPartialSuffix, kExtensionKept };

// Runs write on a temporary file beside file and moves it into place when write returns; when
// write (or the move) throws, the temporary goes and file is left as it was. A failed move
// throws Quarix:qx:cannotWrite; what write throws passes unchanged.
void writeReplacing(const std::filesystem::path& file,
                    const std::function<void(const std::filesystem::path& temporary)>& write,
                    TemporaryName naming = TemporaryName::kPartialSuffix);

// Checks, before long work, that file can be written where it is named: its folder exists, is a
// folder, and this process may write there. Throws Quarix:qx:cannotWrite with the reason.
void requireWritableFolderFor(const std::filesystem::path& file);

}  // namespace qx
