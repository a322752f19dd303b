// The writer block's stop of the tour: a model of the built-in test pattern and tone into
// avsinkblock, run once for an uncompressed AVI and once for an MPEG4 file (H.264 and AAC), each
// file then described by mediainfo.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "display.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

// Two seconds of a 160 x 120 pattern at 25 frames per second and a stereo 440 Hz tone.
nlohmann::ordered_json writerModel(const std::filesystem::path& file, const std::string& type) {
  using json = nlohmann::ordered_json;
  const json parameters = {file.string(),
                           "None (uncompressed)",
                           2,
                           "None (uncompressed)",
                           "Video and audio",
                           1,
                           type,
                           "inherit",
                           "RGB",
                           "plugins",
                           "converters",
                           "filters",
                           75,
                           1};
  return {{"blocks",
           {{{"name", "writer"}, {"type", "avsinkblock"}, {"parameters", parameters}},
            {{"name", "pattern"},
             {"type", "TestPattern"},
             {"parameters", {{"size", {120, 160}}, {"rate", 25}}}},
            {{"name", "tone"},
             {"type", "Tone"},
             {"parameters", {{"sampleRate", 44100}, {"channels", 2}, {"frameLength", 1764}}}}}},
          {"lines",
           {{{"from", "pattern:1"}, {"to", "writer:1"}}, {{"from", "tone:1"}, {"to", "writer:2"}}}},
          {"stopTime", 1.96}};
}

void runWriterDemo(Context& context, const std::filesystem::path& folder) {
  Script script(context);
  for (const auto& [name, type] :
       {std::pair{"pattern_and_tone.avi", "AVI"}, std::pair{"pattern_and_tone.mp4", "MPEG4"}}) {
    const auto file = folder / name;
    const auto model = folder / (std::string(name) + ".json");
    std::ofstream(model) << writerModel(file, type).dump(1) << "\n";
    script.execute("sim(\"" + model.string() + "\")");
    script.execute("info = mediainfo(\"" + file.string() + "\")");
    const vqArray* info = script.variable("info")->get();
    if (!vqIsLogicalScalarTrue(vqGetField(info, std::size_t{0}, "hasAudio")) ||
        !vqIsLogicalScalarTrue(vqGetField(info, std::size_t{0}, "hasVideo"))) {
      throw host_errors::demo::unexpected(file.string() +
                                          " does not hold video and audio: " + displayValue(info));
    }
    std::cout << "avsinkblock wrote " << file.string() << " (" << std::filesystem::file_size(file)
              << " bytes; model " << model.filename().string() << ")\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(67, "avsinkblock: a test pattern and a tone written to AVI and MPEG4",
                      qx::runWriterDemo);
