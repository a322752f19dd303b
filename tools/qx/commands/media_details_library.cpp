#include "media_details_library.h"

#include <dlfcn.h>

#include <cmath>
#include <memory>

#include "quarix/media_details.h"
#include "quarix/mediainfo_errors.h"
#include "registry.h"

namespace qx {
namespace {

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// The entry named in the details library (found on qx's run path), loaded for this call; null
// entry when either cannot be found.
template <class Entry>
std::pair<Library, Entry> detailsEntry(const char* name) {
  Library library(dlopen(quarix::media::kMediaDetailsLibrary, RTLD_NOW | RTLD_LOCAL));
  const auto entry = library ? reinterpret_cast<Entry>(dlsym(library.get(), name)) : nullptr;
  return {std::move(library), entry};
}

}  // namespace

std::vector<std::string> mediaDetailLines(const std::string& file) {
  using namespace quarix::media;
  const auto [library, entry] = detailsEntry<MediaDetailLinesEntry>(kMediaDetailLinesEntry);
  if (entry == nullptr) {
    throw host_errors::mediainfo::detailsUnavailable(kMediaDetailsLibrary, dlerror());
  }
  return entry(file);
}

std::optional<double> mediaDurationSeconds(const std::string& file) {
  using namespace quarix::media;
  const auto [library, entry] = detailsEntry<MediaDurationEntry>(kMediaDurationEntry);
  if (entry == nullptr) return std::nullopt;
  const double seconds = entry(file);
  if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

}  // namespace qx
