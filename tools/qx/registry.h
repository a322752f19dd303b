// qx's extension points: commands, value file formats and demo steps register themselves here
// from their own files, so that adding one never touches the others.
//
//   class DemosaicCommand : public qx::Command { ... };
//   QX_REGISTER_COMMAND(DemosaicCommand);
//
//   QX_REGISTER_DEMO_STEP(20, "bayerfill: demosaic a generated Bayer image", runDemosaicDemo);
//
// Command and format files sit in commands/ and formats/; CMake picks up every file there.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quarix/host.h"
#include "quarix/host_error.h"

namespace CLI {
class App;
}

namespace qx {

// What every command runs with.
struct Context {
  quarix::Host& host;
  bool json = false;  // print values in the typed JSON form
};

// Failures are the host's errors, raised from their areas' tables (qx's own in qx_errors.def); qx
// reports them as "error: IDENTIFIER: TEXT" (exit_status.h).
namespace host_errors = quarix::host_errors;

// After Ctrl-C, throws Quarix:qx:interrupted (exit status 130), saying what stopped;
// long work calls it between its steps.
void stopIfInterrupted(const std::string& what);

// Bad command-line usage: exit status 2.
struct UsageError {
  std::string text;
};

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  // Declares the command's options and arguments.
  virtual void configure(CLI::App& command) = 0;
  // Returns the exit status (kExitSuccess, or kExitInterrupted when the command stopped early on
  // Ctrl-C and said so itself); throws quarix::HostError or UsageError.
  virtual int run(Context& context) = 0;
};

std::vector<std::unique_ptr<Command>>& commandRegistry();

// Reads and writes host values in one kind of file, chosen by extension.
class ValueFileFormat {
 public:
  virtual ~ValueFileFormat() = default;
  virtual std::vector<std::string> extensions() const = 0;  // lower case, with the dot
  // Throws quarix::HostError when the file cannot be read.
  virtual quarix::Value load(const std::filesystem::path& file) const = 0;
  virtual void save(const vqArray* value, const std::filesystem::path& file) const = 0;
};

std::vector<std::unique_ptr<ValueFileFormat>>& valueFormatRegistry();
// The format for a file's extension; throws quarix::HostError when there is none.
const ValueFileFormat& valueFormatFor(const std::filesystem::path& file);

// One stop of `qx demo`, run in order of rank with a scratch folder of its own; prints what it
// shows and throws quarix::HostError when something is not as it should be.
using DemoFunction = std::function<void(Context&, const std::filesystem::path& folder)>;
struct DemoStep {
  int rank;
  std::string title;
  DemoFunction run;
};

std::vector<DemoStep>& demoRegistry();

struct DemoRegistrar {
  DemoRegistrar(int rank, std::string title, DemoFunction run) {
    demoRegistry().push_back({rank, std::move(title), std::move(run)});
  }
};

}  // namespace qx

#define QX_CONCAT_INNER(a, b) a##b
#define QX_CONCAT(a, b) QX_CONCAT_INNER(a, b)
#define QX_REGISTER_COMMAND(Type)                                \
  static const bool QX_CONCAT(qxCommand, __LINE__) = [] {        \
    ::qx::commandRegistry().push_back(std::make_unique<Type>()); \
    return true;                                                 \
  }()
#define QX_REGISTER_VALUE_FORMAT(Type)                               \
  static const bool QX_CONCAT(qxFormat, __LINE__) = [] {             \
    ::qx::valueFormatRegistry().push_back(std::make_unique<Type>()); \
    return true;                                                     \
  }()
#define QX_REGISTER_DEMO_STEP(rank, title, function) \
  static const ::qx::DemoRegistrar QX_CONCAT(qxDemo, __LINE__)(rank, title, function)
