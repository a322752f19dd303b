// qx mediainfo FILE: the file-information structure of a media file (the host function
// mediainfo), readably with the container, codecs, duration, frame counts, frame rates and
// rotation after it, or, with --json, the structure alone in the typed JSON form that the media
// reader's dialog parameter can be loaded from.
#include <CLI/CLI.hpp>

#include <iostream>

#include "display.h"
#include "media_details_library.h"
#include "quarix/host_error.h"
#include "quarix/json_values.h"
#include "registry.h"

namespace qx {

using quarix::typedJson;

namespace {

class MediaInfoCommand : public Command {
 public:
  std::string name() const override { return "mediainfo"; }
  std::string description() const override {
    return "Show what a media file holds, as the structure the media reader block takes";
  }
  void configure(CLI::App& command) override {
    command.add_option("file", file_, "Media file (AVI, WAV, WMV, WMA, FLAC, OGG, MP4, MOV, ...)")
        ->required();
  }
  int run(Context& context) override {
    std::vector<quarix::Value> args;
    args.emplace_back(vqCreateString(file_.c_str()));
    quarix::CallResult result = context.host.call("mediainfo", args);
    if (!result.ok()) result.throwIfFailed();
    const vqArray* info = result.outputs[0].get();
    if (context.json) {
      std::cout << typedJson(info).dump() << "\n";
    } else {
      std::cout << file_ << ": " << displayValue(info) << "\n";
      for (const std::string& line : mediaDetailLines(file_)) std::cout << line << "\n";
    }
    return 0;
  }

 private:
  std::string file_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::MediaInfoCommand);
