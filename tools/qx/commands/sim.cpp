// qx sim MODEL.json [--out FILE]: runs a block-diagram model; and the script host function
// recordings = sim(MODEL), which returns what the model's Recorder blocks recorded.
#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <string>

#include "exit_status.h"
#include "json_values.h"
#include "model_loading.h"
#include "progress_line.h"
#include "quarix/sim/model_file.h"
#include "quarix/sim/simulation.h"
#include "quarix/sim_errors.h"
#include "qx_errors.h"
#include "registry.h"
#include "replacing_file.h"

namespace qx {
namespace {

// The recordings as one structure, a field per Recorder.
quarix::Value recordingsValue(quarix::sim::RunResult& result) {
  // A 1 x 1 structure that starts without fields, so a run without recordings gives a structure
  // with no fields rather than an error.
  quarix::Value value(vqCreateStructMatrix(1, 1, 0, nullptr));
  if (!value) throw host_errors::qx::outOfMemory();
  for (auto& [name, recording] : result.recordings) {
    // The field has to exist before it can be set. A negative index means the recorder's name was
    // not accepted as a field name, and the error carries that name.
    if (vqAddField(value.get(), name.c_str()) < 0) {
      throw host_errors::sim::badRecorderName(name);
    }
    // release() gives the array to the structure, which leaves the entry in result.recordings
    // empty. Whatever else needs the recordings must read them before this function runs.
    vqSetField(value.get(), size_t{0}, name.c_str(), recording.release());
  }
  return value;
}

// The sim command. run() makes the cheap checks first, then loads the model, runs it, prints one
// line per recording and saves them last. Results go to standard output and status lines to
// standard error, so the two can be redirected apart.
class SimCommand : public Command {
 public:
  std::string name() const override { return "sim"; }
  std::string description() const override {
    return "Run a block-diagram model (JSON): built-in blocks and block modules";
  }
  void configure(CLI::App& command) override {
    command.add_option("model", model_, "Model file (.json)");
    command.add_flag("--blocks", listBlocks_,
                     "List the built-in blocks with their parameters and defaults, and stop");
    command.add_option("--out", out_,
                       "Save what the Recorder blocks recorded, as one structure (.json, .qxv)");
  }
  int run(Context&) override {
    // The model option is not marked as required, because --blocks works without one. That is why
    // a missing model is checked by hand after this branch.
    if (listBlocks_) {
      printBuiltInBlocks();
      return kExitSuccess;
    }
    if (model_.empty()) throw UsageError{"a model file is needed (or --blocks)"};
    const quarix::sim::Model model = loadModel(model_);
    if (!out_.empty()) {
      valueFormatFor(out_);  // an unknown extension, too, fails before the run
      requireWritableFolderFor(out_);
    }
    ProgressLine progress;
    quarix::sim::RunOptions options;
    options.onWarning = printWarning;
    // The callback holds progress by reference, so progress must outlive the call of run(). due()
    // is asked first, so the text is built only when the line is to be shown.
    options.onProgress = [&progress](long long done, long long total) {
      if (progress.due()) progress.show(stepsProgressText(done, total));
    };
    quarix::sim::RunResult result = quarix::sim::run(model, options);
    progress.finish();
    // Only a result with an error ends here. An interrupted or stopped run that is otherwise ok
    // goes on, and what it recorded is still printed and saved.
    if (!result.ok()) throw failureOf(*result.error);
    // Interruption is tested before stopping, so a run with both flags set is reported as
    // interrupted, in line with the exit status below.
    std::cerr << (result.interrupted ? "interrupted after "
                  : result.stopped   ? "stopped after "
                                     : "ran ")
              << result.stepsRun << " of " << result.totalSteps << " steps\n";
    for (const auto& [name, recording] : result.recordings) {
      std::cout << name << ": " << summary(recording.get()) << "\n";
    }
    if (!out_.empty()) {
      // This comes after the summaries because recordingsValue() takes the arrays out of the
      // result.
      quarix::Value recordings = recordingsValue(result);
      valueFormatFor(out_).save(recordings.get(), out_);
    }
    return result.interrupted ? kExitInterrupted : kExitSuccess;
  }

 private:
  // One block a paragraph: its type and what it gives, then its parameters with their defaults in
  // the JSON forms of a model file.
  static void printBuiltInBlocks() {
    for (const auto& block : quarix::sim::builtInBlockTypes()) {
      std::cout << block.type << ": " << block.summary << "\n";
      for (const auto& [name, value] : block.parameters) {
        // A parameter with a null default has none, so the model file must give it.
        std::cout << "  " << name << " " << (value ? modelFileText(value.get()) : "(required)")
                  << "\n";
      }
    }
  }

  // A default as a model file writes it: text, true or false, a number or a row of numbers
  // ("Inf" for infinity); any other value in its typed form.
  static std::string modelFileText(const vqArray* value) {
    // Text goes through the JSON writer, so that quotes and escapes appear as a model file needs
    // them.
    if (vqIsChar(value)) return Json(fl::i18n::to_string(matrix::get_ustring(value))).dump();
    if (vqIsLogical(value) && vqGetNumberOfElements(value) == 1) {
      return vqGetScalar(value) != 0 ? "true" : "false";
    }
    // Only a real double with exactly one row goes on to the plain form. A 0 x 0 matrix has no row
    // and takes the typed form, while a 1 x 0 row becomes "[]".
    if (vqGetClassID(value) != vqDOUBLE_CLASS || vqIsComplex(value) || vqGetM(value) != 1) {
      return typedJson(value).dump();
    }
    std::string numbers;
    for (size_t i = 0; i < vqGetNumberOfElements(value); ++i) {
      // The values 1, 2.5 and infinity give [1, 2.5, "Inf"]; a single value is returned without
      // brackets.
      numbers += (i == 0 ? "" : ", ") + numberText(vqGetPr(value)[i]);
    }
    return vqGetNumberOfElements(value) == 1 ? numbers : "[" + numbers + "]";
  }
  static std::string numberText(double number) {
    if (!std::isfinite(number)) return number > 0 ? "\"Inf\"" : "\"-Inf\"";
    // Whole numbers are written without a decimal point, 3 rather than 3.0. The bound of 1e15
    // keeps the cast well inside the range of long long.
    if (std::nearbyint(number) == number && std::abs(number) < 1e15) {
      return std::to_string(static_cast<long long>(number));
    }
    return Json(number).dump();
  }

  // "uint8 48x64x3x5".
  static std::string summary(const vqArray* value) {
    std::string text = vqGetClassName(value);
    if (vqIsComplex(value)) text = "complex " + text;
    text += " ";
    for (size_t i = 0; i < vqGetNumberOfDimensions(value); ++i) {
      text += (i == 0 ? "" : "x") + std::to_string(vqGetDimensions(value)[i]);
    }
    return text;
  }

  std::string model_, out_;
  bool listBlocks_ = false;
};

// recordings = sim(MODEL)
void simFunction(int, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  // The count is tested first, so prhs[0] is not read when the call has no argument.
  if (nrhs != 1 || !vqIsChar(prhs[0])) {
    throw host_errors::qx::badArgumentCount("recordings = sim(\"model.json\")");
  }
  const quarix::sim::Model model = loadModel(fl::i18n::to_string(matrix::get_ustring(prhs[0])));
  quarix::sim::RunOptions options;
  options.onWarning = printWarning;
  quarix::sim::RunResult result = quarix::sim::run(model, options);
  if (!result.ok()) throw failureOf(*result.error);
  // release() passes ownership of the structure to the caller through plhs[0]; otherwise the local
  // handle would free it on return.
  plhs[0] = recordingsValue(result).release();
}

// The constructor runs during static initialization, which registers the function without any
// explicit call.
const quarix::HostFunctionRegistration registration("sim", simFunction);

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::SimCommand);
