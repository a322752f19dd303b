// What qx asks of the media details library (libqx_mediadetails.so, quarix/media_details.h),
// which it loads by name for each question rather than links, since the library brings FFmpeg
// along and most commands never need it.
//
//   for (const std::string& line : mediaDetailLines("clip.mp4")) std::cout << line << "\n";
//   if (const auto seconds = mediaDurationSeconds("clip.mp4")) total = *seconds;
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qx {

// The detail lines of mediainfo; throws Quarix:mediainfo:detailsUnavailable when the library
// cannot be loaded, and its errors for a file it cannot read.
std::vector<std::string> mediaDetailLines(const std::string& file);

// The duration the file states; none when it states none, cannot be read, or the library is
// missing (what only a progress line needs never fails a command).
std::optional<double> mediaDurationSeconds(const std::string& file);

}  // namespace qx
