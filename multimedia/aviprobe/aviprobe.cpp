// aviprobe(name): what the AVI file called name holds, in eleven outputs: has audio, has video,
// audio sample rate, bits per sample and channels, video frame rate, width and height (each -1
// without its stream), audio compressed, video compressed (false without the stream), and the
// video's four-character code ("RGB " when uncompressed, four blanks without video). The host's
// AVI reader (avi::File) reads the file's headers.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "avi/file.h"
#include "frame/frame.h"
#include "media/file_name.h"

namespace {

using dspshared::aviprobe::openError;

struct HostMemoryRelease {
  void operator()(char* text) const { vqFree(text); }
};
using HostText = std::unique_ptr<char, HostMemoryRelease>;

// The file name, input 1: a character array without NUL characters (a NUL would silently name
// another file). vqArrayToString's text is the host's until released.
HostText readFileName(int nrhs, const vqArray* prhs[]) {
  if (nrhs < 1) matrix::detail::error_minrhs();
  if (!vqIsChar(prhs[0])) {
    frame::raiseUserError(openError(std::string("the file name must be a character array")));
  }
  if (media::holdsNulCharacter(prhs[0])) {
    frame::raiseUserError(openError(std::string("the file name holds a NUL character")));
  }
  HostText name(vqArrayToString(prhs[0]));
  if (!name) throw std::bad_alloc();
  return name;
}

// The reader with the file's information, or openError with the reader's text. On failure the
// name is released, the file closed and the reader destroyed before the error is raised.
std::unique_ptr<avi::File> openForInformation(HostText name) {
  std::string reason;
  {
    auto file = std::make_unique<avi::File>();
    const bool opened = file->openToGetInformation(name.get()) != 0;
    if (opened && file->getErrorCode() == 0) return file;
    name.reset();
    if (opened) file->close();
    reason = file->getErrorMsg();
  }
  frame::raiseUserError(openError(reason));
}

// The output slots the host offers, filled in order; values beyond them are not kept.
class OutputSlots {
 public:
  OutputSlots(int nlhs, vqArray* plhs[]) : slots_(plhs), count_(std::max(nlhs, 1)) {}
  void add(vqArray* value) {
    if (value == nullptr) throw std::bad_alloc();
    if (next_ < count_) {
      slots_[next_++] = value;
    } else {
      vqDestroyArray(value);
    }
  }
  void add(bool value) { add(vqCreateLogicalScalar(value)); }
  void add(double value) { add(vqCreateDoubleScalar(value)); }
  // A four-character code as a row of four characters, one per byte, so that NUL and non-ASCII
  // bytes of a file's code neither shorten the row nor fail a text conversion.
  void add(const std::string& code) {
    vqChar chars[4] = {};
    for (std::size_t k = 0; k < 4 && k < code.size(); ++k) {
      chars[k] = static_cast<unsigned char>(code[k]);
    }
    add(vqCreateStringFromUtf16(chars, 4));
  }

 private:
  vqArray** slots_;
  int count_;
  int next_ = 0;
};

void addInformation(const avi::File& file, OutputSlots& outputs) {
  const bool audio = file.hasAudio() != 0;
  const bool video = file.hasVideo() != 0;
  outputs.add(audio);
  outputs.add(video);
  outputs.add(audio ? double(file.getAudioSampleRate()) : -1.0);
  outputs.add(audio ? double(file.getAudioBitsPerSample()) : -1.0);
  outputs.add(audio ? double(file.getAudioNumberOfChannels()) : -1.0);
  // A scale of 0 gives infinity, or NaN with a rate of 0 too: the file's own values.
  outputs.add(video ? double(file.getVideoStreamRate()) / double(file.getVideoStreamScale())
                    : -1.0);
  outputs.add(video ? double(file.getVideoWidth()) : -1.0);
  outputs.add(video ? double(file.getVideoHeight()) : -1.0);
  const bool audioCompressed = audio && file.isAudioCompressed() != 0;
  const bool videoCompressed = video && file.isVideoCompressed() != 0;
  outputs.add(audioCompressed);
  outputs.add(videoCompressed);
  outputs.add(!video            ? std::string("    ")
              : videoCompressed ? file.getVideoFourCC()
                                : std::string("RGB "));
}

}  // namespace

QX_MODULE_ENTRY void vokFunction(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[]) {
  const std::unique_ptr<avi::File> file = openForInformation(readFileName(nrhs, prhs));
  OutputSlots outputs(nlhs, plhs);
  addInformation(*file, outputs);
  file->close();
}
