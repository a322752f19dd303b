// qx: the command-line host of the Quarix suite. Parses the command line, starts the host, runs
// one command and maps what happened to one exit status (exit_status.h): 0 success, 1 failure,
// 2 bad usage, 130 interrupted.
#include <CLI/CLI.hpp>

#include <csignal>
#include <optional>

#include "builtins.h"
#include "exit_status.h"
#include "ovmpi/ovmpi.h"
#include "ovmpi/runtime.h"
#include "quarix/mediainfo.h"
#include "qx_errors.h"
#include "registry.h"

namespace {

extern "C" void onInterrupt(int) {
  quarix::setInterruptPending(true);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends qx at once
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qx: the command-line host of the Quarix extension suite"};
  bool json = false;
  bool mpi = false;
  // qx's own options go before the command or among its own (qx call --json NAME ...).
  const auto addQxOptions = [&json, &mpi](CLI::App& app) {
    app.add_flag("--json", json, "Print values in the typed JSON form, one line each")
        ->group("qx options");
    app.add_flag("--mpi", mpi, "Run as a rank of an MPI pool (automatic when started by mpirun)")
        ->group("qx options");
  };
  addQxOptions(app);
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, qx::Command*>> commands;
  for (const auto& command : qx::commandRegistry()) {
    CLI::App* sub = app.add_subcommand(command->name(), command->description());
    command->configure(*sub);
    addQxOptions(*sub);
    commands.emplace_back(sub, command.get());
  }
  try {
    app.parse(argc, argv);
  } catch (...) {
    return qx::reportFailure(std::current_exception(), app, nullptr);
  }
  std::signal(SIGINT, onInterrupt);
  // A file grown past the size limit fails its write, which the command reports, instead of
  // ending qx.
  std::signal(SIGXFSZ, SIG_IGN);

  std::optional<ovmpi::Runtime> mpiRuntime;  // declared first: finalises after the host's modules
  try {
    if (mpi || ovmpi::Runtime::isLaunchedByMpirun()) {
      mpiRuntime.emplace();
      qx::setErrorLineLabel(ovmpi::workerLabel());
    }
  } catch (const std::exception& error) {
    return qx::reportFailure(std::make_exception_ptr(quarix::host_errors::qx::mpi(error.what())),
                             app, nullptr);
  }
  quarix::Host host;
  qx::Context context{host, json};
  qx::registerBuiltins(context);
  quarix::media::registerMediainfo(host);
  for (auto& [sub, command] : commands) {
    if (!sub->parsed()) continue;
    try {
      return command->run(context);
    } catch (...) {
      return qx::reportFailure(std::current_exception(), app, sub);
    }
  }
  return qx::kExitBadUsage;
}
