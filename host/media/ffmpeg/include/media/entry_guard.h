// The guard around each C entry of the media run-time libraries: runs one step with FFmpeg's log
// kept from the terminal, and turns whatever it throws into the text of the caller's error
// buffer, so that nothing leaves an entry as an exception.
//
//   media::guardEntry(errorMessage, "reading", [&] { player->step(...); });
//
// The buffer (may be null) holds media::kEntryTextSize bytes and is left untouched on success.
#pragma once

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "media/ffmpeg_owners.h"

namespace media {

constexpr size_t kEntryTextSize = 1024;

// Copies at most kEntryTextSize - 1 bytes of text and the NUL into buffer.
inline void putEntryText(char* buffer, const std::string& text) {
  if (!buffer) return;
  size_t length = std::min(text.size(), kEntryTextSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

// `activity` ("reading", "writing") names what failed in the texts of failures without one.
template <typename Step>
void guardEntry(char* errorMessage, const char* activity, Step step) {
  FfmpegLogCapture capture;
  try {
    step();
  } catch (const std::bad_alloc&) {
    putEntryText(errorMessage, std::string("Out of memory while ") + activity + " media");
  } catch (const std::exception& e) {
    putEntryText(errorMessage, e.what());
  } catch (...) {
    putEntryText(errorMessage, std::string("Unknown failure while ") + activity + " media");
  }
}

}  // namespace media
