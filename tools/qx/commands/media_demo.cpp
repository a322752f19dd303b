// The media-information stop of the tour: the compressors graphprobe finds, a short clip made with
// the ffmpeg tool described by mediainfo as the reader block takes it, and the clean error for a
// file that holds no media.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "demo_support.h"
#include "display.h"
#include "qx_errors.h"
#include "registry.h"
#include "script.h"

namespace qx {
namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

void runMediaDemo(Context& context, const std::filesystem::path& folder) {
  Script script(context);
  script.execute("audio = graphprobe(\"QX_AUDIO_COMPRESSORS\")");
  script.execute("video = graphprobe(\"QX_VIDEO_COMPRESSORS\")");
  std::cout << "graphprobe finds " << vqGetNumberOfElements(script.variable("audio")->get())
            << " audio and " << vqGetNumberOfElements(script.variable("video")->get())
            << " video compressors (qx codecs audio|video lists them)\n";

  const auto clip = folder / "clip.mp4";
  const std::string make =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
      "testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate=22050 "
      "-t 1 -c:v mpeg4 -c:a aac " +
      shellWord(clip);
  if (std::system(make.c_str()) != 0) {
    throw host_errors::demo::unexpected("the ffmpeg tool could not make " + clip.string() +
                                        " (install the ffmpeg package)");
  }
  script.execute("info = mediainfo(" + quoted(clip) + ")");
  const vqArray* info = script.variable("info")->get();
  std::cout << "mediainfo(" << quoted(clip) << ") -> " << displayValue(info) << "\n";
  const vqArray* width = vqGetField(info, std::size_t{0}, "videoWidthInPixels");
  if (!vqIsLogicalScalarTrue(vqGetField(info, std::size_t{0}, "hasAudio")) ||
      vqGetScalar(width) != 160) {
    throw host_errors::demo::unexpected("the clip was not described as made: " +
                                        displayValue(info));
  }

  const auto notes = folder / "notes.txt";
  std::ofstream(notes) << "no media in here\n";
  try {
    script.execute("mediainfo(" + quoted(notes) + ")");
    throw host_errors::demo::unexpected("mediainfo of a text file did not fail");
  } catch (const quarix::HostError& failure) {
    if (failure.identifier() != "dspshared:graphprobe:unhandledCase") throw;
    std::cout << "mediainfo(" << quoted(notes) << ") -> error: " << failure.identifier() << ": "
              << failure.text() << "\n";
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(65, "graphprobe, mediainfo: compressors and what a media file holds",
                      qx::runMediaDemo);
