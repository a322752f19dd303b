// qx demo: a tour of the suite on data it makes itself, one step per module.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <vector>

#include "registry.h"

namespace qx {
namespace {

class DemoCommand : public Command {
 public:
  std::string name() const override { return "demo"; }
  std::string description() const override { return "Tour the suite's modules on generated data"; }
  void configure(CLI::App& command) override {
    command.add_option("--dir", folder_, "Folder for the files the tour makes (kept)");
    command.add_option("--only", only_, "Run only the steps whose title contains this text");
  }
  int run(Context& context) override {
    auto all = demoRegistry();
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.rank < b.rank; });
    std::vector<DemoStep> steps;
    std::copy_if(all.begin(), all.end(), std::back_inserter(steps),
                 [this](const DemoStep& step) { return isChosen(step); });
    if (steps.empty()) {
      throw UsageError{"no stop of the tour matches --only " + only_ + stopList(all)};
    }
    const bool temporary = folder_.empty();
    if (temporary) {
      folder_ = std::filesystem::temp_directory_path() / ("qx-demo-" + std::to_string(getpid()));
    }
    for (const auto& step : steps) {
      std::cout << "\n== " << step.title << "\n";
      const auto stepFolder = folder_ / std::to_string(step.rank);
      std::filesystem::create_directories(stepFolder);
      try {
        step.run(context, stepFolder);
      } catch (const quarix::HostError&) {
        // Kept, so that what the failed step made can be looked at.
        std::cerr << "the tour's files are kept in " << folder_.string() << "\n";
        throw;
      }
    }
    std::cout << "\nDemo finished: " << steps.size() << " steps passed.\n";
    if (temporary) {
      std::filesystem::remove_all(folder_);
      std::cout << "The files it showed are deleted with " << folder_.string()
                << "; --dir FOLDER keeps them.\n";
    }
    return 0;
  }

 private:
  bool isChosen(const DemoStep& step) const {
    return only_.empty() || step.title.find(only_) != std::string::npos;
  }
  // "; the stops are:" and one title a line.
  static std::string stopList(const std::vector<DemoStep>& steps) {
    std::string list = "; the stops are:";
    for (const auto& step : steps) list += "\n  " + step.title;
    return list;
  }

  std::filesystem::path folder_;
  std::string only_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::DemoCommand);
