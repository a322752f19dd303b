#include "graphprobe_gateway.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "filtergraph/codec_chooser.h"
#include "frame/frame.h"
#include "graph_file_info.h"
#include "media/file_name.h"
#include "media/local_file.h"
#include "quarix/com.h"

namespace graphprobe {
namespace {

constexpr std::size_t kKeywordLength = 20;
constexpr std::string_view kAudioKeyword = "QX_AUDIO_COMPRESSORS";
constexpr std::string_view kVideoKeyword = "QX_VIDEO_COMPRESSORS";

// The input as a host string, or null when there is no character input; freed with the owner.
class InputName {
 public:
  InputName(int nrhs, const vqArray* prhs[])
      : text_(nrhs >= 1 && prhs[0] != nullptr ? vqArrayToString(prhs[0]) : nullptr) {}
  InputName(const InputName&) = delete;
  InputName& operator=(const InputName&) = delete;
  ~InputName() { vqFree(text_); }
  const char* get() const { return text_; }
  bool startsWith(std::string_view keyword) const {
    return text_ != nullptr && std::string_view(text_).substr(0, kKeywordLength) == keyword;
  }

 private:
  char* text_;
};

// The calling thread's single-threaded apartment for the length of the call.
class Apartment {
 public:
  Apartment() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment() {
    if (joined_) CoUninitialize();
  }

 private:
  bool joined_;
};

// The chooser's reference for the call.
class ChooserReference {
 public:
  ChooserReference() : chooser_(DSPMMCodecChooser::GetInstance()) {}
  ChooserReference(const ChooserReference&) = delete;
  ChooserReference& operator=(const ChooserReference&) = delete;
  ~ChooserReference() { chooser_->Release(); }
  const DSPMMCodecChooser* operator->() const { return chooser_; }

 private:
  DSPMMCodecChooser* chooser_;
};

template <class Value>
Value* created(Value* value) {
  if (value == nullptr) throw std::bad_alloc();
  return value;
}

vqArray* compressorList(bool audio) {
  const ChooserReference chooser;
  const int count = audio ? chooser->GetNumAudioCompressors() : chooser->GetNumVideoCompressors();
  vqArray* list = created(vqCreateCellArray(1, &count));
  for (int i = 0; i < count; ++i) {
    const char* name =
        audio ? chooser->GetAudioCompressorName(i) : chooser->GetVideoCompressorName(i);
    vqSetCell(list, i, created(vqCreateString(name)));
  }
  return list;
}

// A failure of the file step, reported once the name is freed and the apartment left.
struct FileStepFailure {
  std::string text;
};

GraphFileInfo probeFile(const char* name, const SinkFactory& makeSink) {
  if (name == nullptr) throw FileStepFailure{"Invalid filename"};
  MMAudioQueue audioQueue;  // declared before the sink, so they outlive it
  MMVideoQueue videoQueue;
  const std::unique_ptr<IQuarixDataSink> sink = makeSink(audioQueue, videoQueue);
  sink->setMode(sinkModeForName(name));
  // A file the sink cannot open and that is no readable file is not of an unsupported format.
  if (const std::string fault = sink->open(name) ? "" : media::localFileFault(name);
      !fault.empty()) {
    throw FileStepFailure{"the file '" + std::string(name) +
                          "' does not exist or cannot be read (" + fault + ")"};
  }
  const GraphFileInfo info = readGraphFileInfo(*sink);
  if (!info.hasAudio && !info.hasVideo) throw FileStepFailure{"Unsupported file format"};
  return info;
}

void storeOutputs(const GraphFileInfo& info, int nlhs, vqArray* plhs[]) {
  vqArray* (*const outputs[])(const GraphFileInfo&) = {
      [](const GraphFileInfo& i) { return vqCreateLogicalScalar(i.hasAudio); },
      [](const GraphFileInfo& i) { return vqCreateLogicalScalar(i.hasVideo); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.sampleRate); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.bitsPerSample); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.numChannels); },
      [](const GraphFileInfo& i) { return vqCreateLogicalScalar(i.isFloat != 0); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.frameRate); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.width); },
      [](const GraphFileInfo& i) { return vqCreateDoubleScalar(i.height); },
      [](const GraphFileInfo& i) { return vqCreateString(i.fourcc); },
  };
  const int count = std::min<int>(std::max(nlhs, 1), std::size(outputs));
  for (int i = 0; i < count; ++i) plhs[i] = created(outputs[i](info));
}

}  // namespace

void runGraphProbe(int nlhs, vqArray* plhs[], int nrhs, const vqArray* prhs[],
                   const SinkFactory& makeSink) {
  std::optional<FileStepFailure> failure;
  {
    const InputName name(nrhs, prhs);
    const Apartment apartment;
    if (name.startsWith(kAudioKeyword) || name.startsWith(kVideoKeyword)) {
      plhs[0] = compressorList(name.startsWith(kAudioKeyword));
      return;
    }
    try {
      if (nrhs >= 1 && media::holdsNulCharacter(prhs[0])) {
        throw FileStepFailure{"the file name holds a NUL character"};
      }
      storeOutputs(probeFile(name.get(), makeSink), nlhs, plhs);
    } catch (const FileStepFailure& caught) {
      failure = caught;
    }
  }
  if (failure) frame::raiseUserError(dspshared::graphprobe::unhandledCase(failure->text));
}

}  // namespace graphprobe
