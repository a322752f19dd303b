/*
 * Interprets a language of one-line statements: run feeds lines to execute, which strips the
 * comment, looks for an assignment sign, splits output names and arguments, and then either stores
 * a value or calls the host. Successive statements share one map of variables, so a result stored
 * by one line can be an input of a later one. The scanners keep track of strings, so that a
 * separator inside a literal is not taken for syntax. Output names are checked before the call is
 * made, so a bad name has no side effects.
 */
#include "script.h"

#include <algorithm>
#include <cctype>

#include "json_values.h"
#include "quarix/extension.h"
#include "qx_errors.h"

namespace qx {
namespace {

std::string trim(const std::string& text) {
  // The set includes \r because getline leaves it at the end of each line of a CRLF file. Text of
  // blanks alone gives an empty string.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The statement without its comment; '#' inside a string does not count.
std::string withoutComment(const std::string& line) {
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the escaped character, so \" does not close the string: in print("a\"#b") the # is
    // still inside and the line is kept whole.
    if (inString && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      inString = !inString;
    } else if (line[i] == '#' && !inString) {
      return line.substr(0, i);
    }
  }
  return line;
}

}  // namespace

bool isIdentifier(const std::string& text) {
  // The casts matter: isalpha and isalnum are undefined for negative values, which bytes above 127
  // become where char is signed.
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::vector<std::string> splitTopLevel(const std::string& text) {
  std::vector<std::string> parts;
  // Blank text has no parts, so f() has no arguments, while "a," gives "a" and an empty part,
  // which execute reports as a missing argument.
  if (trim(text).empty()) return parts;
  int depth = 0;
  bool inString = false;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      current += c;
      if (c == '\\' && i + 1 < text.size())
        current += text[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  parts.push_back(trim(current));
  return parts;
}

const quarix::Value* Script::variable(const std::string& name) const {
  const auto found = variables_.find(name);
  return found == variables_.end() ? nullptr : &found->second;
}

quarix::Value Script::argument(const std::string& word) const {
  if (const quarix::Value* known = variable(word)) return known->clone();
  // Variables were looked up first, so an unknown bare name fails here, except for the three words
  // that are JSON literals.
  if (isIdentifier(word) && word != "true" && word != "false" && word != "null") {
    throw host_errors::qx::undefinedVariable(word);
  }
  Json json;
  try {
    json = Json::parse(word);
  } catch (const Json::exception& error) {  // not JSON, or a number JSON cannot hold (1e400)
    throw host_errors::qx::badArgumentJson(word, jsonErrorText(error));
  }
  return valueFromJson(json);
}

namespace {

// Where the statement's '=' is, outside strings and brackets; npos when it assigns nothing.
size_t assignmentSign(const std::string& statement) {
  // Brackets of all three kinds count, so an '=' among a call's arguments is not taken for an
  // assignment.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{' || c == '(') {
      ++depth;
    } else if (c == ']' || c == '}' || c == ')') {
      --depth;
    } else if (c == '=' && depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// A variable or a JSON literal rather than a call: a name alone, or what JSON begins with.
bool isValueWord(const std::string& expression) {
  // f(1) is neither a name nor begins like JSON, so execute goes on to parse it as a call; x, -1
  // and [1, 2] are values.
  if (isIdentifier(expression)) return true;
  const char first = expression.empty() ? '\0' : expression[0];
  return first == '[' || first == '{' || first == '"' || first == '-' ||
         std::isdigit(static_cast<unsigned char>(first));
}

}  // namespace

void Script::execute(const std::string& line) {
  const std::string statement = trim(withoutComment(line));
  if (statement.empty()) return;
  std::string expression = statement;
  std::vector<std::string> outputs;
  if (const auto equals = assignmentSign(statement); equals != std::string::npos) {
    outputs = splitTopLevel(statement.substr(0, equals));
    expression = trim(statement.substr(equals + 1));
    if (outputs.empty()) throw host_errors::qx::syntaxMissingOutput(statement);
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (!isIdentifier(outputs[i])) throw host_errors::qx::syntaxVariableName(outputs[i]);
      // Searches only the names before i, so a, b, a fails at the third.
      if (std::find(outputs.begin(), outputs.begin() + i, outputs[i]) != outputs.begin() + i) {
        throw host_errors::qx::syntaxRepeatedOutput(outputs[i], statement);
      }
    }
    // x = [1, 2], y = x: a value into one variable.
    if (outputs.size() == 1 && isValueWord(expression)) {
      // C++17 evaluates the right side first, so a failing argument neither changes nor creates
      // the variable.
      variables_[outputs[0]] = argument(expression);
      return;
    }
  }
  const auto open = expression.find('(');
  // "x =" leaves expression empty; the npos test then decides before back() is called, which needs
  // a non-empty string.
  if (open == std::string::npos || expression.back() != ')') {
    throw host_errors::qx::syntax(statement);
  }
  const std::string name = trim(expression.substr(0, open));
  if (!isIdentifier(name)) throw host_errors::qx::syntaxFunctionName(name);
  // For f(a), open is 1 and the size is 4, so substr(2, 1) takes "a"; for f() the length is 0.
  std::vector<quarix::Value> inputs;
  for (const auto& word :
       splitTopLevel(expression.substr(open + 1, expression.size() - open - 2))) {
    if (word.empty()) throw host_errors::qx::syntaxMissingArgument(statement);
    inputs.push_back(argument(word));
  }
  quarix::CallResult result = context_.host.call(name, inputs, static_cast<int>(outputs.size()));
  result.throwIfFailed();
  if (outputs.empty()) {
    // The call asked for no outputs, but one may still come back; ans changes only when it does.
    if (!result.outputs.empty() && result.outputs[0])
      variables_["ans"] = std::move(result.outputs[0]);
    return;
  }
  for (size_t i = 0; i < outputs.size(); ++i) variables_[outputs[i]] = std::move(result.outputs[i]);
}

void Script::run(std::istream& input, const std::string& sourceName) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(input, line)) {
    // Blank and comment lines count too, so the number matches the source.
    ++lineNumber;
    if (utIsInterruptPending()) throw host_errors::qx::interrupted(sourceName, lineNumber);
    try {
      execute(line);
    } catch (const quarix::HostError& error) {
      // An interruption passes on with its own text, without the place added below.
      if (error.identifier() == host_errors::qx::interrupted.identifier) throw;
      // The statement's place at the end, so that the error reads as it does outside a script.
      throw quarix::HostError(error.identifier(), error.text() + " (at " + sourceName + ":" +
                                                      std::to_string(lineNumber) + ")");
    }
  }
  // Ctrl-C during the last statement, or while waiting for input: the run did not finish.
  if (utIsInterruptPending()) throw host_errors::qx::interrupted(sourceName, lineNumber);
}

}  // namespace qx
