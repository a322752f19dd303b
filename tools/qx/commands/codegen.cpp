// qx codegen MODEL.json OUTDIR: the model as a C program with its CMake project, built against the
// installed support sources and linked with the run-time libraries (writeModelCode, which the tour
// shares).
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <stdlib.h>
#include <sys/stat.h>

#include "codegen_folder.h"
#include "exit_status.h"
#include "model_loading.h"
#include "quarix/installation.h"
#include "quarix/sim/model_code.h"
#include "quarix/sim_errors.h"
#include "registry.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A folder beside the target that is removed unless it takes the target's name, so that the
// target holds every file or none.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& target) : target_(target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) fail(std::strerror(errno));
    path_ = pattern;
    // mkdtemp makes the folder private; the code is for whoever may read new folders.
    const mode_t mask = umask(0);
    umask(mask);
    fs::permissions(path_, static_cast<fs::perms>(0777 & ~mask));
  }
  ~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  void write(const std::string& name, const std::string& text) {
    std::ofstream file(path_ / name, std::ios::binary);
    file << text;
    file.close();
    if (!file) fail("writing " + name + " failed");
  }
  // Renames the folder to the target (which may be an empty folder).
  void commit() {
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error) fail(error.message());
    path_.clear();
  }

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw host_errors::codegen::cannotWrite(target_.string(), reason);
  }
  fs::path target_, path_;
};

}  // namespace

std::vector<fs::path> writeModelCode(const std::string& modelFile, const std::string& outdir) {
  fs::path target = fs::absolute(outdir).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();  // "out/" names out
  std::error_code error;
  if (fs::exists(target, error) && !(fs::is_directory(target) && fs::is_empty(target, error))) {
    throw host_errors::codegen::outputExists(target.string());
  }
  const quarix::sim::Model model = loadModel(modelFile);
  quarix::sim::CodeGenSettings settings;
  settings.supportDirectory = quarix::installation::codegenSupportFolder().string();
  settings.runtimeDirectory = quarix::installation::libraryFolder().string();
  settings.modelName = fs::path(modelFile).stem().string();
  quarix::sim::RunOptions options;
  options.onWarning = printWarning;
  std::cerr << "generating code for " << model.blocks.size() << " blocks\n";
  const quarix::sim::GeneratedModel code = quarix::sim::generateModelCode(model, settings, options);
  if (!code.ok()) throw failureOf(*code.error);
  StagingFolder staging(target);
  for (const auto& [file, text] : code.files) staging.write(file, text);
  staging.commit();
  std::vector<fs::path> files;
  for (const auto& [file, text] : code.files) files.push_back(target / file);
  return files;
}

namespace {

class CodegenCommand : public Command {
 public:
  std::string name() const override { return "codegen"; }
  std::string description() const override {
    return "Turn a block-diagram model (JSON) into a C program with its CMake project";
  }
  void configure(CLI::App& command) override {
    command.add_option("model", model_, "Model file (.json)")->required();
    command.add_option("outdir", outdir_, "New (or empty) folder for the generated code")
        ->required();
  }
  int run(Context&) override {
    for (const fs::path& file : writeModelCode(model_, outdir_)) std::cout << file.string() << "\n";
    return kExitSuccess;
  }

 private:
  std::string model_, outdir_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::CodegenCommand);
