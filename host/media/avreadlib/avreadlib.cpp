// The seven C entry points: each copies its arguments into the reader's own terms, runs one step
// of MediaPlayer, and turns whatever fails into the text of the error buffer. Nothing leaves them
// as an exception. Terminate's text is no failure but what the run skipped, for a warning.
#include "avreadlib/avreadlib.h"

#include <string>

#include "media/entry_guard.h"
#include "media_player.h"

namespace {

using avread::MediaPlayer;

static_assert(AVREADLIB_TEXT_SIZE == media::kEntryTextSize);

}  // namespace

extern "C" {

void* libCreate(char* errorMessage, char* warningMessage, const char* fileName,
                const char* /*pluginPath*/, const char* /*converterPath*/, const AudioInfo* audio,
                const VideoInfo* video, int32_t repeatCount, uint8_t playForever,
                uint8_t colourFormat, uint8_t audioScaledDouble, uint8_t videoScaledDouble) {
  MediaPlayer* player = nullptr;
  media::guardEntry(errorMessage, "reading", [&] {
    if (!fileName || !fileName[0]) throw media::MediaError("The input file name is missing");
    if (!audio || !video) throw media::MediaError("The stream records are missing");
    player = new MediaPlayer(fileName, *audio, *video, {repeatCount, playForever != 0},
                             colourFormat, audioScaledDouble, videoScaledDouble);
    if (warningMessage && !player->warning().empty())
      media::putEntryText(warningMessage, player->warning());
  });
  return player;
}

void libStart(void* instance, char* errorMessage) {
  if (!instance) return;
  media::guardEntry(errorMessage, "reading",
                    [&] { static_cast<MediaPlayer*>(instance)->restart(); });
}

void libReset(void* instance, char* errorMessage) {
  if (!instance) return;
  media::guardEntry(errorMessage, "reading",
                    [&] { static_cast<MediaPlayer*>(instance)->restart(); });
}

void libUpdate(void*, char*, const void*, const void*, const void*, const void*) {}

void libOutputs(void* instance, char* errorMessage, void* endOfFile, void* audio, void* video0,
                void* video1, void* video2) {
  if (!instance) return;
  media::guardEntry(errorMessage, "reading", [&] {
    static_cast<MediaPlayer*>(instance)->step(static_cast<uint8_t*>(endOfFile), audio,
                                              {video0, video1, video2});
  });
}

// The packets skipped over the run, as the text of the buffer: the caller's warning.
void libTerminate(void* instance, char* errorMessage) {
  if (!instance) return;
  media::guardEntry(errorMessage, "reading", [&] {
    const std::string skipped = static_cast<MediaPlayer*>(instance)->skippedPackets();
    if (!skipped.empty()) media::putEntryText(errorMessage, skipped);
  });
}

void libDestroy(void* instance, char* errorMessage, int32_t /*flag*/) {
  media::guardEntry(errorMessage, "reading", [&] { delete static_cast<MediaPlayer*>(instance); });
}

}  // extern "C"
