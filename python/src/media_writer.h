// quarix.media.write: frames and sound written to a media file by the writer block, in a model
// whose array sources play the caller's arrays step by step into it.
//
//   MediaWriteRequest request{"clip.mp4"};
//   request.frames = framesValue;  // H x W x 3 x N (or H x W x N) in the host's layout
//   request.stepTime = 1.0 / 25;
//   std::vector<quarix::sim::Message> warnings = writeMedia(request);
//
// The values are borrowed for the call. Throws HostError with the writer block's (or the
// model's) identifier and text.
#pragma once

#include <string>
#include <vector>

#include "quarix/array.h"
#include "quarix/sim/simulation.h"

namespace quarix::python {

struct MediaWriteRequest {
  std::string file;
  std::string fileType;             // "" for the type the file name's extension stands for
  const vqArray* frames = nullptr;  // pictures, the last dimension counting the steps
  bool colour = true;               // frames hold H x W x 3 RGB pictures, else H x W
  const vqArray* audio = nullptr;   // samples x channels x steps
  double stepTime = 0;              // seconds a step stands for
  long long steps = 0;
  std::string videoCompressor = "None (uncompressed)";
  std::string audioCompressor = "None (uncompressed)";
  std::string audioDataType = "inherit";
  double videoQuality = 75;
  double compressionFactor = 1;
};

std::vector<sim::Message> writeMedia(const MediaWriteRequest& request);

}  // namespace quarix::python
