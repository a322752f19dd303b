// quarix.media.Reader: plays a media file frame by frame through the reader run-time library,
// driven as the reader block drives it (the block's dialog, decoding and port plan), with each
// step's outputs written straight into fresh numpy arrays.
//
//   MediaReader reader("clip.mp4", options);
//   while (auto frame = reader.next()) use(frame->video, frame->audio);
//   reader.close();  // also at destruction
//
// Layouts: "host" gives the block's outputs (H x W x 3 RGB column-major, Fortran-ordered);
// "rows" gives row-major arrays, H x W x 3 RGB with the pixels side by side (the library writes
// them so, no transposing), H x W planes for intensity and YCbCr. Not for use from two threads at
// once; the interpreter lock is released while a frame is decoded.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "avsourceblock/reader_dialog.h"
#include "hostlib.h"
#include "mmrecords.h"

namespace quarix::python {

struct ReaderOptions {
  std::string colour = "RGB";       // "Intensity", "YCbCr 4:2:2"
  std::string videoType = "uint8";  // the block's data type texts
  std::string audioType = "int16";
  bool video = true;
  bool audio = true;
  int samplesPerAudioFrame = 1024;  // rows of each audio frame
  bool rowMajor = false;
};

struct ReaderFrame {
  pybind11::object video;  // one array, a tuple of three planes, or None
  pybind11::object audio;  // samples x channels, or None
};

class MediaReader {
 public:
  // Throws HostError: mediainfo's for a file it cannot read, the block's for a choice it refuses,
  // the library's when it cannot open the file.
  MediaReader(const std::string& file, const ReaderOptions& options);
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // The next step's outputs, or nothing after the step that held the file's last data.
  std::optional<ReaderFrame> next();
  void close();

  double sampleTime() const { return sampleTime_; }
  const pybind11::object& info() const { return info_; }

 private:
  struct Output {
    std::vector<pybind11::ssize_t> shape;
    pybind11::dtype dtype;
    bool rowMajor;
  };
  pybind11::array fresh(const Output& output) const;

  HostLib library_{};
  AudioInfo audioInfo_{};
  VideoInfo videoInfo_{};
  std::vector<Output> videoOutputs_;  // 0, 1 or 3
  std::optional<Output> audioOutput_;
  double sampleTime_ = 0;
  pybind11::object info_;
  bool ended_ = false;
  bool open_ = false;
};

}  // namespace quarix::python
