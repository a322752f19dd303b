// qx call [--nargout N] NAME ARG...: one call, each argument a JSON word, a variable-free literal,
// or @FILE to load a value from a file; prints every output.
#include <CLI/CLI.hpp>

#include <iostream>

#include "display.h"
#include "exit_status.h"
#include "json_values.h"
#include "quarix/extension.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

class CallCommand : public Command {
 public:
  std::string name() const override { return "call"; }
  std::string description() const override {
    return "Call a module or host function with JSON arguments (@FILE loads a file) and print its "
           "outputs";
  }
  void configure(CLI::App& command) override {
    command
        .add_option("--nargout,-n", nargout_,
                    "Number of outputs to request (default: the first, when the function gives "
                    "one)")
        ->check(CLI::NonNegativeNumber);
    command.add_option("name", function_, "Module or host function")->required();
    // Everything after the name is an argument, taken word by word as written.
    command.prefix_command();
    command_ = &command;
  }
  int run(Context& context) override {
    Script script(context);
    std::vector<quarix::Value> inputs;
    for (const auto& word : command_->remaining()) {
      if (word.size() > 1 && word[0] == '@') {
        const std::filesystem::path file = word.substr(1);
        inputs.push_back(valueFormatFor(file).load(file));
      } else {
        inputs.push_back(script.argument(word));
      }
    }
    quarix::CallResult result = context.host.call(function_, inputs, nargout_);
    result.throwIfFailed();
    const bool label = result.outputs.size() > 1;
    for (size_t i = 0; i < result.outputs.size(); ++i) {
      const vqArray* value = result.outputs[i].get();
      if (value == nullptr) continue;
      if (context.json) {
        writeTypedJson(std::cout, value);
        std::cout << "\n";
      } else {
        if (label) std::cout << "[" << i + 1 << "] ";
        std::cout << displayValue(value) << "\n";
      }
    }
    // Ctrl-C: the function stopped early, and what it returned may be partial.
    if (utIsInterruptPending()) throw host_errors::qx::interruptedCall();
    return kExitSuccess;
  }

 private:
  // None asked for, as at a prompt: a function that gives an output still has it printed, and one
  // that gives none (save) is not failed for it.
  int nargout_ = 0;
  std::string function_;
  CLI::App* command_ = nullptr;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::CallCommand);
