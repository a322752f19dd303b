#include "exit_status.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>

#include <iostream>
#include <string_view>

#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

std::string& errorLineLabel() {
  static std::string label;
  return label;
}

// One write while it takes the whole line: standard error is unbuffered, so each << would be a
// write of its own.
void writeWholeLine(const std::string& line) {
  std::cerr.flush();
  std::string_view left = line;
  while (!left.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

int reportError(const quarix::HostError& error) {
  writeWholeLine(errorLineLabel() + "error: " + error.identifier() + ": " + error.text() + "\n");
  return exitStatusOf(error);
}

}  // namespace

void setErrorLineLabel(std::string label) { errorLineLabel() = std::move(label); }

ExitStatus exitStatusOf(const quarix::HostError& error) {
  const std::string_view interrupted = host_errors::qx::interrupted.identifier;
  // After Ctrl-C, whatever failed stopped for it (a shuffle cancelled on this rank's Ctrl-C, say).
  return error.identifier() == interrupted || utIsInterruptPending() ? kExitInterrupted
                                                                     : kExitFailure;
}

int reportFailure(std::exception_ptr failure, const CLI::App& app, const CLI::App* command) {
  try {
    std::rethrow_exception(failure);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kExitSuccess : kExitBadUsage;
  } catch (const UsageError& usage) {
    std::cerr << "usage error: " << usage.text << "\n" << (command ? command : &app)->help();
    return kExitBadUsage;
  } catch (const quarix::HostError& error) {
    return reportError(error);
  } catch (const std::exception& error) {
    return reportError(host_errors::qx::internal(error.what()));
  }
}

}  // namespace qx
