// qx transcode's plan: what a transcode of one media file into another writes, decided from the
// request and the input's file information (mediainfo), and the model that does it: the reader
// block playing the input once, straight into the writer block, until the reader's end of file.
//
//   TranscodeRequest request;
//   request.input = "clip.avi";
//   request.output = "clip.flac";
//   const TranscodePlan plan = planTranscode(host, request);  // throws on a bad request
//   const double seconds = transcode(plan, options);          // throws on a failed run
//
// transcodeModel alone gives the model for a file of the caller's choice. Not for playing files
// repeatedly or for writing parts of them.
#pragma once

#include <string>

#include "avsinkblock/writer_dialog.h"
#include "avsourceblock/reader_dialog.h"
#include "quarix/host.h"
#include "quarix/sim/simulation.h"

namespace qx {

enum class TranscodeStreams { kAll, kVideoOnly, kAudioOnly };

struct TranscodeRequest {
  std::string input;
  std::string output;
  std::string fileType;  // "AVI" ... "MJ2000" in any letter case; empty: from the output's name
  TranscodeStreams streams = TranscodeStreams::kAll;
  // The video compressor, or the audio one for a file that holds audio only; empty for none.
  std::string compressor;
};

struct TranscodePlan {
  avsource::ReaderDialog reader;  // its file name is the input
  avsink::WriterDialog writer;    // its file name is the output
  bool video = false;
  bool audio = false;
  int width = 0, height = 0;
  double frameRate = 0;  // the frames per second written
  double sampleRate = 0;
  int channels = 0;
  int soundBits = 0;       // integer bits per sample written, where the file holds them as PCM
  std::string soundNote;   // what the output type cannot hold of the input's samples, if anything
  double stepSeconds = 0;  // the time of media each step of the model carries

  // "AVI: 640x480 at 30 fps, 44100 Hz 2 channels of 16 bits".
  std::string describe() const;
};

// Throws quarix::HostError: mediainfo's error for an input that cannot be read,
// Quarix:transcode:unknownType for a type that is none (given, or from the output's extension),
// Quarix:transcode:noVideo and Quarix:transcode:noAudio when the input or the type lacks the
// streams asked for, Quarix:transcode:noFrameRate for video without a frame rate.
TranscodePlan planTranscode(quarix::Host& host, const TranscodeRequest& request);

// The reader feeding the writer, the writer writing file, and a Stop block on the reader's end
// of file.
quarix::sim::Model transcodeModel(const TranscodePlan& plan, const std::string& file);

// Runs the model into a temporary beside the output and moves it into place once whole; returns
// the seconds of media written. Throws the run's error (naming the output, not the temporary), or
// Quarix:qx:interrupted after Ctrl-C; the output is then left as it was.
double transcode(const TranscodePlan& plan, const quarix::sim::RunOptions& options);

}  // namespace qx
