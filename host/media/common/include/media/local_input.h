// Opening a media file for FFmpeg's demuxers as a local regular file and nothing else: the name is
// never read as a URL (http:, pipe:, concat:, subfile: and the rest), the demuxer's own nested
// opens (playlists, references) are held to local regular files too (so concatenation lists,
// whose files FFmpeg opens past that check, are not read), and Ctrl-C in the host
// (utIsInterruptPending) ends the open and every later read of the context. FIFOs, devices and
// folders are refused, so an open never waits for a writer.
//
//   std::string why;
//   AVFormatContext* input = media::openLocalInput("clip.mp4", nullptr, why);
//   if (input == nullptr) report("Could not open 'clip.mp4': " + why);
//   ...
//   avformat_close_input(&input);
//
// Not for writing; the writer's files are made by avwritelib. Outside a Quarix host (a generated
// program) there is no interrupt flag, and Ctrl-C ends the process as usual.
#pragma once

#include <string>

#include "media/local_file.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

// The opened input, owned by the caller, who closes it with avformat_close_input; the context
// keeps the interrupt check for its reads. Null on failure, with why holding the reason ("not a
// regular file", the system's or FFmpeg's text, "interrupted"). format may be null (probe the
// content).
AVFormatContext* openLocalInput(const char* path, const AVInputFormat* format, std::string& why);

}  // namespace media
