// H.264 (made once by the ffmpeg tool, outside the clock) decoded into RGB pictures at 640 x 480,
// 1920 x 1080 and 3840 x 2160, measured in the same rounds:
//
// - avreadlib_rows: avreadlib (loaded through the host library loader and stepped as the reader
//   block steps it) into one H x W x 3 uint8 signal with rows as picture lines, the block's
//   default layout and what `qx play` delivers; avreadlib_lines: the same with columns as lines;
// - decode_only: the reader's demuxer and decoders alone (avread::MediaSource), no conversion;
// - qx_play: the `qx play FILE` command, start-up and file information included;
// - ffmpeg_tool: `ffmpeg -i IN -f rawvideo -pix_fmt rgb24 /dev/null`;
// - pyav_rgb24 and pyav_decode: PyAV with frame threads, each frame through
//   to_ndarray(format="rgb24") or only decoded, in a peer process started once;
//   pyav_rgb24_8threads: the same with the reader's 8 decoder threads (FFmpeg's own choice, which
//   PyAV keeps, is processors + 1 up to 16), to tell the layout's cost from the thread count's.
//
// Goals: avreadlib_rows at most 1.2 x pyav_rgb24 and 1.3 x decode_only, qx_play at most the
// tool. Contenders alternate round by round (quarix::bench::Interleaved) after warm-up rounds.
// Reported: each one's median, minimum and maximum in ms, over the tool's (below 1 is faster), the
// reader's over PyAV's (both thread counts) and over decode_only, and frames per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "media_source.h"
#include "quarix/bench/interleaved.h"
#include "quarix/bench/peer_process.h"
#include "quarix/bench/run_program.h"
#include "reader_run.h"

namespace {

using avread::testing::ReaderRun;
using avread::testing::videoRecord;
using quarix::bench::Interleaved;
using quarix::bench::PeerProcess;
using quarix::bench::runProgram;
using quarix::bench::secondsOf;

class BenchFile {
 public:
  BenchFile(int width, int height, int frames)
      : path_((std::filesystem::temp_directory_path() /
               ("avread-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".mp4"))
                  .string()) {
    runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30",
         "-frames:v", std::to_string(frames), "-c:v", "libx264", "-crf", "21", "-pix_fmt",
         "yuv420p", path_});
  }
  ~BenchFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double readThroughLibrary(const std::string& path, int width, int height, int frames,
                          int orientation) {
  std::vector<uint8_t> picture(size_t{3} * width * height);
  return secondsOf([&] {
    ReaderRun run(path, AudioInfo{},
                  videoRecord(width, height, MM_DTYPE_UINT8, 1, 1, 30.0, orientation));
    if (!run.error().empty()) throw std::runtime_error(run.error());
    int played = 0;
    for (uint8_t endOfFile = 0; !endOfFile; ++played) {
      std::string error = run.step(&endOfFile, nullptr, picture.data());
      if (!error.empty()) throw std::runtime_error(error);
    }
    if (played != frames) throw std::runtime_error("the library played " + std::to_string(played));
    benchmark::DoNotOptimize(picture.data());
  });
}

double decodeAlone(const std::string& path, int frames) {
  return secondsOf([&] {
    avread::MediaSource source(path, /*wantVideo=*/true, /*wantAudio=*/false);
    int decoded = 0;
    while (source.nextFrame(avread::MediaSource::kVideo)) ++decoded;
    if (decoded != frames) throw std::runtime_error("decoded " + std::to_string(decoded));
  });
}

// A PyAV run of the peer; throws when the peer is missing or played another number of frames.
double askPyav(PeerProcess& pyav, const std::string& path, const std::string& mode, int frames) {
  std::string reply;
  double seconds = 0;
  int played = 0;
  if (!pyav.ask(path + " " + mode, reply) ||
      std::sscanf(reply.c_str(), "%lf %d", &seconds, &played) != 2 || played != frames) {
    throw std::runtime_error("PyAV did not run (scripts/setup --bench): " + reply);
  }
  return seconds;
}

void ratio(benchmark::State& state, const Interleaved& runs, const std::string& name,
           const std::string& base) {
  state.counters[name + "_vs_" + base + "_median"] = runs.median(name) / runs.median(base);
  state.counters[name + "_vs_" + base + "_min"] = runs.minimum(name) / runs.minimum(base);
}

void H264ToRgb(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int frames = static_cast<int>(state.range(2));
  const BenchFile file(width, height, frames);
  PeerProcess pyav({"/usr/bin/python3", PYAV_DECODE_SCRIPT});
  for (auto _ : state) {
    Interleaved runs(/*warmups=*/2, /*rounds=*/9);
    runs.add("ffmpeg_tool", [&] {
      return secondsOf([&] {
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", file.path(), "-f", "rawvideo",
                    "-pix_fmt", "rgb24", "-y", "/dev/null"});
      });
    });
    runs.add("pyav_rgb24", [&] { return askPyav(pyav, file.path(), "rgb24", frames); });
    runs.add("pyav_rgb24_8threads", [&] { return askPyav(pyav, file.path(), "rgb24 8", frames); });
    runs.add("pyav_decode", [&] { return askPyav(pyav, file.path(), "decode", frames); });
    runs.add("decode_only", [&] { return decodeAlone(file.path(), frames); });
    runs.add("avreadlib_rows",
             [&] { return readThroughLibrary(file.path(), width, height, frames, 1); });
    runs.add("avreadlib_lines",
             [&] { return readThroughLibrary(file.path(), width, height, frames, 0); });
    runs.add("qx_play", [&] {
      return secondsOf([&] { runProgram({QX_BINARY, "play", file.path()}); });
    });
    runs.run();
    runs.report(state, "ffmpeg_tool");
    for (const char* name : {"avreadlib_rows", "avreadlib_lines"}) {
      ratio(state, runs, name, "pyav_rgb24");
      ratio(state, runs, name, "pyav_rgb24_8threads");
      ratio(state, runs, name, "decode_only");
    }
    for (const char* name : {"ffmpeg_tool", "pyav_rgb24", "decode_only", "avreadlib_rows"}) {
      state.counters[std::string(name) + "_fps_median"] = frames / runs.median(name);
    }
  }
}
BENCHMARK(H264ToRgb)
    ->ArgNames({"width", "height", "frames"})
    ->Args({640, 480, 600})
    ->Args({1920, 1080, 150})
    ->Args({3840, 2160, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
