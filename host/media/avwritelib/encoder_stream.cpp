#include "encoder_stream.h"

#include <string>

namespace avwrite {

EncoderStream::EncoderStream(Muxer& muxer, media::CodecContextPtr opened)
    : muxer_(muxer),
      codec_(std::move(opened)),
      stream_(muxer.addStream(*codec_)),
      packet_(media::allocatePacket()) {}

void EncoderStream::send(const AVFrame* frame) {
  std::string name = codec_->codec->name;
  media::checkFfmpeg(avcodec_send_frame(codec_.get(), frame),
                     "The encoder '" + name + "' refused a frame");
  for (;;) {
    int result = avcodec_receive_packet(codec_.get(), packet_.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    media::checkFfmpeg(result, "The encoder '" + name + "' failed");
    muxer_.write(packet_.get(), stream_, codec_->time_base);
  }
}

media::CodecContextPtr openEncoder(media::CodecContextPtr codec, const AVCodec* encoder,
                                   media::DictionaryPtr options) {
  AVDictionary* passed = options.release();
  int result = avcodec_open2(codec.get(), encoder, &passed);
  av_dict_free(&passed);
  media::checkFfmpeg(result, std::string("Could not open the encoder '") + encoder->name + "'");
  return codec;
}

}  // namespace avwrite
