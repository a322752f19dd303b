#include "test_media.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

namespace avwrite::testing {
namespace {

template <typename T>
void put(std::vector<uint8_t>& buffer, size_t index, T value) {
  std::memcpy(buffer.data() + index * sizeof(T), &value, sizeof(T));
}

// An element of dataType that the writer must map back to exactly this byte.
void putByte(std::vector<uint8_t>& buffer, size_t index, int dataType, uint8_t b) {
  switch (dataType) {
    case MM_DTYPE_DOUBLE:
      return put(buffer, index, b / 255.0);
    case MM_DTYPE_SINGLE:
      return put(buffer, index, static_cast<float>(b / 255.0));
    case MM_DTYPE_INT8:
      return put(buffer, index, static_cast<int8_t>(b - 128));
    case MM_DTYPE_UINT8:
      return put(buffer, index, b);
    case MM_DTYPE_INT16:
      return put(buffer, index, static_cast<int16_t>(b * 257 - 32768));
    case MM_DTYPE_UINT16:
      return put(buffer, index, static_cast<uint16_t>(b * 257));
    case MM_DTYPE_INT32:
      return put(buffer, index, static_cast<int32_t>(b * 16843009LL - 2147483648LL));
    case MM_DTYPE_UINT32:
      return put(buffer, index, static_cast<uint32_t>(b * 16843009LL));
    case MM_DTYPE_BOOLEAN:
      return put(buffer, index, static_cast<uint8_t>(b >= 128));
  }
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("avwrite-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

uint8_t pictureByte(int x, int y, int k, int frame, bool smooth) {
  if (smooth) return static_cast<uint8_t>(40 + ((x + y) / 2) % 120 + k * 30 + frame % 8);
  return static_cast<uint8_t>((x * 37 + y * 11 + k * 85 + frame * 13) & 255);
}

std::vector<uint8_t> expectedRgb(int width, int height, int planes, int frame, bool smooth) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) {
        rgb[(static_cast<size_t>(y) * width + x) * 3 + k] =
            pictureByte(x, y, planes == 1 ? 0 : k, frame, smooth);
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> pictureBuffer(int width, int height, int planes, int dataType, int frame,
                                   bool smooth) {
  size_t plane = static_cast<size_t>(width) * height;
  std::vector<uint8_t> buffer(plane * planes * mmDataTypeByteSize(dataType));
  for (int k = 0; k < planes; ++k) {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        putByte(buffer, k * plane + static_cast<size_t>(x) * height + y, dataType,
                pictureByte(x, y, k, frame, smooth));
      }
    }
  }
  return buffer;
}

std::string inChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe to the child)";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::string text = body();
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) text += " (the child ended abnormally)";
  return text;
}

}  // namespace avwrite::testing
