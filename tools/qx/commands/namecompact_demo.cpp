// The namecompact stop of the tour: short forms of an existing and a missing path, and the clean
// error for a value that is not text.
#include <iostream>

#include "display.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

void runNamecompactDemo(Context& context, const std::filesystem::path& folder) {
  Script script(context);
  const std::string existing = folder.string();
  const std::string missing = (folder / "no-such-file.txt").string();
  for (const auto& path : {existing, missing}) {
    script.execute("short = namecompact(\"" + path + "\")");
    const std::string shown = displayValue(script.variable("short")->get());
    std::cout << "namecompact(\"" << path << "\") -> " << shown << "\n";
    if (shown != "'" + path + "'")
      throw host_errors::demo::unexpected("unexpected result " + shown);
  }
  try {
    script.execute("namecompact(42)");
    throw host_errors::demo::unexpected("namecompact(42) did not fail");
  } catch (const quarix::HostError& failure) {
    if (failure.identifier() != "parallel:internal:GetShortPathInputType") throw;
    std::cout << "namecompact(42) -> error: " << failure.identifier() << ": " << failure.text()
              << "\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(10, "namecompact: short path names", qx::runNamecompactDemo);
