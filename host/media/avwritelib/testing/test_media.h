// Inputs for the writer's tests: pictures and sound in every input data type whose expected file
// content is known exactly, and a scratch folder per test.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mmrecords.h"

namespace avwrite::testing {

// A fresh, empty folder under the system's temporary folder, removed with its files afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// The picture every test expects back: line y, sample x, component k as one byte; `smooth` gives
// gradients that lossy encoders keep well.
uint8_t pictureByte(int x, int y, int k, int frame, bool smooth);
// RGB24 line by line of that picture (components 0..planes-1; intensity repeats component 0).
std::vector<uint8_t> expectedRgb(int width, int height, int planes, int frame, bool smooth);

// The same picture as an input buffer of `dataType` in which every element stands exactly for
// its byte: planes of width x height, column-major with rows as picture lines.
std::vector<uint8_t> pictureBuffer(int width, int height, int planes, int dataType, int frame,
                                   bool smooth);

// Runs body in a forked child process (for limits that hold for a whole process, such as a
// file-size limit) and returns the text it returned, with " (the child ended abnormally)" added
// when it did not exit normally.
std::string inChild(const std::function<std::string()>& body);

}  // namespace avwrite::testing
