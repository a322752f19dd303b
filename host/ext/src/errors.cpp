#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "call_context.h"
#include "quarix/extension.h"
#include "quarix/extension_errors.h"
#include "quarix/host_error.h"

namespace quarix {
namespace {
std::atomic<bool> interruptPending{false};
}

void setInterruptPending(bool pending) { interruptPending.store(pending); }

}  // namespace quarix

bool utIsInterruptPending() { return quarix::interruptPending.load(); }

void vokErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(arguments);
  throw quarix::HostError(identifier != nullptr ? identifier : "", text);
}

namespace matrix::detail {

void error_minrhs() { throw quarix::host_errors::extension::notEnoughInputs(); }

void error_maxrhs() { throw quarix::host_errors::extension::tooManyInputs(); }

void error_maxlhs() { throw quarix::host_errors::extension::tooManyOutputs(); }

void do_legacy_vq_error(const fl::except::IUserException& error) {
  auto* call = quarix::internal::CallContext::current();
  if (call == nullptr) return;
  call->legacyReport = quarix::CallError::of(error);
}

}  // namespace matrix::detail
