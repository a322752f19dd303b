#include "quarix/installation.h"

#include <dlfcn.h>

#ifndef QUARIX_CODEGEN_SUPPORT_FROM_LIBRARIES
#error "the build names the support folder relative to the library folder"
#endif

namespace quarix::installation {

std::filesystem::path libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path() : library.parent_path();
}

std::filesystem::path moduleFolder() {
  const std::filesystem::path libraries = libraryFolder();
  return libraries.empty() ? libraries : libraries / "modules";
}

std::filesystem::path codegenSupportFolder() {
  const std::filesystem::path libraries = libraryFolder();
  if (libraries.empty()) return libraries;
  return (libraries / QUARIX_CODEGEN_SUPPORT_FROM_LIBRARIES).lexically_normal();
}

}  // namespace quarix::installation
