// Media files (made once by the ffmpeg tool, outside the clock) through the reader block in a model
// run by the simulator, against the ffmpeg command-line tool on the same file with the same codec
// settings, in the same rounds:
//
// - decoding: a 600-frame 640 x 480 MPEG4 file (H.264 at 30 frames per second, AAC stereo at
//   44.1 kHz), the reader block's video alone, one 480 x 640 x 3 uint8 picture a step until its
//   end of file, against `ffmpeg -i IN -an -f rawvideo -pix_fmt rgb24 /dev/null`;
// - every direction `qx transcode` takes by default, as the qx transcode command:
//   MPEG4 -> uncompressed AVI (BGR pictures and 16-bit sound; also the model alone, in this
//   process), against `ffmpeg -i IN -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le OUT.avi`;
//   uncompressed AVI (300 frames of 640 x 480 BGR24, 16-bit stereo) -> MPEG4 and MPEG4 -> MPEG4,
//   against `ffmpeg -i IN -c:v libx264 -crf 21 -pix_fmt yuv420p -c:a aac -b:a 128k OUT.mp4`
//   (the writer's H.264 at its default quality of 75 and AAC at 64 kb/s a channel);
//   a 60-second 16-bit stereo WAV at 44.1 kHz -> FLAC, against `ffmpeg -i IN -c:a flac OUT.flac`.
//   Every contender writes a fresh file, removed outside the clock and checked with ffprobe once.
//   With QX_BASELINE=/path/to/bin/qx (another build's qx, say main's, installed with
//   cmake --install), that qx transcode races in the same rounds as "qx_baseline".
//
// Goal: at most the tool's time. Contenders alternate round by round (quarix::bench::Interleaved)
// after a warm-up round; reported: each one's median, minimum and maximum in ms, its median and
// minimum over the tool's (below 1 is faster), frames per second where there are pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "quarix/bench/interleaved.h"
#include "quarix/bench/run_program.h"
#include "quarix/host.h"
#include "quarix/mediainfo.h"
#include "transcode_plan.h"

namespace {

using quarix::bench::Interleaved;
using quarix::bench::runProgram;
using quarix::bench::secondsOf;

constexpr int kFrames = 600;

// A scratch folder holding the input files; removed with everything in it.
class BenchFolder {
 public:
  BenchFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("avtranscode-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // 600 frames of H.264 at 30 frames per second and AAC stereo sound at 44.1 kHz.
  std::string input() {
    return clip("clip.mp4", kFrames / 30,
                {"-c:v", "libx264", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  }
  // 300 frames of 640 x 480 BGR24 at 30 frames per second and 16-bit stereo sound at 44.1 kHz.
  std::string uncompressedAvi() {
    return clip("clip.avi", 10, {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"});
  }
  // 60 seconds of 16-bit stereo sound at 44.1 kHz.
  std::string wav() {
    const std::string wav = file("sound.wav");
    if (!std::filesystem::exists(wav)) {
      runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100,aeval=val(0)|val(0)*0.5", "-t", "60",
                  "-c:a", "pcm_s16le", wav});
    }
    return wav;
  }

 private:
  // 640 x 480 pictures at 30 frames per second and a stereo tone, made on the first call.
  std::string clip(const std::string& name, int seconds, const std::vector<std::string>& codecs) {
    const std::string path = file(name);
    if (std::filesystem::exists(path)) return path;
    std::vector<std::string> command = {"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc2=size=640x480:rate=30",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=frequency=440:sample_rate=44100",
                                        "-t",
                                        std::to_string(seconds)};
    command.insert(command.end(), codecs.begin(), codecs.end());
    command.insert(command.end(), {"-ac", "2", path});
    runProgram(command);
    return path;
  }

  std::filesystem::path path_;
};

// The seconds a run of the model takes; throws unless it played the whole file (the sound may
// last a step longer than the pictures).
double runModel(const quarix::sim::Model& model) {
  quarix::sim::RunResult result;
  const double seconds = secondsOf([&] { result = quarix::sim::run(model); });
  if (!result.ok()) throw std::runtime_error(result.error->identifier + ": " + result.error->text);
  if (!result.stopped || result.stepsRun < kFrames || result.stepsRun > kFrames + 1) {
    throw std::runtime_error("the model ran " + std::to_string(result.stepsRun) + " steps");
  }
  return seconds;
}

// The qx of another build that races this one, when QX_BASELINE names it.
const char* baselineQx() {
  const char* qx = std::getenv("QX_BASELINE");
  return qx && *qx ? qx : nullptr;
}

// Seconds of work that writes file, which is removed before (and after) it, outside the clock.
template <class Work>
double writingFresh(const std::string& file, Work&& work) {
  std::filesystem::remove(file);
  const double seconds = secondsOf(work);
  if (!std::filesystem::exists(file)) throw std::runtime_error(file + " was not written");
  std::filesystem::remove(file);
  return seconds;
}

void report(benchmark::State& state, const Interleaved& runs, const std::string& baseline,
            const std::vector<std::string>& contenders) {
  runs.report(state, baseline);
  for (const std::string& name : contenders) {
    state.counters[name + "_fps_median"] = kFrames / runs.median(name);
    state.counters[name + "_fps_best"] = kFrames / runs.minimum(name);
  }
}

void DecodeThroughReaderBlock(benchmark::State& state) {
  quarix::Host host;  // mediainfo, and the search path that finds the block modules
  quarix::media::registerMediainfo(host);
  BenchFolder folder;
  // The transcode's reader, without its writer: the pictures alone, to a port left open.
  qx::TranscodeRequest request;
  request.input = folder.input();
  request.output = folder.file("unused.avi");
  request.streams = qx::TranscodeStreams::kVideoOnly;
  qx::TranscodePlan plan = qx::planTranscode(host, request);
  quarix::sim::Model model;
  const auto reader = avsource::addReader(model, "reader", plan.reader);
  model.addBlock("end", "Stop", quarix::sim::NamedParameters{});
  model.connect("reader", reader->ports.endOfFilePort(), "end", 0);
  model.steps = 10 * kFrames;
  for (auto _ : state) {
    Interleaved runs(/*warmups=*/1, /*rounds=*/11);
    runs.add("ffmpeg_tool", [&] {
      return secondsOf([&] {
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", folder.input(), "-an", "-f",
                    "rawvideo", "-pix_fmt", "rgb24", "-y", "/dev/null"});
      });
    });
    runs.add("reader_block", [&] { return runModel(model); });
    runs.run();
    report(state, runs, "ffmpeg_tool", {"ffmpeg_tool", "reader_block"});
  }
}

void TranscodeIntoUncompressedAvi(benchmark::State& state) {
  quarix::Host host;
  quarix::media::registerMediainfo(host);
  BenchFolder folder;
  const std::string modelOutput = folder.file("model.avi"), qxOutput = folder.file("qx.avi"),
                    toolOutput = folder.file("tool.avi");
  qx::TranscodeRequest request;
  request.input = folder.input();
  request.output = modelOutput;
  const qx::TranscodePlan plan = qx::planTranscode(host, request);
  const quarix::sim::Model model = qx::transcodeModel(plan, modelOutput);
  for (auto _ : state) {
    Interleaved runs(/*warmups=*/1, /*rounds=*/11);
    runs.add("ffmpeg_tool", [&] {
      return writingFresh(toolOutput, [&] {
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", folder.input(), "-c:v",
                    "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", toolOutput});
      });
    });
    runs.add("transcode_model",
             [&] { return writingFresh(modelOutput, [&] { runModel(model); }); });
    runs.add("qx_transcode", [&] {
      return writingFresh(qxOutput, [&] {
        runProgram({QX_BINARY, "transcode", folder.input(), qxOutput});
      });
    });
    if (const char* baseline = baselineQx()) {
      runs.add("qx_baseline", [&, baseline] {
        return writingFresh(qxOutput, [&] {
          runProgram({baseline, "transcode", folder.input(), qxOutput});
        });
      });
    }
    runs.run();
    std::vector<std::string> contenders = {"ffmpeg_tool", "transcode_model", "qx_transcode"};
    if (baselineQx()) contenders.push_back("qx_baseline");
    report(state, runs, "ffmpeg_tool", contenders);
  }
}

// The first video stream's codec and frame count, or the audio's codec and sample count, as
// ffprobe reads them from a written file: "h264,300", "flac,2646000".
std::string probed(const std::string& file, bool video) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams " + std::string(video ? "v:0" : "a:0") +
      " -show_entries stream=codec_name," + (video ? "nb_read_frames" : "duration_ts") +
      " -of csv=p=0 '" + file + "'";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) text += line;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The same codec and count, give or take one: a transcode holds the last picture for the step of
// sound by which an AAC stream outlasts the pictures.
bool sameStreams(const std::string& qx, const std::string& tool) {
  const size_t qxComma = qx.find(','), toolComma = tool.find(',');
  if (qxComma == std::string::npos || toolComma == std::string::npos) return false;
  if (qx.substr(0, qxComma) != tool.substr(0, toolComma)) return false;
  return std::llabs(std::atoll(qx.c_str() + qxComma + 1) -
                    std::atoll(tool.c_str() + toolComma + 1)) <= 1;
}

// qx transcode IN OUT against the tool writing the same type from the same input, both checked
// once with ffprobe: the same video codec and frame count (or audio codec and length, in samples).
void raceTranscode(benchmark::State& state, BenchFolder& folder, const std::string& input,
                   const std::string& extension, const std::vector<std::string>& toolCodecs,
                   bool video, int frames) {
  const std::string qxOutput = folder.file("qx." + extension),
                    toolOutput = folder.file("tool." + extension);
  std::vector<std::string> tool = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", input};
  tool.insert(tool.end(), toolCodecs.begin(), toolCodecs.end());
  tool.push_back(toolOutput);
  runProgram({QX_BINARY, "transcode", input, qxOutput});
  runProgram(tool);
  const std::string qxStreams = probed(qxOutput, video), toolStreams = probed(toolOutput, video);
  if (!sameStreams(qxStreams, toolStreams)) {
    throw std::runtime_error("qx wrote " + qxStreams + ", the tool " + toolStreams);
  }
  for (auto _ : state) {
    Interleaved runs(/*warmups=*/1, /*rounds=*/9);
    runs.add("ffmpeg_tool", [&] { return writingFresh(toolOutput, [&] { runProgram(tool); }); });
    runs.add("qx_transcode", [&] {
      return writingFresh(qxOutput, [&] { runProgram({QX_BINARY, "transcode", input, qxOutput}); });
    });
    std::vector<std::string> contenders = {"ffmpeg_tool", "qx_transcode"};
    if (const char* baseline = baselineQx()) {
      runs.add("qx_baseline", [&, baseline] {
        return writingFresh(qxOutput, [&] {
          runProgram({baseline, "transcode", input, qxOutput});
        });
      });
      contenders.push_back("qx_baseline");
    }
    runs.run();
    runs.report(state, "ffmpeg_tool");
    if (frames > 0) {
      for (const std::string& name : contenders) {
        state.counters[name + "_fps_median"] = frames / runs.median(name);
      }
    }
  }
  state.SetLabel(qxStreams);
}

const std::vector<std::string> kToolMpeg4 = {"-c:v",    "libx264", "-crf", "21",   "-pix_fmt",
                                             "yuv420p", "-c:a",    "aac",  "-b:a", "128k"};

void TranscodeUncompressedAviIntoMpeg4(benchmark::State& state) {
  BenchFolder folder;
  raceTranscode(state, folder, folder.uncompressedAvi(), "mp4", kToolMpeg4, true, 300);
}

void TranscodeMpeg4IntoMpeg4(benchmark::State& state) {
  BenchFolder folder;
  raceTranscode(state, folder, folder.input(), "mp4", kToolMpeg4, true, kFrames);
}

void TranscodeWavIntoFlac(benchmark::State& state) {
  BenchFolder folder;
  raceTranscode(state, folder, folder.wav(), "flac", {"-c:a", "flac"}, false, 0);
}

BENCHMARK(DecodeThroughReaderBlock)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TranscodeIntoUncompressedAvi)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TranscodeUncompressedAviIntoMpeg4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TranscodeMpeg4IntoMpeg4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TranscodeWavIntoFlac)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
