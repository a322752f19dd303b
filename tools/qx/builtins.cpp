#include "builtins.h"

#include <iostream>

#include "display.h"
#include "json_values.h"
#include "qx_errors.h"

namespace qx {
namespace {

std::string textArgument(const vqArray* value, const char* what) {
  if (value == nullptr || !vqIsChar(value)) {
    throw host_errors::qx::badArgumentNotText(what);
  }
  return fl::i18n::to_string(matrix::get_ustring(value));
}

void needInputs(int nrhs, int count, const char* usage) {
  if (nrhs != count) throw host_errors::qx::badArgumentCount(usage);
}

}  // namespace

void registerBuiltins(Context& context) {
  quarix::Host& host = context.host;
  host.registerFunction("print", [&context](int, vqArray*[], int nrhs, const vqArray* prhs[]) {
    for (int i = 0; i < nrhs; ++i) {
      if (context.json) {
        writeTypedJson(std::cout, prhs[i]);
      } else {
        std::cout << displayValue(prhs[i]);
      }
      std::cout << "\n";
    }
    std::cout.flush();
  });
  host.registerFunction("load", [](int, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
    needInputs(nrhs, 1, "value = load(path)");
    const std::filesystem::path file = textArgument(prhs[0], "The path");
    plhs[0] = valueFormatFor(file).load(file).release();
  });
  host.registerFunction("save", [](int, vqArray*[], int nrhs, const vqArray* prhs[]) {
    needInputs(nrhs, 2, "save(value, path)");
    const std::filesystem::path file = textArgument(prhs[1], "The path");
    valueFormatFor(file).save(prhs[0], file);
  });
  host.registerFunction(
      "clear", [&host](int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
        needInputs(nrhs, 1, "clear(name)");
        const bool unloaded = host.unload(textArgument(prhs[0], "The module name"));
        if (nlhs > 0) plhs[0] = vqCreateLogicalScalar(unloaded);
      });
}

}  // namespace qx
