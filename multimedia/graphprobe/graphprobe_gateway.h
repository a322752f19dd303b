// The graphprobe call: one text input that is either a keyword, for the list of installed
// compressors ("QX_AUDIO_COMPRESSORS" or "QX_VIDEO_COMPRESSORS" as its first 20 characters, case
// as written), or the name of a media file to report on:
//
//   [hasAudio, hasVideo, sampleRate, bitsPerSample, numChannels, isFloat, frameRate, width,
//    height, fourcc] = graphprobe(fileName)
//
// Only the outputs asked for are made (always the first). The sink comes from a factory so that
// tests can hand in a sink of their own.
#pragma once

#include <functional>
#include <memory>

#include "filtergraph/data_sink.h"
#include "quarix/array.h"

namespace graphprobe {

// Makes the sink for one file; the queues outlive it.
using SinkFactory = std::function<std::unique_ptr<IQuarixDataSink>(MMAudioQueue&, MMVideoQueue&)>;

// The whole call, with the vokFunction arguments. Raises dspshared::graphprobe::unhandledCase
// ("Invalid filename" for a missing or non-character input; a name holding a NUL character or
// naming no readable regular file; "Unsupported file format" when the file has neither a usable
// audio nor video stream) and unknownMediaType.
void runGraphProbe(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[],
                   const SinkFactory& makeSink);

}  // namespace graphprobe
