// The seven C entry points: each copies its arguments into the writer's own terms, runs one step
// of MediaWriter, and turns whatever fails into the text of the error buffer. Nothing leaves them
// as an exception.
#include "avwritelib/avwritelib.h"

#include <string>

#include "media/entry_guard.h"
#include "media_writer.h"

namespace {

using avwrite::MediaWriter;

static_assert(AVWRITELIB_TEXT_SIZE == media::kEntryTextSize);

std::string copyText(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

void* libCreate(char* errorMessage, char* warningMessage, const char* fileName, int32_t fileType,
                const AudioInfo* audio, const VideoInfo* video, uint8_t audioScaledDouble,
                uint8_t videoScaledDouble, const char* /*pluginPath*/,
                const char* /*converterPath*/, const char* /*filterPath*/, int32_t videoQuality,
                int32_t compressionFactor) {
  MediaWriter* writer = nullptr;
  media::guardEntry(errorMessage, "writing", [&] {
    if (!fileName) throw media::MediaError("The output file name is missing");
    if (!audio || !video) throw media::MediaError("The stream records are missing");
    avwrite::WriterSettings settings;
    settings.path = fileName;
    settings.fileType = fileType;
    settings.audio = *audio;
    settings.video = *video;
    if (audio->hasAudio) settings.audioCompressor = copyText(audio->compressor);
    if (video->hasVideo) settings.videoCompressor = copyText(video->compressor);
    settings.audio.compressor = nullptr;
    settings.video.compressor = nullptr;
    settings.audioScaledDouble = audioScaledDouble;
    settings.videoScaledDouble = videoScaledDouble;
    settings.videoQuality = videoQuality;
    settings.compressionFactor = compressionFactor;
    writer = new MediaWriter(settings);
    if (warningMessage && !writer->warning().empty())
      media::putEntryText(warningMessage, writer->warning());
  });
  return writer;
}

void libStart(void* instance, char* errorMessage) {
  if (!instance) return;
  media::guardEntry(errorMessage, "writing", [&] { static_cast<MediaWriter*>(instance)->start(); });
}

void libReset(void*, char*) {}

void libUpdate(void* instance, char* errorMessage, const void* audio, const void* video0,
               const void* video1, const void* video2) {
  if (!instance) return;
  media::guardEntry(errorMessage, "writing", [&] {
    static_cast<MediaWriter*>(instance)->update(audio, {video0, video1, video2});
  });
}

void libOutputs(void*, char*, void*, void*, void*, void*, void*) {}

void libTerminate(void* instance, char* errorMessage) {
  if (!instance) return;
  media::guardEntry(errorMessage, "writing",
                    [&] { static_cast<MediaWriter*>(instance)->finish(); });
}

void libDestroy(void* instance, char* errorMessage, int32_t /*flag*/) {
  media::guardEntry(errorMessage, "writing", [&] { delete static_cast<MediaWriter*>(instance); });
}

}  // extern "C"
