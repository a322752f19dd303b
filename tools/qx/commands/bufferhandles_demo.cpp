// The byte-buffer handle stop of the tour: bytes into Java direct buffers of the embedded JVM and
// back, and the clean error for a value that holds no handles.
#include <iostream>

#include "display.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

void expectShown(const Script& script, const std::string& name, const std::string& expected) {
  const std::string shown = displayValue(script.variable(name)->get());
  std::cout << name << " -> " << shown << "\n";
  if (shown.find(expected) == std::string::npos) {
    throw host_errors::demo::unexpected("unexpected " + name + ": " + shown);
  }
}

void runBufferHandlesDemo(Context& context, const std::filesystem::path&) {
  Script script(context);
  script.execute(
      "handles = handlespack({\"class\": \"int8\", \"size\": [2, 3], \"data\": [1, -1, 2, -2, 3, "
      "-3]})");
  expectShown(script, "handles", "com.orvane.toolbox.kelvo.util.ByteBufferHandle[]");
  script.execute("bytes = handlesunpack(handles)");
  expectShown(script, "bytes", "6x1 uint8");
  try {
    script.execute("handlesunpack(\"not handles\")");
    throw host_errors::demo::unexpected("handlesunpack of text did not fail");
  } catch (const quarix::HostError& failure) {
    if (failure.identifier() != "parallel:internal:ByteBufferConversionType") throw;
    std::cout << "handlesunpack(\"not handles\") -> error: " << failure.identifier() << ": "
              << failure.text() << "\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(15, "handlespack, handlesunpack: bytes through Java direct buffers",
                      qx::runBufferHandlesDemo);
