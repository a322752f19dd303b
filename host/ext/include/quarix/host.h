// The embedding API: a host object that finds and calls modules and host functions by name, with
// owned values in and out. Tests and qx use it.
//
//   quarix::Host host;
//   std::vector<quarix::Value> args;
//   args.emplace_back(vqCreateString("/tmp"));
//   quarix::CallResult result = host.call("namecompact", args, 1);
//   if (!result.ok()) std::cerr << result.error->identifier << ": " << result.error->text;
//
// One Host is active per process at a time (the most recently constructed one); vokCallQuarix
// calls go to it. Calls are made from one thread at a time. The destructor unloads every module.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarix/extension.h"
#include "quarix/host_error.h"
#include "quarix/search_folders.h"
#include "quarix/value.h"

namespace quarix {

// A function registered with the host; called like a module's vokFunction.
using HostFunction =
    std::function<void(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[])>;

// Makes a host function part of every Host constructed after the object is made, from a static
// object of the program (a static library's object may be left out by the linker; a library's
// function is better registered explicitly with Host::registerFunction):
//   static const quarix::HostFunctionRegistration registration("sim", simFunction);
struct QX_API HostFunctionRegistration {
  HostFunctionRegistration(std::string name, HostFunction function);
};

// A class-18 value's save step: returns the value to serialise in its place (a new value, owned
// by the caller).
using SaveFunction = std::function<vqArray*(const vqArray* object)>;

// A failed call's report. The one bridge between the forms an error takes: whatever leaves a call
// becomes a CallError, and a caller that passes it on throws it as the host's error.
struct QX_API CallError {
  std::string identifier;
  std::string text;

  // The report of a user exception (a module's message or a host error); one without an
  // identifier reports as Quarix:extension:userError.
  static CallError of(const fl::except::IUserException& error);
  static CallError of(const HostError& error) { return {error.identifier(), error.text()}; }
  HostError toHostError() const { return HostError(identifier, text); }
};

struct CallResult {
  std::vector<Value> outputs;  // max(nargout, 1) entries on success; an entry may be empty
  std::optional<CallError> error;
  bool ok() const { return !error.has_value(); }
  // Throws the error as a HostError when the call failed.
  void throwIfFailed() const {
    if (error) throw error->toHostError();
  }
};

// The platform's module suffix.
inline constexpr const char* kModuleSuffix = ".voka64";

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* current();

  void registerFunction(const std::string& name, HostFunction function);
  void registerSaveFunction(const std::string& className, SaveFunction function);
  const SaveFunction* saveFunctionFor(const std::string& className) const;

  // Calls a host function, or else the module of that name. Inputs are borrowed.
  CallResult call(std::string_view name, std::span<const vqArray* const> inputs, int nargout = 1);
  CallResult call(std::string_view name, const std::vector<Value>& inputs, int nargout = 1);

  // Unloads a module; false when it is locked, in the middle of a call, or not loaded.
  bool unload(std::string_view name);
  bool isLoaded(std::string_view name) const;
  bool isLocked(std::string_view name) const;
  SearchPath& searchPath() { return searchPath_; }

 private:
  class ModuleTable;
  std::map<std::string, HostFunction, std::less<>> functions_;
  std::map<std::string, SaveFunction, std::less<>> saveFunctions_;
  SearchPath searchPath_;
  std::unique_ptr<ModuleTable> modules_;
  Host* previous_;
};

}  // namespace quarix
