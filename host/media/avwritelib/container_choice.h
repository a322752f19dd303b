// What each writer file type becomes in FFmpeg's terms: the muxer, the encoders used when no
// compressor is named, and any bytes the format wants before the muxer's own header. It also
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
#include "mmrecords.h"

namespace avwrite {

class ContainerChoice {
 public:
  // Throws MediaError for a code outside 1 to 8.
  static ContainerChoice forFileType(int fileType);

  int fileType() const { return fileType_; }
  const char* name() const { return displayName_; }
  const AVOutputFormat* muxer() const { return muxer_; }
  bool takesVideo() const { return defaultVideo_ != nullptr; }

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
  ContainerChoice(int fileType, const char* displayName, const char* muxer,
                  const char* defaultVideo, const char* defaultAudio);
  const AVCodec* checked(const AVCodec* encoder, AVMediaType kind, const std::string& name) const;

  int fileType_;
  const char* displayName_;
  const AVOutputFormat* muxer_;
  const char* defaultVideo_;  // null: no video in this type; "" : uncompressed
  const char* defaultAudio_;  // "" : PCM of the described type
};

// True for null, "" and "None (uncompressed)".
bool namesNoCompressor(const char* compressor);

}  // namespace avwrite
