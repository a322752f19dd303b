// The host function mediainfo: the file-information structure that the media reader block takes
// as its file-information dialog parameter, for one media file. A program that offers it
// registers it with its host, as qx and the Python package do; then it is callable from qx
// scripts and through vokCallQuarix:
//
//   quarix::Host host;
//   quarix::media::registerMediainfo(host);
//
//   info = mediainfo("clip.avi")
//
// info is a 1x1 structure with the fields, in this order, hasAudio, hasVideo, audioSampleRate,
// audioNumBits, audioNumChannels, audioIsFloat, videoFramesPerSecond, videoFPSComputed,
// videoWidthInPixels, videoHeightInPixels, useMediaReader and videoFormat. An AVI file whose
// streams are all uncompressed is described by aviprobe and read directly (useMediaReader false);
// every other file by graphprobe, read through the media reader (useMediaReader true), whose
// pictures are YUY2 for packed 4:2:2 video and RGB for all other video (videoFormat "YUY2" or
// "RGB ").
//
// Errors: the count errors; "Quarix:mediainfo:notAFileName" for an input that is not text;
// "Quarix:mediainfo:cannotRead" for a file that cannot be opened for reading (missing, a folder,
// a FIFO or a device); "Quarix:mediainfo:pictureTooLarge" for pictures larger than the file could
// hold (3 bytes a pixel of RGB against 24 bytes a file byte uncompressed, 65536 compressed);
// otherwise the error of the probe module, unchanged. The probe is chosen by the file's content
// (RIFF AVI or not), whatever its name; a name holding a NUL is not a file name.
#pragma once

#include "quarix/array.h"
#include "quarix/host.h"

namespace quarix::media {

void mediainfo(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]);

// Makes mediainfo a function of the host, under that name.
void registerMediainfo(Host& host);

}  // namespace quarix::media
