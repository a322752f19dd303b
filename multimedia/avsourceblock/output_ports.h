// The reader block's outputs, derived from the decoded records: which ports exist, in which
// order, with which shapes and types, and the block's sample time.
//
//   const OutputPlan plan = planOutputs(audio, video, choices, videoPortType, audioPortType);
//   for (const OutputPort& port : plan.ports) ...  // video, audio, end of file, end of loop
//
// Plain values; nothing is borrowed or kept.
#pragma once

#include <vector>

#include "avsourceblock/reader_ports.h"
#include "mmrecords.h"
#include "reader_settings.h"

namespace avsource {

struct OutputPort {
  std::vector<int> dims;
  int dataType = 0;
  int frameData = 0;  // 1 frame-based
  int optimOpts = 0;
};

PortNumbers portNumbers(const AudioInfo& audio, const VideoInfo& video,
                        const ReaderChoices& choices);

struct OutputPlan {
  PortNumbers numbers;
  std::vector<OutputPort> ports;
};

// videoPortType and audioPortType are the port data types (scaled-double forms under the
// override); the records' own types are the chosen ones.
OutputPlan planOutputs(const AudioInfo& audio, const VideoInfo& video, const ReaderChoices& choices,
                       int videoPortType, int audioPortType);

// With the sample time inherited from the file: one audio frame when audio is output, else one
// video frame; otherwise the desired sample time.
double readerSampleTime(const AudioInfo& audio, const VideoInfo& video,
                        const ReaderChoices& choices);

}  // namespace avsource
