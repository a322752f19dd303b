// The video stream of a writer: each step's buffers go into the file, either packed as
// uncompressed bitmaps (AVI without a compressor) or converted and encoded. Frame n is stamped n
// in the time base 1 / frame rate.
//
//   std::unique_ptr<IVideoTrack> track = makeVideoTrack(muxer, format, encoder, quality);
//   track->write({buffer0, buffer1, buffer2});
//   track->finish();
#pragma once

#include <array>
#include <memory>

#include "media/ffmpeg_owners.h"
#include "muxer.h"
#include "video_converter.h"

namespace avwrite {

class IVideoTrack {
 public:
  virtual ~IVideoTrack() = default;
  // One step's buffers, borrowed for the call (see VideoConverter::convert).
  virtual void write(const std::array<const void*, 3>& buffers) = 0;
  // Drains the encoder; the track takes no more pictures afterwards.
  virtual void finish() = 0;
};

struct VideoQuality {
  int quality;               // 0 to 100, for H.264
  int compressionFactor;     // 1 (lossless) and up, for JPEG 2000
  bool preferCompatibleYuv;  // 4:2:0 where the encoder can (MPEG-4 players expect it)
};

// A null encoder gives the uncompressed track: BGR24 bitmaps bottom-up with rows padded to four
// bytes, or YUY2 for YCbCr 4:2:2. Throws MediaError when the encoder cannot be opened.
std::unique_ptr<IVideoTrack> makeVideoTrack(Muxer& muxer, const VideoFormat& format,
                                            const AVCodec* encoder, const VideoQuality& quality);

}  // namespace avwrite
