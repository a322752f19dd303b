#include "media_reader.h"

#include <pybind11/numpy.h>

#include <array>

#include "file_information.h"
#include "host_session.h"
#include "output_ports.h"
#include "quarix/host_error.h"
#include "resource_core/messages.h"
#include "values.h"

namespace quarix::python {
namespace {

namespace py = pybind11;

// numpy's dtype of each simulator data type id, 0 (double) to 8 (boolean).
py::dtype dtypeOfDataType(int dataType) {
  static const char* const kCodes[] = {"f8", "f4", "i1", "u1", "i2", "u2", "i4", "u4", "?"};
  return py::dtype(kCodes[dataType]);
}

HostError errorOf(const resource_core::BaseMsgID& message) {
  return HostError(message.identifier(), fl::i18n::to_string(message.text()));
}

std::string errorText(HostLib& library) {
  library.errorMessage[HOSTLIB_ERROR_SIZE - 1] = '\0';
  return library.errorMessage;
}

const char* streamsText(const ReaderOptions& options) {
  if (options.video && options.audio) return "Video and audio";
  return options.video ? "Video only" : "Audio only";
}

}  // namespace

MediaReader::MediaReader(const std::string& file, const ReaderOptions& options) {
  avsource::ReaderDialog dialog;
  HostSession::instance().run([&](Host& host) { dialog = avsource::readerDialogFor(host, file); });
  info_ = toPython(dialog.fileInformation.clone());
  // One RGB signal comes row-major with its pixels side by side; planes come row-major as the
  // block's columns-are-lines layout holds them.
  const bool packedPixels = options.rowMajor && options.colour == "RGB";
  dialog.videoDataType = options.videoType;
  dialog.audioDataType = options.audioType;
  dialog.outputStreams = streamsText(options);
  dialog.audioOff = !options.audio;
  dialog.colourFormat = options.colour;
  dialog.imageSignal = options.colour == "RGB" ? 1 : 2;
  dialog.samplesPerAudioFrame = options.samplesPerAudioFrame;
  dialog.orientation = options.rowMajor && !packedPixels ? 2 : 1;
  const std::vector<Value> parameters = dialog.parameters();
  const avsource::ReaderChoices choices =
      avsource::readChoices([&](int i) { return parameters[i].get(); }, 0, 0);
  if (avsource::decodeFileInformation(parameters[avsource::kFileInformation].get(), choices,
                                      audioInfo_, videoInfo_)) {
    throw errorOf(dspshared::system::fileInfoStructInvalid());
  }
  if ((videoInfo_.hasVideo && choices.videoDataType < 0) ||
      (audioInfo_.hasAudio && choices.audioDataType < 0)) {
    throw errorOf(dspshared::system::outputDataTypeUnknown());
  }
  const avsource::OutputPlan plan = avsource::planOutputs(
      audioInfo_, videoInfo_, choices, choices.videoDataType, choices.audioDataType);
  sampleTime_ = avsource::readerSampleTime(audioInfo_, videoInfo_, choices);
  auto outputOf = [](const avsource::OutputPort& port, bool rowMajor) {
    std::vector<py::ssize_t> shape(port.dims.begin(), port.dims.end());
    if (rowMajor && shape.size() == 2) std::swap(shape[0], shape[1]);  // W x H columns: H x W rows
    return Output{shape, dtypeOfDataType(port.dataType), rowMajor};
  };
  for (int port = 0; port < plan.numbers.videoPorts; ++port) {
    videoOutputs_.push_back(outputOf(plan.ports[port], options.rowMajor));
  }
  if (plan.numbers.audio) audioOutput_ = outputOf(plan.ports[plan.numbers.audioPort()], false);
  if (packedPixels) videoInfo_.orientation = MM_ORIENTATION_PACKED_PIXELS;

  CreateHostLibrary(AVREADLIB_NAME, &library_);
  if (IsErrorSet(GetErrorBuffer(&library_))) {
    throw errorOf(dspshared::system::libCreateAvReadLib(errorText(library_)));
  }
  open_ = true;
  LibCreate_AvReadLib(&library_, nullptr, file.c_str(), "", "", &audioInfo_, &videoInfo_, 0, 0,
                      static_cast<uint8_t>(choices.colour), 0, 0);
  if (!IsErrorSet(GetErrorBuffer(&library_))) LibStart(&library_);
  if (IsErrorSet(GetErrorBuffer(&library_))) {
    const HostError error = errorOf(dspshared::system::libCreateAvReadLib(errorText(library_)));
    close();
    throw error;
  }
}

MediaReader::~MediaReader() { close(); }

void MediaReader::close() {
  if (!open_) return;
  open_ = false;
  LibTerminate(&library_);
  LibDestroy(&library_, 0);
  DestroyHostLibrary(&library_);
}

py::array MediaReader::fresh(const Output& output) const {
  if (output.rowMajor) return py::array(output.dtype, output.shape);
  std::vector<py::ssize_t> strides(output.shape.size());
  py::ssize_t stride = output.dtype.itemsize();
  for (size_t i = 0; i < strides.size(); ++i) {
    strides[i] = stride;
    stride *= output.shape[i];
  }
  return py::array(output.dtype, output.shape, strides);
}

std::optional<ReaderFrame> MediaReader::next() {
  if (ended_ || !open_) return std::nullopt;
  std::vector<py::array> planes;
  std::array<void*, 3> video{};
  for (const Output& output : videoOutputs_) {
    planes.push_back(fresh(output));
    video[planes.size() - 1] = planes.back().mutable_data();
  }
  std::optional<py::array> audio;
  if (audioOutput_) audio = fresh(*audioOutput_);
  std::uint8_t endOfFile = 0;
  {
    py::gil_scoped_release release;
    LibOutputs_AvReadLib(&library_, &endOfFile, audio ? audio->mutable_data() : nullptr, video[0],
                         video[1], video[2]);
  }
  if (IsErrorSet(GetErrorBuffer(&library_))) {
    const std::string text = errorText(library_);
    library_.errorMessage[0] = '\0';
    throw errorOf(dspshared::system::libOutAvReadLib(text));
  }
  ended_ = endOfFile != 0;
  ReaderFrame frame{py::none(), audio ? py::object(*audio) : py::none()};
  if (planes.size() == 1) frame.video = planes[0];
  if (planes.size() == 3) frame.video = py::make_tuple(planes[0], planes[1], planes[2]);
  return frame;
}

}  // namespace quarix::python
