// The container side of a writer: FFmpeg's format context for one output, its streams, and the
// header, interleaved packets and trailer that go through a FileSink. Streams are added before
// open(); packets arrive stamped in the time base of whoever made them.
//
//   Muxer muxer(container, "clip.avi");
//   AVStream* stream = muxer.addStream(*encoder);
//   muxer.open(sink);
//   muxer.write(packet, stream, encoder->time_base);
//   muxer.finish();
#pragma once

#include <string>

#include "container_choice.h"
#include "file_sink.h"
#include "media/ffmpeg_owners.h"

namespace avwrite {

class Muxer {
 public:
  Muxer(const ContainerChoice& container, const std::string& path);

  // Encoders must be opened with AV_CODEC_FLAG_GLOBAL_HEADER when this is true.
  bool wantsGlobalHeader() const;

  // A stream described by an opened encoder, or by parameters and a time base; owned by the muxer.
  AVStream* addStream(const AVCodecContext& encoder);
  AVStream* addStream(const AVCodecParameters& parameters, AVRational timeBase);

  // Writes the container's prefix and header into the sink, which must outlive the muxer.
  void open(FileSink& sink);
  bool isOpen() const { return sink_ != nullptr; }

  // Takes the packet's data (the packet is blank afterwards). Throws MediaError when the file
  // cannot take it.
  void write(AVPacket* packet, const AVStream* stream, AVRational packetTimeBase);

  // Writes what is still queued and the trailer.
  void finish();

 private:
  void check(int code, const std::string& what) const;

  const ContainerChoice& container_;
  std::string path_;
  media::FormatContextPtr context_;
  FileSink* sink_ = nullptr;
};

}  // namespace avwrite
