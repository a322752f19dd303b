// What each writer file type becomes in FFmpeg's terms (its row of media/writer_file_types.h): the
// muxer, the encoders used when no compressor is named, and any bytes the format wants before
// the muxer's own header. It also
// decides whether a named compressor fits, so that a wrong name fails at create with a text
// that says why.
//
//   ContainerChoice avi = ContainerChoice::forFileType(MM_FILE_AVI);
//   const AVCodec* video = avi.videoEncoder("mjpeg");  // throws MediaError if avi cannot take it
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "media/ffmpeg_owners.h"
#include "media/writer_file_types.h"
#include "mmrecords.h"

namespace avwrite {

class ContainerChoice {
 public:
  // Throws MediaError for a code that names no file type.
  static ContainerChoice forFileType(int fileType);

  int fileType() const { return type_->code; }
  const char* name() const { return type_->name; }
  const AVOutputFormat* muxer() const { return muxer_; }
  bool takesVideo() const { return type_->takesVideo(); }
  // 4:2:0 pictures where the encoder can, as the type's players expect.
  bool prefersCompatibleYuv() const { return type_->compatibleYuv; }

  // The encoder for a compressor name (FFmpeg's encoder names; null, "" and "None (uncompressed)"
  // mean the type's own choice). Returns null for uncompressed video (the writer packs raw frames
  // itself). Throws MediaError when the name is no encoder of that kind or the muxer cannot take
  // it. The returned encoder is FFmpeg's static description.
  const AVCodec* videoEncoder(const char* compressor) const;
  // The same for audio; uncompressed audio is the PCM encoder of the file's sample type, given as
  // bits per sample and whether it is floating point.
  const AVCodec* audioEncoder(const char* compressor, int bitsPerSample, bool isFloat) const;

  // Bytes that go before the muxer's header: the JPEG 2000 signature box for Motion JPEG 2000.
  std::span<const uint8_t> prefix() const;
  // Muxer options ("brand" for Motion JPEG 2000, bottom-up bitmaps for AVI).
  media::DictionaryPtr muxerOptions() const;

 private:
  explicit ContainerChoice(const media::WriterFileType& type);
  const AVCodec* checked(const AVCodec* encoder, AVMediaType kind, const std::string& name) const;

  const media::WriterFileType* type_;  // a row of the static table
  const AVOutputFormat* muxer_;
};

// True for null, "" and "None (uncompressed)".
bool namesNoCompressor(const char* compressor);

}  // namespace avwrite
