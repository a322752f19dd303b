// The serialisation stop of the tour: a nested value to bytes with valueflatten, back with
// unflatten, through a .qxv file, and the clean error for damaged bytes.
#include <iostream>

#include "display.h"
#include "json_values.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

void runValueFlattenDemo(Context& context, const std::filesystem::path& folder) {
  Script script(context);
  const std::string file = (folder / "value.qxv").string();
  // The value nests a string with a character outside ASCII, a numeric matrix and a mixed list
  // with a null, so one round trip covers several kinds of content.
  const std::string value =
      R"({"name": "sensor 😀", "gains": [[1, 2], [3, 4]], "tags": [1, "two", null]})";
  script.execute("b = valueflatten(" + value + ")");
  std::cout << "valueflatten(" << value << ") -> "
            << vqGetNumberOfElements(script.variable("b")->get()) << " bytes\n";
  script.execute("w = unflatten(b)");
  script.execute("save(w, \"" + file + "\")");
  script.execute("r = load(\"" + file + "\")");
  // The same text is evaluated afresh here and compared as typed JSON with the value that went
  // through both the bytes and the file, so a loss in either step shows up.
  const Json original = typedJson(script.argument(value).get());
  if (typedJson(script.variable("r")->get()) != original) {
    throw host_errors::demo::unexpected("the value did not come back unchanged");
  }
  std::cout << "unflatten, then save and load through " << file << " -> the same value:\n"
            << displayValue(script.variable("r")->get()) << "\n";
  try {
    script.execute(R"(unflatten({"class": "uint8", "size": [1, 4], "data": [81, 88, 86, 0]}))");
    throw host_errors::demo::unexpected("unflatten of damaged bytes did not fail");
  } catch (const quarix::HostError& failure) {
    // The error thrown just above for a missing failure can land in this same handler. Its
    // identifier tells it from the expected one, and rethrowing it makes the stop fail instead of
    // printing it as a good result.
    if (failure.identifier() == host_errors::demo::unexpected.identifier) throw;
    std::cout << "unflatten(4 damaged bytes) -> error: " << failure.identifier() << ": "
              << failure.text() << "\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(12, "valueflatten: any value to bytes and back", qx::runValueFlattenDemo);
