// What a user of a media tool looks for first in a file, beside the reader's structure that
// mediainfo gives: the container, each stream's kind and codec, the duration, the frame count
// where the file states it, frame rates as the file states them (30000/1001, not 29.97002997),
// and the rotation a player would apply. qx mediainfo shows these lines.
//
//   const quarix::media::MediaDetails details = quarix::media::describeMedia("clip.mp4");
//   for (const std::string& line : quarix::media::detailLines(details)) std::cout << line << "\n";
//
// The library (libqx_mediadetails.so) brings FFmpeg along, so programs that need it only now and
// then (qx) load it when they do, through kMediaDetailLinesEntry, rather than link it.
//
// Not the reader's view: the reader delivers every frame as stored, whatever the rotation says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fl/visibility.h"

namespace quarix::media {

// A rate as a reduced fraction.
struct Rate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
};

struct StreamDetails {
  std::string kind;   // "video", "audio", "subtitle", "data" or "attachment"
  std::string codec;  // FFmpeg's short codec name ("h264", "pcm_s16le"), or "unknown"
  int width = 0;      // video
  int height = 0;
  std::optional<Rate> frameRate;           // video, where the file states one
  std::optional<std::int64_t> frameCount;  // where the file states it
  int sampleRate = 0;                      // audio
  int channels = 0;
  std::optional<double> rotation;  // degrees counterclockwise, from the display matrix
};

struct MediaDetails {
  std::string container;      // FFmpeg's short names of the format ("mov,mp4,m4a,3gp,3g2,mj2")
  std::string containerName;  // its long name ("QuickTime / MOV")
  std::optional<double> durationSeconds;
  std::vector<StreamDetails> streams;
};

// The details of a local regular file. Throws quarix::HostError "Quarix:mediainfo:cannotRead"
// when it cannot be opened or its streams cannot be read.
QX_API MediaDetails describeMedia(const std::string& fileName);

// The details as lines for people: the container with its duration, then one line a stream.
QX_API std::vector<std::string> detailLines(const MediaDetails& details);

// "30000/1001 (29.97)", "25"; the decimal to two places.
QX_API std::string rateText(const Rate& rate);

// The file name of the library, and the C entries that a program loading it looks up: the detail
// lines of a file, with the errors of describeMedia; and its duration in seconds, NaN where the
// file states none or cannot be read.
inline constexpr const char* kMediaDetailsLibrary = "libqx_mediadetails.so";
inline constexpr const char* kMediaDetailLinesEntry = "quarixMediaDetailLines";
using MediaDetailLinesEntry = std::vector<std::string> (*)(const std::string& fileName);
inline constexpr const char* kMediaDurationEntry = "quarixMediaDurationSeconds";
using MediaDurationEntry = double (*)(const std::string& fileName);

}  // namespace quarix::media
