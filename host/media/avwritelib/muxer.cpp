#include "muxer.h"

namespace avwrite {

Muxer::Muxer(const ContainerChoice& container, const std::string& path)
    : container_(container), path_(path) {
  AVFormatContext* context = nullptr;
  media::checkFfmpeg(
      avformat_alloc_output_context2(&context, container.muxer(), nullptr, path.c_str()),
      std::string("Could not prepare a ") + container.name() + " file");
  context_.reset(context);
  context_->flags |= AVFMT_FLAG_CUSTOM_IO;
}

bool Muxer::wantsGlobalHeader() const {
  return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream* Muxer::addStream(const AVCodecContext& encoder) {
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (!stream) throw media::MediaError("Out of memory for a stream");
  media::checkFfmpeg(avcodec_parameters_from_context(stream->codecpar, &encoder),
                     "Could not describe a stream");
  stream->time_base = encoder.time_base;
  if (encoder.codec_type == AVMEDIA_TYPE_VIDEO) stream->avg_frame_rate = encoder.framerate;
  return stream;
}

AVStream* Muxer::addStream(const AVCodecParameters& parameters, AVRational timeBase) {
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (!stream) throw media::MediaError("Out of memory for a stream");
  media::checkFfmpeg(avcodec_parameters_copy(stream->codecpar, &parameters),
                     "Could not describe a stream");
  stream->time_base = timeBase;
  stream->avg_frame_rate = av_inv_q(timeBase);
  return stream;
}

void Muxer::check(int code, const std::string& what) const {
  if (code >= 0) return;
  if (sink_ && !sink_->failure().empty()) {
    throw media::MediaError("Could not write '" + path_ + "': " + sink_->failure());
  }
  media::checkFfmpeg(code, what);
}

void Muxer::open(FileSink& sink) {
  context_->pb = sink.io();
  sink_ = &sink;
  auto prefix = container_.prefix();
  if (!prefix.empty()) avio_write(sink.io(), prefix.data(), static_cast<int>(prefix.size()));
  AVDictionary* options = container_.muxerOptions().release();
  int result = avformat_write_header(context_.get(), &options);
  av_dict_free(&options);
  check(result, "Could not write the header of '" + path_ + "'");
}

void Muxer::write(AVPacket* packet, const AVStream* stream, AVRational packetTimeBase) {
  av_packet_rescale_ts(packet, packetTimeBase, stream->time_base);
  packet->stream_index = stream->index;
  check(av_interleaved_write_frame(context_.get(), packet), "Could not write to '" + path_ + "'");
  check(context_->pb->error, "Could not write to '" + path_ + "'");
}

void Muxer::finish() {
  check(av_write_trailer(context_.get()), "Could not finish '" + path_ + "'");
  check(context_->pb->error, "Could not finish '" + path_ + "'");
}

}  // namespace avwrite
