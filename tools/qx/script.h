// The statements of `qx run` and `qx call`: one a line,
//
//   NAME(ARG, ...)      or    OUT1, OUT2 = NAME(ARG, ...)      or    OUT = ARG
//
// where NAME is a host function or a module and each ARG is a variable or a JSON literal
// (quarix/json_values.h); '#' starts a comment. Results without a name go to the variable ans.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "registry.h"

namespace qx {

class Script {
 public:
  explicit Script(Context& context) : context_(context) {}

  // Runs every statement; throws the first failure, its text ending in " (at SOURCE:LINE)", or
  // Quarix:qx:interrupted (with the place) after Ctrl-C.
  void run(std::istream& input, const std::string& sourceName);
  // Runs one statement; throws quarix::HostError.
  void execute(const std::string& statement);
  // One argument word: a variable's value (copied) or a JSON literal. Throws quarix::HostError.
  quarix::Value argument(const std::string& word) const;

  const quarix::Value* variable(const std::string& name) const;

 private:
  Context& context_;
  std::map<std::string, quarix::Value> variables_;
};

// Splits at commas outside brackets, braces and strings.
std::vector<std::string> splitTopLevel(const std::string& text);
bool isIdentifier(const std::string& text);

}  // namespace qx
