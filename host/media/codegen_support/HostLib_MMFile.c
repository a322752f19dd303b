#include "HostLib_MMFile.h"

#include <string.h>

void createAudioInfo(void* record, uint8_t hasAudio, uint8_t isFloat, double sampleRate,
                     int32_t bitsPerSample, int32_t numChannels, int32_t frameLength,
                     int32_t dataType, const char* compressor) {
  AudioInfo* audio = (AudioInfo*)record;
  memset(audio, 0, sizeof *audio);
  audio->hasAudio = hasAudio;
  audio->isFloat = isFloat;
  audio->sampleRate = sampleRate;
  audio->bitsPerSample = bitsPerSample;
  audio->numChannels = numChannels;
  audio->frameLength = frameLength;
  audio->dataType = dataType;
  audio->compressor = compressor;
}

void createVideoInfo(void* record, uint8_t hasVideo, double frameRate, double computedFrameRate,
                     const char* fourcc, int32_t signalLayout, int32_t numPlanes,
                     int32_t planeWidth, int32_t planeHeight, uint8_t useMMPlugin, int32_t dataType,
                     int32_t orientation, const char* compressor) {
  VideoInfo* video = (VideoInfo*)record;
  int plane;
  size_t letter;
  memset(video, 0, sizeof *video);
  video->hasVideo = hasVideo;
  video->frameRate = frameRate;
  video->computedFrameRate = computedFrameRate;
  /* Four letters, not a terminated string; a shorter code leaves the rest zero. */
  for (letter = 0; fourcc != NULL && letter < sizeof video->fourcc && fourcc[letter] != '\0';
       ++letter) {
    video->fourcc[letter] = fourcc[letter];
  }
  video->signalLayout = signalLayout;
  video->numPlanes = numPlanes;
  for (plane = 0; plane < numPlanes && plane < 3; ++plane) {
    const int halved = plane > 0 && memcmp(video->fourcc, "YUY2", 4) == 0;
    video->planeWidth[plane] = halved ? planeWidth / 2 : planeWidth;
    video->planeHeight[plane] = planeHeight;
  }
  video->dataType = dataType;
  video->orientation = orientation;
  video->compressor = compressor;
  video->useMMPlugin = useMMPlugin;
}
