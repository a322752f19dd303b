#include "media_files.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "quarix/testing.h"

namespace quarix::testing {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

MediaFolder::MediaFolder() {
  // A folder left by an earlier process of the same id is not reused: the folder is new.
  static std::atomic<int> folders{0};
  do {
    path_ = std::filesystem::temp_directory_path() /
            ("quarix-media-" + std::to_string(getpid()) + "-" + std::to_string(folders++));
  } while (!std::filesystem::create_directory(path_));
}

MediaFolder::~MediaFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path MediaFolder::make(const std::string& name,
                                        const std::string& ffmpegArguments) const {
  const std::filesystem::path file = path_ / name;
  const ProgramRun run = runProgram("ffmpeg -nostdin -hide_banner -loglevel error -y " +
                                    ffmpegArguments + " " + shellQuoted(file.string()));
  if (run.status != 0) throw std::runtime_error("ffmpeg could not make " + name + ": " + run.err);
  return file;
}

std::filesystem::path MediaFolder::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::map<std::string, std::string> probeStream(const std::filesystem::path& file,
                                               const std::string& stream) {
  const ProgramRun run =
      runProgram("ffprobe -v error -select_streams " + stream + " -show_streams -of flat=s=_:h=0 " +
                 shellQuoted(file.string()));
  std::map<std::string, std::string> entries;
  std::istringstream lines(run.out);
  // Lines read like streams_stream_0_width=64, texts in double quotes.
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    const auto keyStart = line.find('_', line.find("stream_") + 7);
    if (equals == std::string::npos || keyStart == std::string::npos || keyStart > equals) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    entries[line.substr(keyStart + 1, equals - keyStart - 1)] = value;
  }
  return entries;
}

std::vector<long long> videoFrameStamps(const std::filesystem::path& file) {
  const ProgramRun run = runProgram(
      "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp "
      "-of csv=p=0 " +
      shellQuoted(file.string()));
  std::vector<long long> stamps;
  if (run.status != 0) return stamps;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) stamps.push_back(std::stoll(line));
  }
  return stamps;
}

std::vector<double> frameTimes(const std::filesystem::path& file, const std::string& kind) {
  const ProgramRun run =
      runProgram("ffprobe -v error -select_streams " + kind +
                 ":0 -show_entries frame=best_effort_timestamp_time -of csv=p=0 " +
                 shellQuoted(file.string()));
  std::vector<double> times;
  if (run.status != 0) return times;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line != "N/A") times.push_back(std::stod(line));
  }
  return times;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<PacketPlace> packetPlaces(const std::filesystem::path& file, const std::string& kind) {
  const ProgramRun run =
      runProgram("ffprobe -v error -select_streams " + kind +
                 ":0 -show_entries packet=pos,size -of csv=p=0 " + shellQuoted(file.string()));
  std::vector<PacketPlace> places;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    PacketPlace place{};
    // ffprobe writes the size first.
    if (std::sscanf(line.c_str(), "%lld,%lld", &place.size, &place.position) == 2) {
      places.push_back(place);
    }
  }
  return places;
}

std::vector<std::string> decodedRgbFrames(const MediaFolder& folder, const std::string& name,
                                          const std::filesystem::path& file, int width,
                                          int height) {
  const std::filesystem::path raw =
      folder.make(name, "-threads 1 -i " + shellQuoted(file.string()) +
                            " -map 0:v:0 -fps_mode passthrough -pix_fmt rgb24 -f rawvideo");
  const std::string bytes = readFile(raw);
  const size_t frame = static_cast<size_t>(width) * height * 3;
  std::vector<std::string> frames;
  for (size_t at = 0; at + frame <= bytes.size(); at += frame) {
    frames.push_back(bytes.substr(at, frame));
  }
  return frames;
}

}  // namespace quarix::testing
