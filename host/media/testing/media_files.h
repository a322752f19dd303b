// Media files for tests, made with the ffmpeg tool, and what ffprobe (FFmpeg's own reader, run as
// a separate program) reports about them, so that tests compare the host's view with FFmpeg's.
//
//   quarix::testing::MediaFolder folder;
//   auto clip = folder.make("clip.avi", "-f lavfi -i testsrc=size=64x48:rate=25 -t 0.2");
//   EXPECT_EQ(quarix::testing::probeStream(clip, "v:0").at("width"), "64");
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarix::testing {

// A fresh temporary folder, removed with everything in it when the object goes.
class MediaFolder {
 public:
  MediaFolder();
  ~MediaFolder();
  MediaFolder(const MediaFolder&) = delete;
  MediaFolder& operator=(const MediaFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Runs `ffmpeg -y ARGUMENTS FOLDER/NAME` and returns the file's path; throws std::runtime_error
  // with ffmpeg's messages when ffmpeg fails.
  std::filesystem::path make(const std::string& name, const std::string& ffmpegArguments) const;
  // Writes bytes as FOLDER/NAME.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The entries ffprobe shows for one stream ("v:0", "a:0"), as key and value texts (width,
// pix_fmt, avg_frame_rate, sample_rate, channels, sample_fmt, ...); empty when there is no such
// stream.
std::map<std::string, std::string> probeStream(const std::filesystem::path& file,
                                               const std::string& stream);

// The best-effort time stamps of the frames of the file's first video stream as ffprobe decodes
// them, in the stream's time base, in decoding order; empty when ffprobe fails.
std::vector<long long> videoFrameStamps(const std::filesystem::path& file);

// Every frame of the file's first video stream as the ffmpeg tool decodes it in one thread (no
// frame dropped or repeated for a rate), each as RGB24 bytes line by line; written into the
// folder as NAME.
std::vector<std::string> decodedRgbFrames(const MediaFolder& folder, const std::string& name,
                                          const std::filesystem::path& file, int width, int height);

// When each decoded frame of the file's first stream of a kind ("v", "a") is due, in seconds, as
// ffprobe decodes them (best-effort time stamps), in decoding order; empty when ffprobe fails.
std::vector<double> frameTimes(const std::filesystem::path& file, const std::string& kind);

// The bytes of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);

// Where the packets of the file's first stream of a kind ("v", "a") lie, as ffprobe reads them:
// the offset of each packet's data and its size, in file order.
struct PacketPlace {
  long long position, size;
};
std::vector<PacketPlace> packetPlaces(const std::filesystem::path& file, const std::string& kind);

// The text within single quotes for a shell command line.
std::string shellQuoted(const std::string& text);

}  // namespace quarix::testing
