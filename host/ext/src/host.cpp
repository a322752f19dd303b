#include "quarix/host.h"

#include <algorithm>
#include <unordered_set>

#include "call_context.h"
#include "host_functions.h"
#include "module_library.h"
#include "quarix/extension_errors.h"
#include "quarix/internal/call_arena.h"

namespace quarix {

using internal::CallArena;
using internal::CallContext;
using internal::ModuleLibrary;

namespace internal {
namespace {
thread_local CallContext* currentCall = nullptr;
}

CallContext* CallContext::current() { return currentCall; }

CallContext::Guard::Guard(CallContext& context) : context_(context) {
  context.previous = currentCall;
  currentCall = &context;
}

CallContext::Guard::~Guard() { currentCall = context_.previous; }

}  // namespace internal

namespace {

Host* activeHost = nullptr;

// Module names are plain identifiers, so a name can never reach outside the search path.
bool isModuleName(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

CallResult failure(CallError error) {
  CallResult result;
  result.error = std::move(error);
  return result;
}

// Takes what the callee left in its output slots. Values it created move to the caller's call (or
// to nobody at top level); a borrowed input or an element of a container is copied; anything else
// is not the callee's to give.
CallResult collectOutputs(std::vector<vqArray*>& slots, int nargout, CallArena& arena,
                          CallArena* callerArena, std::span<const vqArray* const> inputs) {
  CallResult result;
  std::unordered_set<vqArray*> taken;
  for (size_t i = 0; i < slots.size(); ++i) {
    vqArray* value = slots[i];
    if (value == nullptr) {
      if (static_cast<int>(i) < nargout) {
        return failure(CallError::of(host_errors::extension::outputNotAssigned(i + 1)));
      }
      result.outputs.emplace_back();
      continue;
    }
    const bool isInput = std::find(inputs.begin(), inputs.end(), value) != inputs.end();
    if (arena.owns(value) && !taken.count(value)) {
      taken.insert(value);
      arena.transfer(value, callerArena);
      result.outputs.emplace_back(value);
    } else if (isInput || taken.count(value) || internal::isContained(value)) {
      result.outputs.emplace_back(vqDuplicateArray(value));  // owned by the caller's call
      if (!result.outputs.back())
        return failure(CallError::of(host_errors::extension::outOfMemory()));
    } else {
      return failure(CallError::of(host_errors::extension::badOutput(i + 1)));
    }
  }
  return result;
}

// Runs one entry point as a call: its own arena, its own error report, and outputs checked and
// handed to the caller.
CallResult runCall(const HostFunction& entry, bool* lockFlag,
                   std::span<const vqArray* const> inputs, int nargout) {
  nargout = std::max(nargout, 0);
  std::vector<vqArray*> slots(static_cast<size_t>(std::max(nargout, 1)), nullptr);
  std::vector<const vqArray*> arguments(inputs.begin(), inputs.end());
  CallArena* callerArena = CallArena::current();
  CallArena arena;
  CallContext context;
  context.lockFlag = lockFlag;
  std::optional<CallError> error;
  {
    const internal::BorrowedInputs borrowed(arguments);
    CallArena::Scope scope(arena);
    CallContext::Guard guard(context);
    try {
      entry(nargout, slots.data(), static_cast<int>(arguments.size()), arguments.data());
    } catch (const fl::except::IUserException& e) {
      error = CallError::of(e);
    } catch (const std::bad_alloc&) {
      error = CallError::of(host_errors::extension::outOfMemory());
    } catch (const std::exception& e) {
      error = CallError::of(host_errors::extension::unhandledException(e.what()));
    } catch (...) {
      error = CallError::of(host_errors::extension::unknownException());
    }
  }
  if (!error && context.legacyReport) error = context.legacyReport;
  if (error) return failure(std::move(*error));
  return collectOutputs(slots, nargout, arena, callerArena, inputs);
}

}  // namespace

CallError CallError::of(const fl::except::IUserException& error) {
  std::string identifier = error.GetIdentifier();
  if (identifier.empty()) identifier = host_errors::extension::userError.identifier;
  return CallError{std::move(identifier), fl::i18n::to_string(error.ToUstringImpl())};
}

// --- modules -----------------------------------------------------------------------------------

class Host::ModuleTable {
 public:
  ModuleLibrary* find(std::string_view name) {
    const auto found = modules_.find(name);
    return found == modules_.end() ? nullptr : found->second.get();
  }

  ModuleLibrary* load(std::string_view name, const SearchPath& path,
                      std::optional<CallError>& error) {
    if (ModuleLibrary* loaded = find(name)) return loaded;
    if (!isModuleName(name)) {
      error = CallError::of(host_errors::extension::undefinedFunctionName(name));
      return nullptr;
    }
    const auto file = path.find(std::string(name) + kModuleSuffix);
    if (!file) {
      error = CallError::of(host_errors::extension::undefinedFunction(name));
      return nullptr;
    }
    std::string reason;
    auto library = ModuleLibrary::open(*file, reason);
    if (!library) {
      error = CallError::of(host_errors::extension::loadFailed(file->string(), reason));
      return nullptr;
    }
    return modules_.emplace(std::string(name), std::move(library)).first->second.get();
  }

  bool unload(std::string_view name) {
    const auto found = modules_.find(name);
    if (found == modules_.end() || found->second->isLocked() || found->second->isRunning()) {
      return false;
    }
    modules_.erase(found);
    return true;
  }

  // At exit every module goes, locked or not, so that static destructors run while the host is
  // still whole.
  void unloadAll() {
    while (!modules_.empty()) modules_.erase(std::prev(modules_.end()));
  }

 private:
  std::map<std::string, std::unique_ptr<ModuleLibrary>, std::less<>> modules_;
};

// --- the host ----------------------------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, HostFunction>>& libraryFunctions() {
  static std::vector<std::pair<std::string, HostFunction>> functions;
  return functions;
}

}  // namespace

HostFunctionRegistration::HostFunctionRegistration(std::string name, HostFunction function) {
  libraryFunctions().emplace_back(std::move(name), std::move(function));
}

Host::Host() : modules_(std::make_unique<ModuleTable>()), previous_(activeHost) {
  activeHost = this;
  registerFunction("unflatten", internal::unflatten);
  for (const auto& [name, function] : libraryFunctions()) registerFunction(name, function);
}

Host::~Host() {
  modules_->unloadAll();
  if (activeHost == this) activeHost = previous_;
}

Host* Host::current() { return activeHost; }

void Host::registerFunction(const std::string& name, HostFunction function) {
  functions_[name] = std::move(function);
}

void Host::registerSaveFunction(const std::string& className, SaveFunction function) {
  saveFunctions_[className] = std::move(function);
}

const SaveFunction* Host::saveFunctionFor(const std::string& className) const {
  const auto found = saveFunctions_.find(className);
  return found == saveFunctions_.end() ? nullptr : &found->second;
}

CallResult Host::call(std::string_view name, std::span<const vqArray* const> inputs, int nargout) {
  if (const auto function = functions_.find(name); function != functions_.end()) {
    const HostFunction entry = function->second;  // the registry may change during the call
    return runCall(entry, nullptr, inputs, nargout);
  }
  std::optional<CallError> error;
  ModuleLibrary* module = modules_->load(name, searchPath_, error);
  if (module == nullptr) return failure(std::move(*error));
  const ModuleLibrary::ActiveCall running(*module);
  return runCall(module->entry(), module->lockFlag(), inputs, nargout);
}

CallResult Host::call(std::string_view name, const std::vector<Value>& inputs, int nargout) {
  std::vector<const vqArray*> borrowed;
  borrowed.reserve(inputs.size());
  for (const auto& input : inputs) borrowed.push_back(input.get());
  return call(name, borrowed, nargout);
}

bool Host::unload(std::string_view name) { return modules_->unload(name); }

bool Host::isLoaded(std::string_view name) const { return modules_->find(name) != nullptr; }

bool Host::isLocked(std::string_view name) const {
  ModuleLibrary* module = modules_->find(name);
  return module != nullptr && module->isLocked();
}

}  // namespace quarix

// --- calls made by modules -------------------------------------------------------------------

void vokLock() {
  if (auto* call = quarix::internal::CallContext::current(); call && call->lockFlag)
    *call->lockFlag = true;
}

void vokUnlock() {
  if (auto* call = quarix::internal::CallContext::current(); call && call->lockFlag)
    *call->lockFlag = false;
}

bool vokIsLocked() {
  auto* call = quarix::internal::CallContext::current();
  return call != nullptr && call->lockFlag != nullptr && *call->lockFlag;
}

int vokCallQuarix(int nlhs, vqArray* plhs[], int nrhs, vqArray* prhs[], const char* name) {
  quarix::Host* host = quarix::Host::current();
  if (host == nullptr || name == nullptr) {
    throw quarix::host_errors::extension::noHost();
  }
  std::vector<const vqArray*> inputs(prhs, prhs + std::max(nrhs, 0));
  quarix::CallResult result = host->call(name, inputs, nlhs);
  result.throwIfFailed();
  for (size_t i = 0; i < result.outputs.size(); ++i) plhs[i] = result.outputs[i].release();
  return 0;
}
