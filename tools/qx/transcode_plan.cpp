#include "transcode_plan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "avsourceblock/reader_parameters.h"
#include "media/writer_file_types.h"
#include "qx_errors.h"
#include "registry.h"
#include "replacing_file.h"

namespace qx {
namespace {

// Sound is played and written in whole frames, the last one filled with silence: a frame goes
// with each picture of a file's video (written or not), else it is a hundredth of a second.
constexpr double kFramesPerSecondWithoutVideo = 100;

double field(const quarix::Value& info, const char* name) {
  return vqGetScalar(vqGetField(info.get(), std::size_t{0}, name));
}
bool flag(const quarix::Value& info, const char* name) {
  return vqIsLogicalScalarTrue(vqGetField(info.get(), std::size_t{0}, name));
}

std::string fileTypeOf(const TranscodeRequest& request) {
  if (request.fileType.empty()) {
    const std::string type = avsink::fileTypeForName(request.output);
    if (type.empty()) throw host_errors::transcode::unknownTypeOfName(request.output);
    return type;
  }
  const std::string type = avsink::fileTypeForTyped(request.fileType);
  if (type.empty()) throw host_errors::transcode::unknownType(request.fileType);
  return type;
}

// The reader's audio output type that holds the file's samples without loss: the type the reader
// block itself declares for "Inherit from file", except that 64-bit integers, which it gives as
// int32, travel as doubles, exact to 53 significant bits (the 16 or 24 bits of their usual source).
// The reader is asked with its audio data type at "Inherit from file".
std::string readerAudioType(avsource::ReaderDialog& reader) {
  const quarix::Value& info = reader.fileInformation;
  if (!flag(info, "audioIsFloat") && field(info, "audioNumBits") > 32) return "double";
  reader.audioDataType = avsource::kInheritFromFile;
  const std::optional<avsource::ReaderShape> shape = avsource::readerShape(reader);
  // Where the block refuses the file information, the run's start says why.
  if (!shape || !shape->ports.audio) return reader.audioDataType;
  return std::string(avsource::dataTypeText(shape->outputs[shape->ports.audioPort()].dataType));
}

// The bits of the reader's integer output types, and of 64-bit integers carried as doubles.
int integerBits(const std::string& readerType) {
  if (readerType == "uint8") return 8;
  if (readerType == "int16") return 16;
  return readerType == "int32" ? 32 : 64;
}

// The widest integer samples a file type holds as they are, or 0 where a codec reshapes them.
int widestSamples(const std::string& fileType) {
  return media::writerFileTypeNamed(fileType)->exactSampleBits;
}

// A type of 8, 16 and 24-bit samples only (FLAC) takes wider ones as 24 bits.
std::string writerAudioType(const std::string& fileType, const std::string& readerType) {
  const bool upTo24Bits = media::writerFileTypeNamed(fileType)->samplesUpTo24Bits;
  if (!upTo24Bits || readerType == "uint8" || readerType == "int16") return "inherit";
  return "int24";
}

// A block's error names the file the block wrote; the user named the output.
quarix::HostError failureOf(const quarix::sim::Message& error, const std::string& temporary,
                            const std::string& output) {
  std::string text = error.text;
  for (size_t at = text.find(temporary); at != std::string::npos;
       at = text.find(temporary, at + output.size())) {
    text.replace(at, temporary.size(), output);
  }
  return quarix::HostError(error.identifier, text);
}

const char* streamsText(bool video, bool audio) {
  if (video && audio) return "Video and audio";
  return video ? "Video only" : "Audio only";
}

}  // namespace

std::string TranscodePlan::describe() const {
  std::string text = writer.fileType + ":";
  if (video) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.6g", frameRate);
    text += " " + std::to_string(width) + "x" + std::to_string(height) + " at " + rate + " fps";
  }
  if (video && audio) text += ",";
  if (audio) {
    text += " " + std::to_string(std::lround(sampleRate)) + " Hz " + std::to_string(channels) +
            (channels == 1 ? " channel" : " channels");
    if (soundBits > 0) text += " of " + std::to_string(soundBits) + " bits";
    if (!soundNote.empty()) text += " (" + soundNote + ")";
  }
  return text;
}

TranscodePlan planTranscode(quarix::Host& host, const TranscodeRequest& request) {
  const std::string type = fileTypeOf(request);
  avsink::WriterDialog writer;
  writer.fileName = request.output;
  writer.fileType = type;
  const bool typeTakesVideo = !writer.settings().isAudioOnlyFileType();
  // An MPEG4 file named .m4a (or typed m4a) holds audio alone, one named .m4v video alone.
  const media::ExtensionStreams named = avsink::streamsOfName(type, request.output);
  const bool soundName =
      named == media::ExtensionStreams::kAudioAlone || avsink::isM4a(request.fileType);
  const bool pictureName = named == media::ExtensionStreams::kVideoAlone;
  if (request.streams == TranscodeStreams::kVideoOnly && (!typeTakesVideo || soundName)) {
    throw host_errors::transcode::noVideoInType(soundName ? "M4A" : type);
  }

  TranscodePlan plan;
  plan.reader = avsource::readerDialogFor(host, request.input);
  const quarix::Value& info = plan.reader.fileInformation;
  const bool wantVideo =
      typeTakesVideo && !soundName && request.streams != TranscodeStreams::kAudioOnly;
  const bool wantAudio = !pictureName && request.streams != TranscodeStreams::kVideoOnly;
  plan.video = wantVideo && flag(info, "hasVideo");
  plan.audio = wantAudio && flag(info, "hasAudio");
  if (request.streams == TranscodeStreams::kVideoOnly && !plan.video) {
    throw host_errors::transcode::noVideo(request.input);
  }
  if ((request.streams == TranscodeStreams::kAudioOnly || !typeTakesVideo) && !plan.audio) {
    throw host_errors::transcode::noAudio(request.input);
  }
  if (!plan.video && !plan.audio) {
    throw wantVideo ? host_errors::transcode::noVideo(request.input)
                    : host_errors::transcode::noAudio(request.input);
  }

  avsource::ReaderDialog& reader = plan.reader;
  reader.outputStreams = streamsText(plan.video, plan.audio);
  reader.endOfFileOutput = true;
  // Both with columns as picture lines: in the column-major signal each line is then contiguous,
  // as decoders and encoders hold pictures, and neither block's library has to transpose.
  reader.orientation = 2;
  writer.orientation = 1;
  writer.streams = reader.outputStreams;
  if (plan.video) {
    plan.width = static_cast<int>(field(info, "videoWidthInPixels"));
    plan.height = static_cast<int>(field(info, "videoHeightInPixels"));
    plan.frameRate = field(info, "videoFramesPerSecond");
    if (!(plan.frameRate > 0)) throw host_errors::transcode::noFrameRate(request.input);
  }
  if (plan.audio) {
    plan.sampleRate = field(info, "audioSampleRate");
    plan.channels = static_cast<int>(field(info, "audioNumChannels"));
    reader.audioDataType = readerAudioType(reader);
    writer.audioDataType = writerAudioType(type, reader.audioDataType);
    const int bits = static_cast<int>(field(info, "audioNumBits"));
    const int widest = widestSamples(type);
    if (!flag(info, "audioIsFloat") && widest > 0) {
      plan.soundBits = std::min(integerBits(reader.audioDataType), widest);
    }
    if (type == "WAV" && plan.soundBits > 32 && request.compressor.empty()) {
      writer.audioCompressor = "pcm_s64le";  // the writer's own WAV sound stops at 32 bits
    }
    if (plan.soundBits > 0 && plan.soundBits < bits) {
      plan.soundNote = "the " + std::to_string(bits) + "-bit samples are written with " +
                       std::to_string(plan.soundBits) + " bits, the most " + type + " holds";
    }
    const double pictureRate = field(info, "videoFramesPerSecond");
    const double frameRate =
        flag(info, "hasVideo") && pictureRate > 0 ? pictureRate : kFramesPerSecondWithoutVideo;
    reader.samplesPerAudioFrame = std::max(1.0, std::round(plan.sampleRate / frameRate));
  }
  // The writer's frame rate is one over the sample time it inherits from the reader.
  const std::optional<avsource::ReaderShape> shape = avsource::readerShape(reader);
  plan.stepSeconds = shape ? shape->sampleTime : 0;
  if (plan.video) plan.frameRate = 1 / plan.stepSeconds;
  if (!request.compressor.empty()) {
    (plan.video ? writer.videoCompressor : writer.audioCompressor) = request.compressor;
  }
  plan.writer = std::move(writer);
  return plan;
}

quarix::sim::Model transcodeModel(const TranscodePlan& plan, const std::string& file) {
  quarix::sim::Model model;
  const std::optional<avsource::ReaderShape> reader =
      avsource::addReader(model, "reader", plan.reader);
  avsink::WriterDialog writerDialog = plan.writer;
  writerDialog.fileName = file;
  const avsink::WriterSettings writer = avsink::addWriter(model, "writer", writerDialog);
  // The run ends with the reader's end of file; an undecodable file information has no ports,
  // and the reader's start then says why.
  model.steps = LLONG_MAX;
  if (!reader) return model;
  if (plan.video) model.connect("reader", 0, "writer", 0);
  if (plan.audio) model.connect("reader", reader->ports.audioPort(), "writer", writer.audioPort());
  model.addBlock("end", "Stop", quarix::sim::NamedParameters{});
  model.connect("reader", reader->ports.endOfFilePort(), "end", 0);
  return model;
}

double transcode(const TranscodePlan& plan, const quarix::sim::RunOptions& options) {
  const std::string& output = plan.writer.fileName;
  long long steps = 0;
  writeReplacing(
      output,
      [&](const std::filesystem::path& temporary) {
        const quarix::sim::RunResult result =
            quarix::sim::run(transcodeModel(plan, temporary.string()), options);
        // A block that Ctrl-C stopped in the middle (the reader's open, say) fails for it.
        const bool interrupted = result.interrupted || (!result.ok() && utIsInterruptPending());
        if (!interrupted && !result.ok())
          throw failureOf(*result.error, temporary.string(), output);
        if (interrupted) {
          throw host_errors::qx::interruptedDoing("transcoding " + plan.reader.fileName + ": " +
                                                  output + " is left as it was");
        }
        steps = result.stepsRun;
      },
      quarix::files::WorkingName::kExtensionKept);
  return steps * plan.stepSeconds;
}

}  // namespace qx
