// qx codecs audio|video: the compressors installed here that the media writer accepts, one name a
// line (graphprobe's compressor list), or the list as a typed JSON cell with --json.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "quarix/json_values.h"
#include "registry.h"

namespace qx {

using quarix::typedJson;

namespace {

class CodecsCommand : public Command {
 public:
  std::string name() const override { return "codecs"; }
  std::string description() const override {
    return "List the audio or video compressors the media writer can use";
  }
  void configure(CLI::App& command) override {
    command.add_option("kind", kind_, "audio or video")
        ->required()
        ->check(CLI::IsMember({"audio", "video"}));
  }
  int run(Context& context) override {
    std::vector<quarix::Value> args;
    args.emplace_back(
        vqCreateString(kind_ == "audio" ? "QX_AUDIO_COMPRESSORS" : "QX_VIDEO_COMPRESSORS"));
    quarix::CallResult result = context.host.call("graphprobe", args);
    if (!result.ok()) result.throwIfFailed();
    const vqArray* names = result.outputs[0].get();
    if (context.json) {
      std::cout << typedJson(names).dump() << "\n";
      return 0;
    }
    for (std::size_t i = 0; i < vqGetNumberOfElements(names); ++i) {
      const std::unique_ptr<char, void (*)(void*)> name(vqArrayToString(vqGetCell(names, i)),
                                                        vqFree);
      std::cout << (name ? name.get() : "") << "\n";
    }
    return 0;
  }

 private:
  std::string kind_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::CodecsCommand);
