// qx transcode's stop of the tour: the AVI that the writer block's stop wrote, played through the
// reader block into the writer block again, as FLAC (its sound) and as MPEG4 (H.264 and AAC),
// each file then described by mediainfo.
#include <iostream>

#include "display.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"
#include "transcode_plan.h"

namespace qx {
namespace {

void runTranscodeDemo(Context& context, const std::filesystem::path& folder) {
  // The writer's stop (rank 67) keeps its files in a folder of its own beside this one.
  const std::filesystem::path avi = folder.parent_path() / "67" / "pattern_and_tone.avi";
  if (!std::filesystem::exists(avi)) {
    throw host_errors::demo::unexpected(avi.string() +
                                        " is missing: the avsinkblock stop writes it, so run the "
                                        "tour with that stop (--only avsinkblock runs both)");
  }
  Script script(context);
  for (const char* name : {"pattern_and_tone.flac", "pattern_and_tone.mp4"}) {
    TranscodeRequest request;
    request.input = avi.string();
    request.output = (folder / name).string();
    const TranscodePlan plan = planTranscode(context.host, request);
    const double seconds = transcode(plan, quarix::sim::RunOptions{});
    script.execute("info = mediainfo(\"" + request.output + "\")");
    const vqArray* info = script.variable("info")->get();
    if (!vqIsLogicalScalarTrue(vqGetField(info, std::size_t{0}, "hasAudio")) ||
        vqIsLogicalScalarTrue(vqGetField(info, std::size_t{0}, "hasVideo")) != plan.video) {
      throw host_errors::demo::unexpected(request.output +
                                          " does not hold what was written: " + displayValue(info));
    }
    std::cout << "qx transcode " << avi.filename().string() << " " << name << ": "
              << plan.describe() << ", " << seconds << " s, "
              << std::filesystem::file_size(request.output) << " bytes\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(68, "avsinkblock and avsourceblock: qx transcode of the writer's AVI",
                      qx::runTranscodeDemo);
