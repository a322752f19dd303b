#include "media_source.h"

#include <algorithm>

#include "media/local_input.h"

extern "C" {
#include <libavutil/cpu.h>
}

namespace avread {
namespace {

// Decoder threads: FFmpeg's own count (processors + 1) up to this. Each frame thread adds a whole
// decoder state to allocate and first touch (about 24 MB at 3840 x 2160) and a frame of delay: on
// a shared 15-processor machine, 8 decoded H.264 at 1080p and 2160p 10-20% faster than 16.
constexpr int kMostDecoderThreads = 8;

const char* kindName(MediaSource::Kind kind) {
  return kind == MediaSource::kVideo ? "video" : "audio";
}

}  // namespace

MediaSource::MediaSource(const std::string& path, bool wantVideo, bool wantAudio)
    : path_(path), packet_(media::allocatePacket()) {
  openInput();
  if (wantVideo) openDecoder(kVideo);
  if (wantAudio) openDecoder(kAudio);
  discardUnused();
}

// The open file is replaced only by one that opened.
void MediaSource::openInput() {
  std::string why;
  media::InputContextPtr input(media::openLocalInput(path_.c_str(), nullptr, why));
  if (!input) throw media::MediaError("Could not open '" + path_ + "': " + why);
  const int code = avformat_find_stream_info(input.get(), nullptr);
  if (code < 0) {
    throw media::MediaError(
        media::ffmpegErrorText("Could not find the streams of '" + path_ + "'", code));
  }
  input_ = std::move(input);
}

// Packets of streams nobody decodes are not even read.
void MediaSource::discardUnused() {
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    bool used = static_cast<int>(i) == decoders_[kVideo].streamIndex ||
                static_cast<int>(i) == decoders_[kAudio].streamIndex;
    input_->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
}

void MediaSource::openDecoder(Kind kind) {
  AVMediaType type = kind == kVideo ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  const AVCodec* codec = nullptr;
  int index = av_find_best_stream(input_.get(), type, -1, -1, &codec, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) {
    throw media::MediaError("The file '" + path_ + "' has no " + kindName(kind) + " stream");
  }
  if (index < 0 || !codec) {
    throw media::MediaError("The " + std::string(kindName(kind)) + " stream of '" + path_ +
                            "' has no decoder on this system");
  }
  Decoder& decoder = decoders_[kind];
  decoder.streamIndex = index;
  decoder.codec.reset(avcodec_alloc_context3(codec));
  if (!decoder.codec) throw media::MediaError("Out of memory for a decoder");
  media::checkFfmpeg(
      avcodec_parameters_to_context(decoder.codec.get(), input_->streams[index]->codecpar),
      "The " + std::string(kindName(kind)) + " stream of '" + path_ + "' is not decodable");
  decoder.codec->thread_count = std::min(av_cpu_count() + 1, kMostDecoderThreads);
  // FFmpeg's VP3 and Theora decoders are not deterministic over frame threads (about one
  // decoding in twenty differs from the next): one thread decodes them.
  if (codec->id == AV_CODEC_ID_VP3 || codec->id == AV_CODEC_ID_THEORA) {
    decoder.codec->thread_type = FF_THREAD_SLICE;
  }
  decoder.codec->pkt_timebase = input_->streams[index]->time_base;
  media::checkFfmpeg(
      avcodec_open2(decoder.codec.get(), codec, nullptr),
      "Could not open the " + std::string(kindName(kind)) + " decoder '" + codec->name + "'");
}

const AVStream* MediaSource::stream(Kind kind) const {
  int index = decoders_[kind].streamIndex;
  return index < 0 ? nullptr : input_->streams[index];
}

media::FramePtr MediaSource::nextFrame(Kind kind) {
  Decoder& decoder = decoders_[kind];
  if (decoder.streamIndex < 0) return nullptr;
  while (decoder.frames.empty() && decoder.error.empty()) {
    if (!readPacket()) break;
  }
  if (decoder.frames.empty() && !decoder.error.empty()) {
    std::string error = std::move(decoder.error);
    decoder.error.clear();
    throw media::MediaError(error);
  }
  if (decoder.frames.empty()) return nullptr;
  media::FramePtr frame = std::move(decoder.frames.front());
  decoder.frames.pop_front();
  return frame;
}

bool MediaSource::readPacket() {
  if (endOfFile_) return false;
  started_ = true;
  int code = av_read_frame(input_.get(), packet_.get());
  if (code == AVERROR_EOF) {
    endOfFile_ = true;
    for (Decoder& decoder : decoders_) {
      if (decoder.streamIndex < 0) continue;
      decode(decoder, nullptr);
      if (decoder.error.empty()) decoder.error = shortfall(decoder);
    }
    return true;
  }
  if (code < 0) {
    // A read error ends the file here: what was read so far is still played.
    endOfFile_ = true;
    std::string error = media::ffmpegErrorText("Could not read '" + path_ + "'", code);
    for (Decoder& decoder : decoders_) {
      if (decoder.streamIndex >= 0) {
        decode(decoder, nullptr);
        if (decoder.error.empty()) decoder.error = error;
      }
    }
    return true;
  }
  for (Decoder& decoder : decoders_) {
    if (decoder.streamIndex == packet_->stream_index) decode(decoder, packet_.get());
  }
  av_packet_unref(packet_.get());
  return true;
}

MediaSource::Kind MediaSource::kindOf(const Decoder& decoder) const {
  return &decoder == &decoders_[kVideo] ? kVideo : kAudio;
}

void MediaSource::decode(Decoder& decoder, const AVPacket* packet) {
  if (packet) ++decoder.packets;
  int code = avcodec_send_packet(decoder.codec.get(), packet);
  if (code == AVERROR(ENOMEM)) return outOfMemory(decoder, code);
  if (code < 0 && code != AVERROR_EOF) {
    return skip(decoder, media::ffmpegErrorText("packet " + std::to_string(decoder.packets), code));
  }
  for (;;) {
    media::FramePtr frame = media::allocateFrame();
    code = avcodec_receive_frame(decoder.codec.get(), frame.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
    if (code == AVERROR(ENOMEM)) return outOfMemory(decoder, code);
    if (code < 0) {
      // A threaded decoder reports a packet's failure with a later one.
      return skip(decoder,
                  media::ffmpegErrorText("near packet " + std::to_string(decoder.packets), code));
    }
    decoder.decoded += kindOf(decoder) == kVideo ? 1 : frame->nb_samples;
    decoder.frames.push_back(std::move(frame));
  }
}

// No damage of the file, and nothing to skip past: the stream cannot go on.
void MediaSource::outOfMemory(Decoder& decoder, int code) {
  decoder.error = media::ffmpegErrorText(
      "The " + std::string(kindName(kindOf(decoder))) + " of '" + path_ + "' cannot be decoded",
      code);
}

void MediaSource::skip(Decoder& decoder, const std::string& reason) {
  if (decoder.skipped++ == 0) decoder.firstSkip = reason;
}

std::string MediaSource::shortfall(const Decoder& decoder) const {
  const AVStream& stream = *input_->streams[decoder.streamIndex];
  const std::string start =
      "'" + path_ + "' ends early: its " + kindName(kindOf(decoder)) + " stops after ";
  const std::string end = " its header declares (the file is truncated or damaged)";
  if (decoder.decoded == 0 && decoder.skipped > 0) {
    return "No " + std::string(kindName(kindOf(decoder))) + " packet of '" + path_ +
           "' can be decoded: " + decoder.firstSkip;
  }
  if (kindOf(decoder) == kVideo) {
    if (stream.nb_frames <= 0 || decoder.packets >= stream.nb_frames) return "";
    return start + std::to_string(decoder.packets) + " of the " + std::to_string(stream.nb_frames) +
           " frames" + end;
  }
  // Lossless sound alone has no priming or padding that would make its decoded length differ
  // from the length its header states.
  const AVCodecDescriptor* codec = avcodec_descriptor_get(stream.codecpar->codec_id);
  const int rate = stream.codecpar->sample_rate;
  if (!codec || !(codec->props & AV_CODEC_PROP_LOSSLESS) || rate <= 0 ||
      stream.duration == AV_NOPTS_VALUE ||
      input_->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
    return "";
  }
  const int64_t declared = av_rescale_q(stream.duration, stream.time_base, AVRational{1, rate});
  if (decoder.decoded >= declared) return "";
  return start + std::to_string(decoder.decoded) + " of the " + std::to_string(declared) +
         " samples" + end;
}

std::string MediaSource::skippedPackets() const {
  std::string text;
  for (const Decoder& decoder : decoders_) {
    if (decoder.skipped == 0) continue;
    text += (text.empty() ? "" : "; ") + std::to_string(decoder.skipped) + " " +
            kindName(kindOf(decoder)) + (decoder.skipped == 1 ? " packet" : " packets") + " of '" +
            path_ + "' could not be decoded and " + (decoder.skipped == 1 ? "was" : "were") +
            " skipped (the first: " + decoder.firstSkip + ")";
  }
  return text;
}

void MediaSource::rewind() {
  if (!started_) return;  // nothing read yet
  // Files without a seek index (FLAC without a seek table, for one) are opened again instead.
  if (av_seek_frame(input_.get(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
    unsigned streams = input_->nb_streams;
    openInput();
    if (input_->nb_streams != streams) {
      throw media::MediaError("The file '" + path_ + "' has changed while it was played");
    }
    discardUnused();
  }
  for (Decoder& decoder : decoders_) {
    if (decoder.streamIndex < 0) continue;
    avcodec_flush_buffers(decoder.codec.get());
    decoder.frames.clear();
    decoder.error.clear();
    decoder.packets = 0;
    decoder.decoded = 0;
  }
  endOfFile_ = false;
  started_ = false;
}

}  // namespace avread
