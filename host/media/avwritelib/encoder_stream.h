// One opened encoder and the muxer stream it feeds: frames go in, and every packet the encoder
// gives back goes on to the muxer at once, stamped in the encoder's time base.
//
//   EncoderStream stream(muxer, std::move(opened));
//   stream.send(frame);    // frame->pts in stream.codec().time_base
//   stream.send(nullptr);  // at the end: drain the encoder
#pragma once

#include "media/ffmpeg_owners.h"
#include "muxer.h"

namespace avwrite {

class EncoderStream {
 public:
  // Takes an encoder opened by the caller (with the muxer's global-header flag where it wants one).
  EncoderStream(Muxer& muxer, media::CodecContextPtr opened);

  const AVCodecContext& codec() const { return *codec_; }

  // The frame stays the caller's; null flushes the encoder. Throws MediaError on any failure.
  void send(const AVFrame* frame);

 private:
  Muxer& muxer_;
  media::CodecContextPtr codec_;
  AVStream* stream_;
  media::PacketPtr packet_;
};

// Opens a configured encoder context with its private options; the text names the encoder on
// failure.
media::CodecContextPtr openEncoder(media::CodecContextPtr codec, const AVCodec* encoder,
                                   media::DictionaryPtr options);

}  // namespace avwrite
