// The one host of a Python process, and the way every call reaches it: the interpreter lock is
// released for the call's length (so that other Python threads run), calls from several threads
// take turns (the host takes one caller at a time; calls nested in a Python model go straight
// in), and on the main thread Ctrl-C asks the running module to stop, as qx's does, and is raised
// as KeyboardInterrupt once the call has returned. A process that mpirun started is a rank of
// an MPI pool, as qx is: MPI is initialised with the host and finalised after it. The host
// offers mediainfo, as qx's does.
//
//   HostSession& session = HostSession::instance();
//   std::vector<quarix::Value> outputs = session.call("bayerfill", inputs, 1);
//
// A failed call throws quarix::HostError (the package turns it into quarix.Error); an exception
// that a Python model raised inside the call is raised again in place of the model's host error.
// Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ovmpi/runtime.h"
#include "quarix/host.h"

namespace quarix::python {

class HostSession {
 public:
  // The session, with its host started on first use. Throws HostError when mpirun started the
  // process and MPI cannot be initialised.
  static HostSession& instance();
  // Ends the host (unloading every module), at interpreter exit.
  static void shutdown();

  // Calls a host function or module; inputs are borrowed. Returns max(nargout, 1) outputs.
  std::vector<Value> call(std::string_view name, std::span<const vqArray* const> inputs,
                          int nargout);
  // Runs other host work (a block-diagram model) under the same rules as a call.
  void run(const std::function<void(Host&)>& work);

  Host& host() { return *host_; }
  // Keeps the exception a Python callback raised, to raise it again once the call returns.
  void keepCallbackError(pybind11::error_already_set error);

 private:
  HostSession();

  std::optional<ovmpi::Runtime> mpi_;  // declared first: finalised after the host's modules
  std::unique_ptr<Host> host_;
  std::recursive_mutex mutex_;
  std::optional<pybind11::error_already_set> callbackError_;
};

}  // namespace quarix::python
