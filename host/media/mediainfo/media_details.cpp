#include "quarix/media_details.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <cstdio>
#include <memory>

#include "media/ffmpeg_owners.h"
#include "media/local_input.h"
#include "quarix/mediainfo_errors.h"

namespace quarix::media {
namespace {

std::string kindOf(AVMediaType type) {
  const char* name = av_get_media_type_string(type);
  return name != nullptr ? name : "data";
}

// The rate the stream states: its average rate, else its base rate.
std::optional<Rate> frameRateOf(const AVStream& stream) {
  for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate}) {
    if (rate.num > 0 && rate.den > 0) {
      AVRational reduced{};
      av_reduce(&reduced.num, &reduced.den, rate.num, rate.den, INT32_MAX);
      return Rate{reduced.num, reduced.den};
    }
  }
  return std::nullopt;
}

std::optional<double> rotationOf(const AVStream& stream) {
  size_t size = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) return std::nullopt;
  const double degrees = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
  if (std::isnan(degrees)) return std::nullopt;
  return degrees == 0 ? 0.0 : degrees;  // no "-0"
}

StreamDetails detailsOf(const AVStream& stream) {
  const AVCodecParameters& parameters = *stream.codecpar;
  StreamDetails details;
  details.kind = kindOf(parameters.codec_type);
  const AVCodecDescriptor* codec = avcodec_descriptor_get(parameters.codec_id);
  details.codec = codec != nullptr ? codec->name : "unknown";
  if (stream.nb_frames > 0) details.frameCount = stream.nb_frames;
  if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
    details.width = parameters.width;
    details.height = parameters.height;
    details.frameRate = frameRateOf(stream);
    details.rotation = rotationOf(stream);
  } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
    details.sampleRate = parameters.sample_rate;
    details.channels = parameters.ch_layout.nb_channels;
  }
  return details;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string streamLine(std::size_t index, const StreamDetails& stream) {
  std::string line = "stream " + std::to_string(index) + ": " + stream.kind + ", " + stream.codec;
  if (stream.kind == "video") {
    line += ", " + std::to_string(stream.width) + " x " + std::to_string(stream.height);
    if (stream.frameRate) line += ", " + rateText(*stream.frameRate) + " frames/s";
  } else if (stream.kind == "audio") {
    line += ", " + std::to_string(stream.sampleRate) + " Hz, " + std::to_string(stream.channels) +
            (stream.channels == 1 ? " channel" : " channels");
  }
  if (stream.frameCount) line += ", " + std::to_string(*stream.frameCount) + " frames";
  if (stream.rotation && *stream.rotation != 0) {
    line += ", rotation " + formatted("%g", *stream.rotation) +
            " degrees (not applied: frames are read as stored)";
  }
  return line;
}

}  // namespace

MediaDetails describeMedia(const std::string& fileName) {
  std::string why;
  ::media::InputContextPtr input(::media::openLocalInput(fileName.c_str(), nullptr, why));
  if (!input) throw host_errors::mediainfo::cannotRead(fileName, why);
  if (const int failed = avformat_find_stream_info(input.get(), nullptr); failed < 0) {
    throw host_errors::mediainfo::cannotRead(fileName, ::media::ffmpegCodeText(failed));
  }
  MediaDetails details;
  details.container = input->iformat->name;
  details.containerName = input->iformat->long_name != nullptr ? input->iformat->long_name : "";
  if (input->duration != AV_NOPTS_VALUE && input->duration >= 0) {
    details.durationSeconds = static_cast<double>(input->duration) / AV_TIME_BASE;
  }
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    details.streams.push_back(detailsOf(*input->streams[i]));
  }
  return details;
}

std::vector<std::string> detailLines(const MediaDetails& details) {
  std::string container = "container: " + details.container;
  if (!details.containerName.empty()) container += " (" + details.containerName + ")";
  if (details.durationSeconds)
    container += ", " + formatted("%.3f", *details.durationSeconds) + " s";
  std::vector<std::string> lines{container};
  for (std::size_t i = 0; i < details.streams.size(); ++i) {
    lines.push_back(streamLine(i, details.streams[i]));
  }
  return lines;
}

std::string rateText(const Rate& rate) {
  if (rate.denominator == 1) return std::to_string(rate.numerator);
  return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) + " (" +
         formatted("%.2f", static_cast<double>(rate.numerator) / rate.denominator) + ")";
}

}  // namespace quarix::media

extern "C" QX_API std::vector<std::string> quarixMediaDetailLines(const std::string& fileName) {
  return quarix::media::detailLines(quarix::media::describeMedia(fileName));
}

extern "C" QX_API double quarixMediaDurationSeconds(const std::string& fileName) {
  try {
    return quarix::media::describeMedia(fileName).durationSeconds.value_or(std::nan(""));
  } catch (...) {
    return std::nan("");
  }
}
