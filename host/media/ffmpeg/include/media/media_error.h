// The one error type of the media run-time libraries: a failure whose text is what the user sees,
// as the library hands it back through its error buffer (see media/entry_guard.h). The writer and
// the reader throw it alike, and FFmpeg's failures become it in media/ffmpeg_owners.h.
//
//   if (channels > 64) throw media::MediaError("Audio has 1 to 64 channels, not 65");
//
// Not for the AVI reader or the probes, which report through codes and message identifiers.
#pragma once

#include <stdexcept>

namespace media {

class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace media
