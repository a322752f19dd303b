#include <cstdlib>

#include "quarix/com.h"

namespace {

// The calling thread's apartment: its kind and how many successful joins are still open.
struct Apartment {
  std::uint32_t kind = COINIT_MULTITHREADED;
  unsigned joins = 0;
};
// Initial-exec: a block of static TLS rather than a dynamic one, as the probe modules load this
// library with dlopen and unload it again.
[[gnu::tls_model("initial-exec")]] thread_local Apartment apartment;

}  // namespace

HRESULT CoInitializeEx(void* reserved, std::uint32_t coInit) {
  if (reserved != nullptr) return E_INVALIDARG;
  const std::uint32_t kind = coInit & COINIT_APARTMENTTHREADED;
  if (apartment.joins > 0 && apartment.kind != kind) return RPC_E_CHANGED_MODE;
  apartment.kind = kind;
  return apartment.joins++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (apartment.joins > 0) --apartment.joins;
}

void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(void* block) { std::free(block); }
