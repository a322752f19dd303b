// How qx ends: the one place where what ended a command becomes its report on standard error and
// its exit status, the way CLI11 maps its own errors to exit codes.
//
//   try {
//     return command.run(context);
//   } catch (...) {
//     return qx::reportFailure(std::current_exception(), app, sub);
//   }
//
// Commands, the script runner and the call command never print errors themselves: they throw.
#pragma once

#include <exception>
#include <string>

#include "quarix/host_error.h"

namespace CLI {
class App;
}

namespace qx {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,       // a failed call, statement or command
  kExitBadUsage = 2,      // the command line is wrong
  kExitInterrupted = 130  // stopped by Ctrl-C
};

// What every error line starts with from now on: a rank's "[worker I/N] " under MPI, so that the
// lines of a pool's ranks, which share one terminal, say whose they are.
void setErrorLineLabel(std::string label);

// Quarix:qx:interrupted, and any host error after Ctrl-C, ends qx with kExitInterrupted, every
// other host error with kExitFailure.
ExitStatus exitStatusOf(const quarix::HostError& error);

// Prints what ended qx and returns the exit status for it: a CLI11 parse error as CLI11 prints it
// (app's help for --help), a UsageError with command's help, a host error as
// "error: IDENTIFIER: TEXT" (written in one piece, so that the lines of ranks sharing a terminal
// do not interleave), and any other exception as Quarix:qx:internal. command may be null
// before a command was chosen.
int reportFailure(std::exception_ptr failure, const CLI::App& app, const CLI::App* command);

}  // namespace qx
