// The code-generation stop of the tour: the writer stop's AVI model as a C program (qx codegen),
// built with CMake and run without the host; its AVI equals the simulation's byte for byte.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "codegen_folder.h"
#include "demo_support.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A command line of outside tools, its output kept in log.
void runTool(const std::string& command, const fs::path& log, const std::string& what) {
  if (std::system(("(" + command + ") > " + shellWord(log) + " 2>&1").c_str()) != 0) {
    throw host_errors::demo::unexpected(what + " failed (its output is in " + log.string() + ")");
  }
}

// The model of the writer's stop, writing to output instead, saved as into.
void retargetWriterModel(const fs::path& model, const fs::path& output, const fs::path& into) {
  std::ifstream in(model);
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
  for (auto& block : json["blocks"]) {
    if (block["type"] == "avsinkblock") block["parameters"][0] = output.string();
  }
  std::ofstream(into) << json.dump(1) << "\n";
}

void runCodegenDemo(Context&, const fs::path& folder) {
  // The writer's stop (rank 67) keeps its model and the AVI that qx sim made of it.
  const fs::path writerFolder = folder.parent_path() / "67";
  const fs::path simulated = writerFolder / "pattern_and_tone.avi";
  const fs::path writerModel = writerFolder / "pattern_and_tone.avi.json";
  if (!fs::exists(simulated) || !fs::exists(writerModel)) {
    throw host_errors::demo::unexpected(simulated.string() +
                                        " or its model is missing: the avsinkblock stop writes "
                                        "them, so run the tour with that stop (--only avsinkblock "
                                        "runs it)");
  }
  const fs::path model = folder / "pattern_and_tone.json";
  const fs::path produced = folder / "pattern_and_tone.avi";
  retargetWriterModel(writerModel, produced, model);
  const fs::path code = folder / "pattern_and_tone-code";
  fs::remove_all(code);  // from an earlier tour into the same folder
  fs::remove(produced);
  writeModelCode(model.string(), code.string());
  std::cout << "qx codegen " << model.filename().string() << " " << code.filename().string()
            << ": model.c and CMakeLists.txt\n";

  const std::string sanitizers = QUARIX_GENERATED_SANITIZER_FLAGS;
  const std::string flags =
      sanitizers.empty()
          ? ""
          : " '-DCMAKE_C_FLAGS=" + sanitizers + "' '-DCMAKE_EXE_LINKER_FLAGS=" + sanitizers + "'";
  runTool("cmake -S " + shellWord(code) + " -B " + shellWord(code / "build") + " -G Ninja" + flags +
              " && cmake --build " + shellWord(code / "build"),
          folder / "build.log",
          "building the program with CMake (scripts/setup installs CMake, Ninja and a C compiler)");
  const fs::path program = code / "build" / "model";
  const std::string leaks =
      sanitizers.empty() ? ""
                         : "LSAN_OPTIONS=suppressions=" + shellWord(QUARIX_LSAN_SUPPRESSIONS) + " ";
  runTool(leaks + shellWord(program), folder / "run.log", "the generated program");

  const std::string bytes = fileBytes(produced);
  if (bytes.empty() || bytes != fileBytes(simulated)) {
    throw host_errors::demo::unexpected(produced.string() + " differs from what qx sim wrote, " +
                                        simulated.string());
  }
  std::cout << "built with CMake; " << fs::relative(program, folder).string() << " wrote "
            << produced.filename().string() << ", " << bytes.size()
            << " bytes, the same as qx sim's\n";
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(69, "avsinkblock: the writer's model as a C program (qx codegen)",
                      qx::runCodegenDemo);
