// The video stream of a writer: each step's buffers go into the file, either packed as
// uncompressed bitmaps (AVI without a compressor) or converted and encoded. The packing and
// converting are done in write, on the caller's thread; the encoding and muxing are jobs for the
// writer's EncodeWorker, whose errors come back from its later calls. Frame n is stamped n in the
// time base 1 / frame rate.
//
//   std::unique_ptr<IVideoTrack> track = makeVideoTrack(muxer, worker, format, encoder, quality);
//   track->write({buffer0, buffer1, buffer2});
//   track->finish();
//   worker.drain();
#pragma once

#include <array>
#include <memory>

#include "encode_worker.h"
#include "media/ffmpeg_owners.h"
#include "muxer.h"
#include "video_converter.h"

namespace avwrite {

class IVideoTrack {
 public:
  virtual ~IVideoTrack() = default;
  // One step's buffers, borrowed for the call (see VideoConverter::convert).
  virtual void write(const std::array<const void*, 3>& buffers) = 0;
  // Queues the draining of the encoder; the track takes no more pictures afterwards.
  virtual void finish() = 0;
};

struct VideoQuality {
  int quality;               // 0 to 100, for H.264
  int compressionFactor;     // 1 (lossless) and up, for JPEG 2000
  bool preferCompatibleYuv;  // 4:2:0 where the encoder can (MPEG-4 players expect it)
};

// A null encoder gives the uncompressed track: BGR24 bitmaps bottom-up with rows padded to four
// bytes, or YUY2 for YCbCr 4:2:2. Throws MediaError when the encoder cannot be opened.
// The muxer and worker must outlive the track, and the worker must run nothing of the track's
// once it is gone (destroy or drain the worker first).
std::unique_ptr<IVideoTrack> makeVideoTrack(Muxer& muxer, EncodeWorker& worker,
                                            const VideoFormat& format, const AVCodec* encoder,
                                            const VideoQuality& quality);

}  // namespace avwrite
