#include "reader_run.h"

#include <cstring>

namespace avread::testing {

ReaderRun::ReaderRun(const std::string& path, const AudioInfo& audioInfo,
                     const VideoInfo& videoInfo, const ReaderSettings& settings)
    : work_(HOSTLIB_WORK_WIDTH + MM_DWORK_WIDTH(AudioInfo) + MM_DWORK_WIDTH(VideoInfo)) {
  *audio() = audioInfo;
  *video() = videoInfo;
  CreateHostLibrary(AVREADLIB_PATH, hostLib());
  if (IsErrorSet(GetErrorBuffer(hostLib()))) return;
  char warning[HOSTLIB_ERROR_SIZE] = "";
  LibCreate_AvReadLib(hostLib(), warning, path.c_str(), "", "", audio(), video(),
                      settings.repeatCount, settings.playForever, settings.colourFormat,
                      settings.audioScaledDouble, settings.videoScaledDouble);
  warning_ = warning;
  if (IsErrorSet(GetErrorBuffer(hostLib()))) return;
  LibStart(hostLib());
}

ReaderRun::~ReaderRun() {
  LibTerminate(hostLib());
  LibDestroy(hostLib(), 0);
  DestroyHostLibrary(hostLib());
}

std::string ReaderRun::step(uint8_t* endOfFile, void* audio, void* video0, void* video1,
                            void* video2) {
  GetErrorBuffer(hostLib())[0] = 0;
  LibOutputs_AvReadLib(hostLib(), endOfFile, audio, video0, video1, video2);
  return error();
}

std::string ReaderRun::reset() {
  GetErrorBuffer(hostLib())[0] = 0;
  LibReset(hostLib());
  return error();
}

std::string ReaderRun::terminate() {
  GetErrorBuffer(hostLib())[0] = 0;
  LibTerminate(hostLib());
  return error();
}

VideoInfo videoRecord(int width, int height, int dataType, uint8_t colourFormat, int signalLayout,
                      double frameRate, int orientation) {
  VideoInfo video{};
  video.hasVideo = 1;
  video.frameRate = frameRate;
  video.computedFrameRate = frameRate;
  std::memcpy(video.fourcc, colourFormat == 3 ? "YUY2" : "RGB ", 4);
  video.signalLayout = signalLayout;
  video.numPlanes = colourFormat == 2 ? 1 : 3;
  for (int p = 0; p < video.numPlanes; ++p) {
    video.planeWidth[p] = p > 0 && colourFormat == 3 ? width / 2 : width;
    video.planeHeight[p] = height;
  }
  video.dataType = dataType;
  video.orientation = orientation;
  return video;
}

AudioInfo audioRecord(double sampleRate, int channels, int bitsPerSample, bool isFloat,
                      int frameLength, int dataType) {
  AudioInfo audio{};
  audio.hasAudio = 1;
  audio.isFloat = isFloat;
  audio.sampleRate = sampleRate;
  audio.bitsPerSample = bitsPerSample;
  audio.numChannels = channels;
  audio.dataType = dataType;
  audio.frameLength = frameLength;
  return audio;
}

std::vector<uint8_t> outputBuffer(size_t elements, int dataType) {
  return std::vector<uint8_t>(elements * mmDataTypeByteSize(dataType), 0xEE);
}

}  // namespace avread::testing
