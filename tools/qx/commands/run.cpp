// qx run [FILE]: runs a script of statements, from standard input when no file is given.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "exit_status.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

class RunCommand : public Command {
 public:
  std::string name() const override { return "run"; }
  std::string description() const override {
    return "Run a script of calls, one a line: NAME(ARG, ...) or OUT, ... = NAME(ARG, ...)";
  }
  void configure(CLI::App& command) override {
    command.add_option("file", file_, "Script file (standard input when omitted)");
  }
  int run(Context& context) override {
    Script script(context);
    if (file_.empty()) {
      script.run(std::cin, "<stdin>");
      return kExitSuccess;
    }
    std::ifstream in(file_);
    if (!in) throw host_errors::qx::cannotRead(file_);
    script.run(in, file_);
    return kExitSuccess;
  }

 private:
  std::string file_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::RunCommand);
