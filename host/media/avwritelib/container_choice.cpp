#include "container_choice.h"

#include <cstring>

namespace avwrite {
namespace {

// ISO/IEC 15444-3: a Motion JPEG 2000 file opens with the 12-byte JPEG 2000 signature box.
constexpr uint8_t kJpeg2000Signature[] = {0x00, 0x00, 0x00, 0x0C, 'j',  'P',
                                          ' ',  ' ',  0x0D, 0x0A, 0x87, 0x0A};

const char* pcmEncoderName(int bitsPerSample, bool isFloat) {
  if (isFloat) return bitsPerSample == 64 ? "pcm_f64le" : "pcm_f32le";
  switch (bitsPerSample) {
    case 8:
      return "pcm_u8";
    case 24:
      return "pcm_s24le";
    case 32:
      return "pcm_s32le";
    default:
      return "pcm_s16le";
  }
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool namesNoCompressor(const char* compressor) {
  return compressor == nullptr || compressor[0] == 0 ||
         std::strcmp(compressor, "None (uncompressed)") == 0;
}

ContainerChoice::ContainerChoice(const media::WriterFileType& type)
    : type_(&type), muxer_(av_guess_format(type.muxer, nullptr, nullptr)) {
  if (!muxer_) throw media::MediaError(std::string("This FFmpeg has no ") + type.muxer + " muxer");
}

ContainerChoice ContainerChoice::forFileType(int fileType) {
  const media::WriterFileType* type = media::writerFileType(fileType);
  if (type == nullptr) {
    throw media::MediaError("The file type code " + std::to_string(fileType) + " is not one of " +
                            media::writerFileTypeCodeRange());
  }
  return ContainerChoice(*type);
}

const AVCodec* ContainerChoice::checked(const AVCodec* encoder, AVMediaType kind,
                                        const std::string& name) const {
  const char* kindName = kind == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  if (!encoder) {
    throw media::MediaError("The " + std::string(kindName) + " compressor " + quoted(name) +
                            " is not an encoder of this system");
  }
  if (encoder->type != kind) {
    throw media::MediaError("The " + std::string(kindName) + " compressor " + quoted(name) +
                            " is no " + kindName + " encoder");
  }
  if (avformat_query_codec(muxer_, encoder->id, FF_COMPLIANCE_NORMAL) != 1) {
    throw media::MediaError(std::string("A ") + type_->name + " file cannot hold " + kindName +
                            " from the compressor " + quoted(name));
  }
  return encoder;
}

const AVCodec* ContainerChoice::videoEncoder(const char* compressor) const {
  if (!takesVideo())
    throw media::MediaError(std::string("A ") + type_->name + " file holds no video");
  std::string name = namesNoCompressor(compressor) ? type_->defaultVideo : compressor;
  if (name.empty()) return nullptr;
  return checked(avcodec_find_encoder_by_name(name.c_str()), AVMEDIA_TYPE_VIDEO, name);
}

const AVCodec* ContainerChoice::audioEncoder(const char* compressor, int bitsPerSample,
                                             bool isFloat) const {
  std::string name = namesNoCompressor(compressor) ? type_->defaultAudio : compressor;
  if (name.empty()) name = pcmEncoderName(bitsPerSample, isFloat);
  const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
  if (!encoder && name == "libvorbis") {
    name = "vorbis";
    encoder = avcodec_find_encoder_by_name(name.c_str());
  }
  return checked(encoder, AVMEDIA_TYPE_AUDIO, name);
}

std::span<const uint8_t> ContainerChoice::prefix() const {
  if (type_->jpeg2000Box) return kJpeg2000Signature;
  return {};
}

media::DictionaryPtr ContainerChoice::muxerOptions() const {
  AVDictionary* options = nullptr;
  if (type_->jpeg2000Box) av_dict_set(&options, "brand", "mjp2", 0);
  if (type_->flippedRows) av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  return media::DictionaryPtr(options);
}

}  // namespace avwrite
