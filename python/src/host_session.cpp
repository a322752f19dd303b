#include "host_session.h"

#include <csignal>

#include "python_errors.h"
#include "quarix/extension.h"
#include "quarix/mediainfo.h"

namespace quarix::python {
namespace {

namespace py = pybind11;

HostSession* session = nullptr;

extern "C" void askToStop(int) { setInterruptPending(true); }

bool onMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// While the outermost call of the main thread runs, Ctrl-C sets the host's interrupt flag instead
// of Python's (which the interpreter would only look at after the call).
class InterruptWatch {
 public:
  explicit InterruptWatch(bool watching) : watching_(watching) {
    if (!watching_) return;
    setInterruptPending(false);
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptWatch() {
    if (watching_) sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Whether Ctrl-C came during the call; the flag is cleared for the next one.
  bool interrupted() const {
    if (!watching_ || !utIsInterruptPending()) return false;
    setInterruptPending(false);
    return true;
  }

 private:
  bool watching_;
  struct sigaction previous_ {};
};

thread_local int callDepth = 0;

}  // namespace

HostSession::HostSession() {
  try {
    if (ovmpi::Runtime::isLaunchedByMpirun()) mpi_.emplace();
  } catch (const std::exception& error) {
    throw host_errors::python::mpi(error.what());
  }
  host_ = std::make_unique<Host>();
  media::registerMediainfo(*host_);
}

HostSession& HostSession::instance() {
  if (session == nullptr) session = new HostSession();
  return *session;
}

void HostSession::shutdown() {
  delete session;
  session = nullptr;
}

void HostSession::keepCallbackError(py::error_already_set error) {
  if (!callbackError_) callbackError_.emplace(std::move(error));
}

void HostSession::run(const std::function<void(Host&)>& work) {
  const bool outermost = callDepth == 0;
  const bool watching = outermost && onMainThread();
  bool interrupted = false;
  std::exception_ptr failure;
  {
    py::gil_scoped_release release;
    std::lock_guard lock(mutex_);
    ++callDepth;
    InterruptWatch watch(watching);
    try {
      work(*host_);
    } catch (...) {
      failure = std::current_exception();
    }
    interrupted = watch.interrupted();
    --callDepth;
  }
  if (outermost && callbackError_) {
    py::error_already_set error = std::move(*callbackError_);
    callbackError_.reset();
    error.restore();
    throw py::error_already_set();
  }
  if (interrupted) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  if (failure) std::rethrow_exception(failure);
}

std::vector<Value> HostSession::call(std::string_view name, std::span<const vqArray* const> inputs,
                                     int nargout) {
  CallResult result;
  run([&](Host& host) { result = host.call(name, inputs, nargout); });
  result.throwIfFailed();
  return std::move(result.outputs);
}

}  // namespace quarix::python
