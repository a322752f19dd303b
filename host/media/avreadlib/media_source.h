// The demuxer and decoders of one input file: opens the file, finds its best video and audio
// streams (only those asked for), and hands out their decoded frames in order, reading and
// decoding packets as they are needed. A packet that cannot be decoded is skipped and counted,
// as the ffmpeg tool skips it; a stream ends in an error only where it cannot go on: a read
// error, a decoder out of memory, no packet of it decodable, or a file that ends before the
// length its header declares (video frames, or the samples of lossless sound). The frames
// before the end come first; the error is thrown once, and the stream has ended after it.
//
//   MediaSource source("clip.avi", /*wantVideo=*/true, /*wantAudio=*/false);
//   while (FramePtr frame = source.nextFrame(MediaSource::kVideo)) show(*frame);
//   source.skippedPackets();   // "1 video packet of 'clip.avi' could not be decoded ..."
//   source.rewind();           // the first frame again
//
// Frames handed out belong to the caller. Throws MediaError with FFmpeg's reason when the file
// cannot be opened or holds no wanted stream, and from nextFrame as above.
#pragma once

#include <deque>
#include <string>

#include "media/ffmpeg_owners.h"

namespace avread {

class MediaSource {
 public:
  enum Kind { kVideo, kAudio };

  MediaSource(const std::string& path, bool wantVideo, bool wantAudio);

  // The stream of a kind that was asked for; null otherwise.
  const AVStream* stream(Kind kind) const;
  const AVCodecContext* decoder(Kind kind) const { return decoders_[kind].codec.get(); }

  // The next decoded frame of the stream, or null once the stream has ended.
  media::FramePtr nextFrame(Kind kind);

  // Back to the beginning of the file, with every queued frame dropped.
  void rewind();

  // The packets skipped since the file was opened, a sentence for each stream with any and the
  // first reason; "" when none.
  std::string skippedPackets() const;

 private:
  struct Decoder {
    int streamIndex = -1;
    media::CodecContextPtr codec;
    std::deque<media::FramePtr> frames;
    std::string error;    // why the stream cannot go on, thrown by the next nextFrame
    int64_t packets = 0;  // of this play
    int64_t decoded = 0;  // frames (video) or samples (audio) of this play
    int64_t skipped = 0;  // packets, over every play
    std::string firstSkip;
  };

  void openInput();
  void openDecoder(Kind kind);
  void discardUnused();
  // Reads one packet and decodes it; false at the end of the file (every decoder drained).
  bool readPacket();
  void decode(Decoder& decoder, const AVPacket* packet);
  void skip(Decoder& decoder, const std::string& reason);
  void outOfMemory(Decoder& decoder, int code);
  // At the end of the file: why the stream is shorter than its header says, "" when it is not.
  std::string shortfall(const Decoder& decoder) const;
  Kind kindOf(const Decoder& decoder) const;

  std::string path_;
  media::InputContextPtr input_;
  media::PacketPtr packet_;
  Decoder decoders_[2];
  bool endOfFile_ = false;
  bool started_ = false;  // a packet was read since the file was opened or rewound
};

}  // namespace avread
