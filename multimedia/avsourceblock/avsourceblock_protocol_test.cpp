// The reader block's side of the run-time library protocol: the real avsourceblock.voka64 in the
// real model runner, loading through the real loader a stand-in avreadlib.so
// (testdata/reader_runtime.c) that records every call with its arguments, fails where a test asks
// and fills the outputs with the step number. What the real library can't be made to do (fail at
// start or reset, report ends of file after the last play, show the addresses it was given) is
// tested here; what the block delivers from real files is in avsourceblock_test.cpp.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "avsourceblock/reader_dialog.h"
#include "file_information.h"
#include "file_information_testing.h"
#include "mmrecords.h"
#include "output_ports.h"
#include "quarix/host.h"
#include "quarix/sim/simulation.h"
#include "quarix/testing.h"

namespace {

using avsource::ReaderDialog;
using avsource::testing::FileDescription;
using avsource::testing::fileInformation;
using quarix::Value;
using quarix::sim::Model;
using quarix::sim::RunResult;
using quarix::testing::scalar;
using quarix::testing::text;

// Flag parameters are passed as logicals, not as doubles, so the tables below use this instead of
// scalar() when they switch on or off the settings at indexes 6, 8 and 13.
Value logical(bool value) { return Value(vqCreateLogicalScalar(value)); }

// Printed beside a failed ok() check, so that a run that stops unexpectedly shows the block, the
// identifier and the text of its error. The error is read only when the run is not ok.
std::string summary(const RunResult& result) {
  if (result.ok()) return "ok";
  return result.error->block + ": " + result.error->identifier + ": " + result.error->text;
}

// The dialog every test starts from: a 6 x 4 RGB file at 10 frames a second with 8 kHz stereo
// sound, in steps of 800 samples.
ReaderDialog standardDialog(const FileDescription& file = {}) {
  // The numbers agree with each other on purpose: 800 samples at 8000 a second last 0.1 s, which
  // is also one picture at 10 a second and the desired sample time. A test that must tell these
  // three apart has to change one of them, as SampleTimeRule does.
  ReaderDialog dialog;
  dialog.fileName = "clip.avi";
  dialog.fileInformation = fileInformation(file);
  dialog.videoDataType = "uint8";
  dialog.audioDataType = "int16";
  dialog.sampleTime = 0.1;
  dialog.samplesPerAudioFrame = 800;
  dialog.pluginPath = "plugins";
  dialog.converterPath = "converters";
  return dialog;
}

// The stand-in library, loaded by the same file the block loads, so that both see one copy.
class ReaderRuntime {
 public:
  // Opening a file that the process already has open gives the same copy with one more reference,
  // so the settings made through these pointers are the ones the block's calls meet. If the file
  // can't be opened, the function pointers stay null and loaded() turns false.
  ReaderRuntime() : handle_(dlopen(READER_TEST_RUNTIME, RTLD_NOW)) {
    if (handle_ == nullptr) return;
    setUp_ = reinterpret_cast<SetUp>(dlsym(handle_, "testReaderSetUp"));
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "testReaderLog"));
    audio_ = reinterpret_cast<const AudioInfo* (*)()>(dlsym(handle_, "testReaderAudio"));
    video_ = reinterpret_cast<const VideoInfo* (*)()>(dlsym(handle_, "testReaderVideo"));
  }
  // Gives back this object's reference only; a copy still held open by another user stays in
  // memory.
  ~ReaderRuntime() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // Must be true before any method below is called, because they call through the pointers without
  // a check of their own.
  bool loaded() const { return handle_ && setUp_ && log_ && audio_ && video_; }
  // Starts a fresh script and an empty log. An endOfFileEvery of 0 reports no end of file, and 4
  // reports one at steps 4, 8, 12 and so on. failAt names the call that fails, with step picking
  // which outputs call it is; an empty failAt lets them all succeed. A non-empty warning is handed
  // over by create.
  void setUp(int endOfFileEvery, const char* failAt = "", int step = 0, const char* warning = "") {
    setUp_(endOfFileEvery, failAt, step, warning);
  }
  // Copied into a string, so the text a test holds does not change when the library is set up or
  // run again.
  std::string log() const { return log_(); }
  // This and video() refer to the library's own record, not to a copy, so a test reads them after
  // its run and before the next one.
  const AudioInfo& audio() const { return *audio_(); }
  const VideoInfo& video() const { return *video_(); }

 private:
  using SetUp = void (*)(int, const char*, int, const char*);
  void* handle_;
  SetUp setUp_ = nullptr;
  const char* (*log_)() = nullptr;
  const AudioInfo* (*audio_)() = nullptr;
  const VideoInfo* (*video_)() = nullptr;
};

// The framework builds a new fixture for each test, so each starts with its own host and its own
// reference to the library. Tests that loop over cases share one fixture and must call setUp
// themselves between runs if they look at the log, or go through runChanged, which does it for
// them.
class ReaderBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, which matters because the body would
    // call through null pointers.
    ASSERT_TRUE(runtime_.loaded()) << dlerror();
    runtime_.setUp(0);
  }

  // The reader with a recorder on each of its outputs, "out1", "out2", ...
  static Model model(const ReaderDialog& dialog, int outputs, long long steps) {
    // The caller states how many outputs the dialog gives, since the model does not ask the block.
    // With 0 nothing is connected, which suits tests that look only at errors or at the block's
    // report.
    Model m;
    m.addBlock("reader", "avsourceblock", dialog.parameters());
    for (int p = 0; p < outputs; ++p) {
      // Ports count from 0 and recorder names from 1, so "out2" holds what comes from port 1.
      const std::string name = "out" + std::to_string(p + 1);
      m.addBlock(name, "Recorder");
      m.connect("reader", p, name, 0);
    }
    m.steps = steps;
    return m;
  }
  static RunResult run(const ReaderDialog& dialog, int outputs, long long steps) {
    return quarix::sim::run(model(dialog, outputs, steps));
  }
  // The recorded 0/1 flags of a recorder, one character a step.
  static std::string flags(const RunResult& result, const std::string& recorder) {
    // The array belongs to the recordings in result, so the pointer is good only as long as result
    // is. A recorder name that was not added makes at() throw, which fails the test.
    const vqArray* value = result.recordings.at(recorder).get();
    std::string out;
    for (size_t i = 0; i < vqGetNumberOfElements(value); ++i) {
      out += vqGetElementAsDouble(value, i) != 0 ? '1' : '0';
    }
    return out;
  }
  // One step of the reader alone, with the standard dialog's parameters changed.
  RunResult runChanged(void (*change)(std::vector<Value>&)) {
    // Clears the log of the case before, so that a caller can take an empty log to mean that this
    // case did not reach the library.
    runtime_.setUp(0);
    // The change works on the parameter vector and not on the dialog, because the dialog's typed
    // fields could not hold such things as a number for the file name or text for the orientation.
    // The indexes in the tables are therefore the block's parameter positions.
    std::vector<Value> parameters = standardDialog().parameters();
    change(parameters);
    Model m;
    m.addBlock("reader", "avsourceblock", std::move(parameters));
    m.steps = 1;
    return quarix::sim::run(m);
  }

  quarix::Host host_;  // whose search path finds avsourceblock.voka64
  ReaderRuntime runtime_;
};

// The log is compared as a whole, which fixes the order and the number of the calls as well as
// their arguments. Three plays are passed on as repeat=2, the plays after the first. The eof and
// audio digits tell whether an address was passed, not what was written there, so eof=0 means that
// the block gave no end-of-file address.
TEST_F(ReaderBlockTest, ARunCreatesStartsResetsStepsAndDestroysWithEveryArgument) {
  ReaderDialog dialog = standardDialog();
  dialog.playRepeatedly = true;
  dialog.timesToPlay = 3;
  dialog.colourFormat = "RGB";
  const RunResult result = run(dialog, 2, 3);
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_EQ(runtime_.log(),
            "create file=clip.avi plugin=plugins converter=converters repeat=2 forever=0 "
            "colour=1 audioCode=0 videoCode=0\n"
            "start\nreset\n"
            "outputs 1 eof=0 audio=1 video=100\noutputs 2 eof=0 audio=1 video=100\n"
            "outputs 3 eof=0 audio=1 video=100\n"
            "terminate\ndestroy 0\n");
  const AudioInfo& a = runtime_.audio();
  EXPECT_EQ(a.hasAudio, 1);
  EXPECT_EQ(a.sampleRate, 8000);
  EXPECT_EQ(a.bitsPerSample, 16);
  EXPECT_EQ(a.numChannels, 2);
  EXPECT_EQ(a.frameLength, 800);
  EXPECT_EQ(a.dataType, MM_DTYPE_INT16);
  const VideoInfo& v = runtime_.video();
  EXPECT_EQ(v.hasVideo, 1);
  EXPECT_EQ(v.frameRate, 10);
  // Differs from the nominal rate of 10 above, so a block that mixed up the two rates would be
  // caught.
  EXPECT_EQ(v.computedFrameRate, 10.5);
  // Compared as four bytes, the last of them a space, because a four-character code need not end
  // in a null.
  EXPECT_EQ(std::memcmp(v.fourcc, "RGB ", 4), 0);
  EXPECT_EQ(v.signalLayout, MM_LAYOUT_ONE_SIGNAL);
  EXPECT_EQ(v.planeWidth[0], 6);
  EXPECT_EQ(v.planeHeight[0], 4);
  EXPECT_EQ(v.dataType, MM_DTYPE_UINT8);
  EXPECT_EQ(v.orientation, 1);
  EXPECT_EQ(v.useMMPlugin, 1);

  const quarix::sim::BlockReport& report = result.blocks.at("reader");
  EXPECT_DOUBLE_EQ(report.sampleTime, 0.1);
  // Fatal, because the next two lines index the vector.
  ASSERT_EQ(report.runTimeParameters.size(), 2u);
  EXPECT_EQ(report.runTimeParameters[0], "PLUGIN_PATH");
  EXPECT_EQ(report.runTimeParameters[1], "AR_CONVERTER_PATH");
}

// The file has sound but the dialog does not ask for it. The block must then drop the audio port,
// the audio address and the audio flag together, while the rest of the audio description still
// reaches the library.
TEST_F(ReaderBlockTest, VideoOnlyWithAFileThatHasAudio) {
  ReaderDialog dialog = standardDialog();
  dialog.outputStreams = "Video only";
  const RunResult result = run(dialog, 1, 2);
  ASSERT_TRUE(result.ok()) << summary(result);
  const quarix::sim::BlockReport& report = result.blocks.at("reader");
  EXPECT_EQ(report.outputs.size(), 1u);
  EXPECT_DOUBLE_EQ(report.sampleTime, 1.0 / 10);  // one video frame, not one audio frame
  EXPECT_NE(runtime_.log().find("audioCode=0 "), std::string::npos) << runtime_.log();
  EXPECT_NE(runtime_.log().find("outputs 1 eof=0 audio=0 video=100"), std::string::npos);
  EXPECT_EQ(runtime_.audio().hasAudio, 0);
  EXPECT_EQ(runtime_.audio().sampleRate, 8000);  // the file's audio is still described
}

// Each inheriting case has a desired time of 1 that must be ignored. With 400 samples at 8000 a
// second the audio period is 0.05 s against 0.1 s for a picture, so the answer shows which rule
// was used; 2000 samples give 0.25 s. Only the last case stops inheriting, and there the desired
// 0.5 wins over both periods.
TEST_F(ReaderBlockTest, SampleTimeRule) {
  const struct {
    const char* what;
    std::string streams;
    bool inherit, audioOff;
    double frameLength, desired, expected;
  } cases[] = {
      {"video and audio: the audio frame period", "Video and audio", true, false, 400, 1, 0.05},
      {"video only: the video frame period", "Video only", true, false, 400, 1, 0.1},
      {"audio off: the video frame period", "Video and audio", true, true, 400, 1, 0.1},
      {"audio only", "Audio only", true, false, 2000, 1, 0.25},
      {"desired", "Video and audio", false, false, 400, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderDialog dialog = standardDialog();
    dialog.outputStreams = c.streams;
    dialog.inheritSampleTime = c.inherit;
    dialog.audioOff = c.audioOff;
    dialog.samplesPerAudioFrame = c.frameLength;
    dialog.sampleTime = c.desired;
    Model m = model(dialog, 0, 0);
    // A sizes-only run goes far enough for the block to settle its sample time and work vectors
    // and stops before the library is used, so neither steps nor recorders are needed.
    m.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_DOUBLE_EQ(result.blocks.at("reader").sampleTime, c.expected);
  }
}

// The vectors are checked by position as well as by name. LoopCount comes last, so the first three
// keep their places whether or not it is there.
TEST_F(ReaderBlockTest, WorkVectorsHaveLoopCountOnlyWithTheEndOfLoopOutput) {
  for (const bool endOfLoop : {false, true}) {
    SCOPED_TRACE(endOfLoop ? "end-of-loop output" : "none");
    ReaderDialog dialog = standardDialog();
    dialog.endOfLoopOutput = endOfLoop;
    Model m = model(dialog, 0, 0);
    m.mode = sysobj::SS_SIMMODE_SIZES_CALL_ONLY;
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    const auto& vectors = result.blocks.at("reader").workVectors;
    // Fatal, because the checks below index up to the last vector.
    ASSERT_EQ(vectors.size(), endOfLoop ? 4u : 3u);
    EXPECT_EQ(vectors[0].name, "HostLib");
    // Widths count elements of 8 bytes, so at least 133 of them are needed to hold 1060 bytes.
    EXPECT_GE(vectors[0].width * 8, 1060);
    EXPECT_EQ(vectors[1].name, "AudioInfo");
    EXPECT_EQ(vectors[1].width, MM_DWORK_WIDTH(AudioInfo));
    EXPECT_EQ(vectors[2].name, "VideoInfo");
    EXPECT_EQ(vectors[2].width, MM_DWORK_WIDTH(VideoInfo));
    if (endOfLoop) {
      EXPECT_EQ(vectors[3].name, "LoopCount");
      EXPECT_EQ(vectors[3].width, 1);
      EXPECT_EQ(vectors[3].dataType, 7);
    }
    EXPECT_EQ(runtime_.log(), "");  // nothing starts in a sizes-only run
  }
}

// The block counts whatever ends of file the library reports; the plays with real files are in
// avsourceblock_test.cpp.
TEST_F(ReaderBlockTest, TheEndOfLoopCountsEveryEndOfFileTheLibraryReports) {
  // The library reports an end of file every 4 steps, so in 15 steps the end-of-file flag is up at
  // steps 4, 8 and 12 and down again between them. The end-of-loop flag rises at step 4 and stays
  // up. Had the 2 in timesToPlay been obeyed, it would have risen only at step 8.
  const struct {
    const char* what;
    bool endOfFileOutput;
    const char* endOfLoop;
  } cases[] = {
      // With play repeatedly off the file plays once, whatever index 7 says: the flag rises at
      // the first end of file, as in generated code.
      {"into the end-of-file output", true, "000111111111111"},
      {"into a flag of the block's own", false, "000111111111111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.setUp(4);
    // Without sound the picture is the one port before the flags. The end-of-file flag is then
    // "out2" and the end-of-loop flag "out3", or "out2" when there is no end-of-file output.
    ReaderDialog dialog = standardDialog({.hasAudio = false});
    dialog.playRepeatedly = false;
    dialog.timesToPlay = 2;
    dialog.endOfFileOutput = c.endOfFileOutput;
    dialog.endOfLoopOutput = true;
    Model m = model(dialog, c.endOfFileOutput ? 3 : 2, 15);
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    if (c.endOfFileOutput) {
      EXPECT_EQ(flags(result, "out2"), "000100010001000");
    }
    EXPECT_EQ(flags(result, c.endOfFileOutput ? "out3" : "out2"), c.endOfLoop);
    // An end-of-file address every step, the block's own when there is no such output.
    EXPECT_NE(runtime_.log().find("create file=clip.avi plugin=plugins converter=converters "
                                  "repeat=0 forever=0"),
              std::string::npos);
    // Step 15 is not an end of file, as the recorded flags show, yet eof is 1 here: it stands for
    // the address, which the block passes at each step so that it can count.
    EXPECT_NE(runtime_.log().find("outputs 15 eof=1 audio=0 video=100"), std::string::npos)
        << runtime_.log();
  }
}

// With neither flag asked for there is nothing to write to and nothing to count, so the block
// passes no address. Compare the test above, where the end-of-loop output alone is enough to need
// one.
TEST_F(ReaderBlockTest, NoFlagOutputsPassANullEndOfFile) {
  ReaderDialog dialog = standardDialog();
  const RunResult result = run(dialog, 2, 1);
  ASSERT_TRUE(result.ok()) << summary(result);
  EXPECT_NE(runtime_.log().find("outputs 1 eof=0 audio=1 video=100"), std::string::npos);
}

// The sound can be missing because of the chosen streams, because audio is off or because the file
// has none. All three must look the same to the library, and in all three the picture is the only
// port.
TEST_F(ReaderBlockTest, NoAudioOutputPassesANullAudioAddressAndCodeZero) {
  const struct {
    const char* what;
    std::string streams;
    bool audioOff, fileHasAudio;
  } cases[] = {{"video only", "Video only", false, true},
               {"audio off", "Video and audio", true, true},
               {"a file without audio", "Video and audio", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.setUp(0);
    ReaderDialog dialog = standardDialog({.hasAudio = c.fileHasAudio});
    dialog.outputStreams = c.streams;
    dialog.audioOff = c.audioOff;
    Model m = model(dialog, 1, 1);
    // Under this override int16 sound that is output has code 5, as the next test shows. A code of
    // 0 here thus comes from the missing output and not from a missing override, while videoCode=1
    // proves that the override was in force.
    m.dataTypeOverride = sysobj::DTO_SCALED_DOUBLES;  // audio would have a code under it
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    const std::string log = runtime_.log();
    EXPECT_NE(log.find("audioCode=0 videoCode=1"), std::string::npos) << log;
    EXPECT_NE(log.find("outputs 1 eof=0 audio=0 video=100"), std::string::npos) << log;
  }
}

// For integers the signal turns into doubles, but the library is still told the integer type and
// gets a code that is not zero: uint8 gives 1, uint16 2, int16 5 and int32 6. For single the type
// itself becomes double and the code stays 0, unless the override is limited to fixed point, in
// which case nothing changes.
TEST_F(ReaderBlockTest, ScaledDoublesOverride) {
  const struct {
    const char* what;
    std::string videoType, audioType;
    int appliesTo;
    int videoCode, audioCode;
    vqClassID videoClass, audioClass;
    int recordedVideoType, recordedAudioType;
  } cases[] = {
      {"integers become scaled doubles", "uint8", "int16", 0, 1, 5, vqDOUBLE_CLASS, vqDOUBLE_CLASS,
       MM_DTYPE_UINT8, MM_DTYPE_INT16},
      {"int32 and uint16", "uint16", "int32", 0, 2, 6, vqDOUBLE_CLASS, vqDOUBLE_CLASS,
       MM_DTYPE_UINT16, MM_DTYPE_INT32},
      {"single becomes double", "single", "single", 0, 0, 0, vqDOUBLE_CLASS, vqDOUBLE_CLASS,
       MM_DTYPE_DOUBLE, MM_DTYPE_DOUBLE},
      {"single stays for fixed point only", "single", "single", 2, 0, 0, vqSINGLE_CLASS,
       vqSINGLE_CLASS, MM_DTYPE_SINGLE, MM_DTYPE_SINGLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.setUp(0);
    ReaderDialog dialog = standardDialog();
    dialog.videoDataType = c.videoType;
    dialog.audioDataType = c.audioType;
    Model m = model(dialog, 2, 2);
    m.dataTypeOverride = sysobj::DTO_SCALED_DOUBLES;
    m.overrideAppliesTo = static_cast<sysobj::DataTypeOverrideAppliesTo>(c.appliesTo);
    const RunResult result = quarix::sim::run(m);
    ASSERT_TRUE(result.ok()) << summary(result);
    EXPECT_NE(runtime_.log().find("audioCode=" + std::to_string(c.audioCode) +
                                  " videoCode=" + std::to_string(c.videoCode)),
              std::string::npos)
        << runtime_.log();
    // This is the type the library is told, which for integers differs from the class of the
    // recorded signal checked below.
    EXPECT_EQ(runtime_.video().dataType, c.recordedVideoType);
    EXPECT_EQ(runtime_.audio().dataType, c.recordedAudioType);
    EXPECT_EQ(vqGetClassID(result.recordings.at("out1").get()), c.videoClass);
    EXPECT_EQ(vqGetClassID(result.recordings.at("out2").get()), c.audioClass);
    // A step of sound holds 800 samples of 2 channels, 1600 elements, so index 1600 is the first
    // element of step 2. The library fills its outputs with the step number, so a 2 there shows
    // that the library wrote the signal in the class the port has.
    EXPECT_EQ(vqGetElementAsDouble(result.recordings.at("out2").get(), 1600), 2.0);
  }
}

// Each case fails one call and checks both the error and what is cleaned up after it. Once create
// has succeeded, terminate and destroy must follow whichever later call fails. A failed start is
// reported under the same identifier as a failed create, so only the text tells them apart. In the
// last case the failing third call is logged too, and the remaining two of the five steps are not
// run.
TEST_F(ReaderBlockTest, LibraryTextsBecomeBlockErrorsAndWarnings) {
  const struct {
    const char* what;
    const char* failAt;
    int step;
    const char* identifier;
    const char* text;
    const char* calls;  // the calls the library saw, one letter each
  } cases[] = {
      // A failed create leaves no instance to terminate or destroy.
      {"create", "create", 0, "dspshared:system:libCreateAvReadLib", "create failed", "c"},
      {"start", "start", 0, "dspshared:system:libCreateAvReadLib", "start failed", "csTD"},
      {"reset", "reset", 0, "dspshared:system:libResetAvReadLib", "reset failed", "csrTD"},
      {"third step", "outputs", 3, "dspshared:system:libOutAvReadLib", "outputs failed",
       "csroooTD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.setUp(0, c.failAt, c.step);
    const RunResult result = run(standardDialog(), 2, 5);
    // Fatal, because the error read below exists only when the run failed.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->block, "reader");
    EXPECT_EQ(result.error->identifier, c.identifier);
    EXPECT_NE(result.error->text.find(c.text), std::string::npos) << result.error->text;
    std::string calls;
    const std::string log = runtime_.log();
    // Turns the log into one letter a line. It relies on each line ending in a newline: after the
    // last one the position equals the size and the loop ends, whereas a missing newline would
    // give npos, and npos + 1 wraps round to 0.
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      // rfind with position 0 looks only at the start of the line, so this is a prefix test. A
      // line that matches none of the names gives '?', which no expected string contains, so an
      // unexpected call fails the case.
      calls += line.rfind("create", 0) == 0      ? 'c'
               : line.rfind("start", 0) == 0     ? 's'
               : line.rfind("reset", 0) == 0     ? 'r'
               : line.rfind("outputs", 0) == 0   ? 'o'
               : line.rfind("terminate", 0) == 0 ? 'T'
               : line.rfind("destroy", 0) == 0   ? 'D'
                                                 : '?';
    }
    EXPECT_EQ(calls, c.calls);
  }
}

// A warning must not stop the run. Its identifier is the create error's with a W at the end, so a
// user can tell or silence the two separately.
TEST_F(ReaderBlockTest, CreateWarningIsABlockWarning) {
  runtime_.setUp(0, "", 0, "stream converted");
  const RunResult result = run(standardDialog(), 2, 1);
  ASSERT_TRUE(result.ok()) << summary(result);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].identifier, "dspshared:system:libCreateAvReadLibW");
  EXPECT_NE(result.warnings[0].text.find("stream converted"), std::string::npos);
}

// Each case spoils a single setting of a dialog that is otherwise accepted, apart from the desired
// sample time, which is looked at only once inheriting is off. Plays of 2.5 or NaN are refused
// even while the file plays once, though a 0 is let through then, as a later test shows. The name
// of 1024 characters is one more than the longest accepted.
TEST_F(ReaderBlockTest, ParameterChecksInOrder) {
  const struct {
    const char* what;
    void (*change)(std::vector<Value>&);
    const char* identifier;  // null: refused by the block support, whatever its identifier
  } cases[] = {
      {"empty file name", [](auto& v) { v[0] = text(""); }, "dspshared:system:fileNameEmpty"},
      {"numeric file name", [](auto& v) { v[0] = scalar(1); }, "dspshared:system:fileNameEmpty"},
      {"file information not a structure", [](auto& v) { v[1] = scalar(1); },
       "dspshared:system:fileInfoStructWrong"},
      {"file information without flags",
       [](auto& v) { v[1] = fileInformation({.omit = "hasVideo"}); },
       "dspshared:system:fileInfoStructInvalid"},
      {"bad four-character code", [](auto& v) { v[1] = fileInformation({.format = "MJPG"}); },
       "dspshared:system:fileInfoStructInvalid"},
      {"video type missing", [](auto& v) { v[2] = scalar(3); }, "dspshared:system:videoTypeEmpty"},
      {"orientation infinite", [](auto& v) { v[3] = scalar(INFINITY); },
       "dspshared:system:videoOrientWrong"},
      {"orientation text", [](auto& v) { v[3] = text("1"); }, "dspshared:system:videoOrientWrong"},
      {"audio type missing", [](auto& v) { v[4] = text(""); }, "dspshared:system:audioTypeEmpty"},
      {"streams missing", [](auto& v) { v[5] = scalar(1); },
       "dspshared:system:audioVidStreamEmpty"},
      {"plays not whole", [](auto& v) { v[7] = scalar(2.5); }, nullptr},
      {"plays NaN", [](auto& v) { v[7] = scalar(NAN); }, nullptr},
      {"frame length not a number", [](auto& v) { v[15] = text("800"); }, nullptr},
      {"desired sample time not a number",
       [](auto& v) {
         // Without this the sample time would be inherited and the text at index 9 would not be
         // what decides the case.
         v[8] = logical(false);
         v[9] = text("0.1");
       },
       nullptr},
      {"image signal 3", [](auto& v) { v[14] = scalar(3); }, nullptr},
      {"orientation 3", [](auto& v) { v[3] = scalar(3); }, nullptr},
      {"plug-in path numeric", [](auto& v) { v[16] = scalar(3); },
       "dspshared:system:pluginPathsNonChar"},
      {"converter path empty numeric",
       [](auto& v) { v[18] = Value(vqCreateDoubleMatrix(0, 0, vqREAL)); },
       "dspshared:system:converterPathNonChar"},
      {"audio framing 0", [](auto& v) { v[17] = scalar(0); }, nullptr},
      {"unknown video type", [](auto& v) { v[2] = text("int64"); },
       "dspshared:system:outputDataTypeUnknown"},
      {"unknown audio type", [](auto& v) { v[4] = text("Int16"); },
       "dspshared:system:outputDataTypeUnknown"},
      {"file name of 1024 characters", [](auto& v) { v[0] = text(std::string(1024, 'f')); },
       "dspshared:system:fileNameTooLong"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = runChanged(c.change);
    ASSERT_FALSE(result.ok());
    // Where the block support does the refusing, the identifier is left open, and the case asks
    // only that the run fails and names the reader.
    if (c.identifier != nullptr) {
      EXPECT_EQ(result.error->identifier, c.identifier);
    }
    EXPECT_EQ(result.error->block, "reader") << summary(result);
  }
}

// The counterpart of the checks above: values that look wrong but must pass. An empty matrix will
// do for the plug-in path, although the converter path refuses one, and a file name of 1023
// characters is the longest allowed.
TEST_F(ReaderBlockTest, AcceptedParameters) {
  const struct {
    const char* what;
    void (*change)(std::vector<Value>&);
  } cases[] = {
      {"infinite plays", [](auto& v) { v[7] = scalar(INFINITY); }},
      {"an empty plug-in path", [](auto& v) { v[16] = Value(vqCreateDoubleMatrix(0, 0, vqREAL)); }},
      {"frame length unchecked without audio",
       [](auto& v) {
         // With the sound not output, its frame length is not used, so even text is accepted
         // there. The same text with the sound on is refused in the test above.
         v[5] = text("Video only");
         v[15] = text("x");
       }},
      {"a file name of 1023 characters", [](auto& v) { v[0] = text(std::string(1023, 'f')); }},
      {"an unknown type for a stream not output",
       [](auto& v) {
         // The type name is looked up only for streams that are output; "int64" is not a type the
         // block knows.
         v[5] = text("Video only");
         v[4] = text("int64");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = runChanged(c.change);
    EXPECT_TRUE(result.ok()) << summary(result);
  }
}

// The plays, the audio frame and the desired sample time are refused by the block itself, with
// texts that say what is allowed, before anything reaches the library.
TEST_F(ReaderBlockTest, NumericSettingsOutsideTheirLimitsAreTheBlocksOwnErrors) {
  // The texts are compared in full, so a change of wording in the block has to be made here too.
  const std::string plays =
      "The number of times to play the file must be a whole number of at least 1, or Inf to play "
      "it without end.";
  const std::string frame =
      "The samples per audio frame must be a whole number from 1 to "
      "2147483647.";
  const std::string sampleTime =
      "The desired sample time must be a positive, finite number of seconds.";
  const struct {
    const char* what;
    void (*change)(std::vector<Value>&);
    const char* identifier;
    std::string text;
  } cases[] = {
      {"0 plays, repeatedly",
       [](auto& v) {
         // Playing repeatedly makes the number of plays matter. Without this line the 0 would be
         // accepted, as the second table shows.
         v[6] = logical(true);
         v[7] = scalar(0);
       },
       "dspshared:system:timesToPlayInvalid", plays},
      {"-1 plays, repeatedly",
       [](auto& v) {
         v[6] = logical(true);
         v[7] = scalar(-1);
       },
       "dspshared:system:timesToPlayInvalid", plays},
      {"-Inf plays, repeatedly",
       [](auto& v) {
         v[6] = logical(true);
         v[7] = scalar(-INFINITY);
       },
       "dspshared:system:timesToPlayInvalid", plays},
      {"0 plays, counted by the end-of-loop flag",
       [](auto& v) {
         // The end-of-loop output needs the number of plays as well, so 0 is refused even though
         // the file is not played repeatedly.
         v[13] = logical(true);
         v[7] = scalar(0);
       },
       "dspshared:system:timesToPlayInvalid", plays},
      {"0 samples a frame", [](auto& v) { v[15] = scalar(0); },
       "dspshared:system:samplesPerAudioFrameInvalid", frame},
      {"-1 samples a frame", [](auto& v) { v[15] = scalar(-1); },
       "dspshared:system:samplesPerAudioFrameInvalid", frame},
      {"2.5 samples a frame", [](auto& v) { v[15] = scalar(2.5); },
       "dspshared:system:samplesPerAudioFrameInvalid", frame},
      {"2^31 samples a frame", [](auto& v) { v[15] = scalar(2147483648.0); },
       "dspshared:system:samplesPerAudioFrameInvalid", frame},
      {"Inf samples a frame", [](auto& v) { v[15] = scalar(INFINITY); },
       "dspshared:system:samplesPerAudioFrameInvalid", frame},
      {"sample time 0",
       [](auto& v) {
         // The desired time is checked only when it is used, so inheriting has to be switched off
         // first in each of the three sample time cases.
         v[8] = logical(false);
         v[9] = scalar(0);
       },
       "dspshared:system:desiredSampleTimeInvalid", sampleTime},
      {"sample time -1",
       [](auto& v) {
         v[8] = logical(false);
         v[9] = scalar(-1);
       },
       "dspshared:system:desiredSampleTimeInvalid", sampleTime},
      {"sample time Inf",
       [](auto& v) {
         v[8] = logical(false);
         v[9] = scalar(INFINITY);
       },
       "dspshared:system:desiredSampleTimeInvalid", sampleTime},
      // Two channels of 2^31 - 1 samples: more than one signal holds.
      {"an audio frame too large for a signal", [](auto& v) { v[15] = scalar(2147483647.0); },
       "dspshared:system:outputTooLarge",
       "Output 2 of the block would hold more than 2147483647 elements a step; choose a smaller "
       "picture or audio frame."},
      // 2^31 samples: the element count used to overflow as a signed int.
      {"a picture of 2^31 samples",
       [](auto& v) { v[1] = fileInformation({.width = 32768, .height = 21846}); },
       "dspshared:system:outputTooLarge",
       "Output 1 of the block would hold more than 2147483647 elements a step; choose a smaller "
       "picture or audio frame."},
  };
  // The last two cases pass the checks on single settings and fail on the product. Two channels of
  // 2147483647 samples are 4294967294 elements. A picture of 32768 x 21846 in 3 colours has
  // 2147549184, just over the limit, while one row less would give 2147450880 and fit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = runChanged(c.change);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->identifier, c.identifier);
    EXPECT_EQ(result.error->text, c.text);
    // runChanged emptied the log before the run, so an empty log proves that the refusal came
    // before create.
    EXPECT_EQ(runtime_.log(), "") << "the library was reached";
  }
  // The near side of the same limits: the smallest frame, endless plays, and values that would be
  // refused if the dialog used them.
  const struct {
    const char* what;
    void (*change)(std::vector<Value>&);
  } accepted[] = {
      {"0 plays, neither repeated nor counted", [](auto& v) { v[7] = scalar(0); }},
      {"1 sample a frame", [](auto& v) { v[15] = scalar(1); }},
      {"sample time unused", [](auto& v) { v[9] = scalar(0); }},
      {"Inf plays, repeatedly",
       [](auto& v) {
         v[6] = logical(true);
         v[7] = scalar(INFINITY);
       }},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.what);
    const RunResult result = runChanged(c.change);
    EXPECT_TRUE(result.ok()) << summary(result);
  }
}

// Unlike the scaled doubles override, these two are refused outright, and both under the
// identifier that speaks of doubles.
TEST_F(ReaderBlockTest, DataTypeOverrideToTrueDoublesIsRefused) {
  for (const auto setting : {sysobj::DTO_TRUE_DOUBLES, sysobj::DTO_TRUE_SINGLES}) {
    Model m = model(standardDialog(), 0, 1);
    m.dataTypeOverride = setting;
    const RunResult result = quarix::sim::run(m);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->identifier, "dspshared:system:dtTrueDblsNotSupported");
  }
}

// A dialog of a table of cases: the standard one for a file, changed.
struct DialogCase {
  // The change is a plain function pointer, so the lambdas in the tables can't capture anything.
  // It is called without a check, which is why a case that changes nothing still gives an empty
  // lambda.
  const char* what;
  FileDescription file;
  void (*change)(ReaderDialog&);

  // Builds a new dialog at each call, so what a test does to one leaves the case as it was.
  ReaderDialog dialog() const {
    ReaderDialog d = standardDialog(file);
    change(d);
    return d;
  }
};

// The face's shape comes from the block through the simulator; it must be what the block's own
// decoding gives, port by port, for every layout of outputs, including those where one port
// before the flags could be either a picture or the sound.
TEST_F(ReaderBlockTest, TheShapeOfADialogIsWhatTheBlockDecodesFromIt) {
  // The expected shape is worked out here step by step from the dialog's parameters, and
  // readerShape must reach the same by way of the simulator. Files without sound or without
  // pictures give the ambiguous layout: one port, then a flag. Comparing the port numbers as well
  // as the sizes settles which stream that port carries.
  const DialogCase cases[] = {
      {"video and audio", {}, [](ReaderDialog&) {}},
      {"video only", {}, [](ReaderDialog& d) { d.outputStreams = "Video only"; }},
      {"audio only", {}, [](ReaderDialog& d) { d.outputStreams = "Audio only"; }},
      {"audio off", {}, [](ReaderDialog& d) { d.audioOff = true; }},
      {"YCbCr with both flags",
       {},
       [](ReaderDialog& d) {
         d.colourFormat = "YCbCr 4:2:2";
         // Both flags at once, so that their order behind the picture and the sound is compared
         // too.
         d.endOfFileOutput = d.endOfLoopOutput = true;
       }},
      {"separate RGB signals, end of file",
       {},
       [](ReaderDialog& d) {
         d.imageSignal = 2;
         d.endOfFileOutput = true;
       }},
      {"intensity, frame-based audio",
       {},
       [](ReaderDialog& d) {
         d.colourFormat = "Intensity";
         d.audioFraming = 2;
       }},
      {"file without sound, end of file",
       {.hasAudio = false},
       [](ReaderDialog& d) { d.endOfFileOutput = true; }},
      {"file without pictures, end of loop",
       {.hasVideo = false},
       [](ReaderDialog& d) { d.endOfLoopOutput = true; }},
      {"24-bit sound inherited",
       {.bits = 24},
       [](ReaderDialog& d) { d.audioDataType = "Inherit from file"; }},
      {"float sound inherited",
       {.bits = 32, .isFloat = true},
       [](ReaderDialog& d) { d.audioDataType = "Inherit from file"; }},
      {"desired sample time",
       {},
       [](ReaderDialog& d) {
         d.inheritSampleTime = false;
         d.sampleTime = 0.25;
       }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ReaderDialog dialog = c.dialog();
    const std::vector<Value> p = dialog.parameters();
    // The choices are read through raw pointers into p, so p has to stay alive and unchanged while
    // they are used.
    const avsource::ReaderChoices choices =
        avsource::readChoices([&](int i) { return p[i].get(); }, 0, 0);
    // Zeroed first, so that a field the decoding leaves alone has a known value when the plan is
    // made from it.
    AudioInfo audio{};
    VideoInfo video{};
    // The decoding returns null when it has no complaint. The assertion is fatal because a plan
    // made from a half-decoded file would be compared for nothing.
    ASSERT_EQ(
        avsource::decodeFileInformation(p[avsource::kFileInformation].get(), choices, audio, video),
        nullptr);
    const avsource::OutputPlan plan =
        avsource::planOutputs(audio, video, choices, choices.videoDataType, choices.audioDataType);

    const std::optional<avsource::ReaderShape> shape = avsource::readerShape(dialog);
    // Fatal, because the optional is dereferenced from here on.
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->ports.videoPorts, plan.numbers.videoPorts);
    EXPECT_EQ(shape->ports.audio, plan.numbers.audio);
    EXPECT_EQ(shape->ports.endOfFile, plan.numbers.endOfFile);
    EXPECT_EQ(shape->ports.endOfLoop, plan.numbers.endOfLoop);
    EXPECT_DOUBLE_EQ(shape->sampleTime, avsource::readerSampleTime(audio, video, choices));
    // The loop indexes the outputs of the shape by the length of the plan, so the two must be
    // equally long before it starts.
    ASSERT_EQ(shape->outputs.size(), plan.ports.size());
    for (size_t i = 0; i < plan.ports.size(); ++i) {
      SCOPED_TRACE("output " + std::to_string(i));
      EXPECT_EQ(shape->outputs[i].dims, plan.ports[i].dims);
      EXPECT_EQ(shape->outputs[i].dataType, plan.ports[i].dataType);
      EXPECT_EQ(shape->outputs[i].frameData, plan.ports[i].frameData);
    }
  }
}

// A refusal has to come back as an empty optional, whether it is the file information or a number
// in the dialog that the block objects to, so that a caller can ask for the shape of a half-filled
// dialog.
TEST_F(ReaderBlockTest, ADialogTheBlockRefusesHasNoShape) {
  const DialogCase cases[] = {
      {"file information without hasAudio", {.omit = "hasAudio"}, [](ReaderDialog&) {}},
      {"file information not a structure",
       {},
       [](ReaderDialog& d) { d.fileInformation = Value(vqCreateDoubleScalar(1)); }},
      {"no whole number of plays",
       {},
       [](ReaderDialog& d) {
         d.playRepeatedly = true;
         d.timesToPlay = 1.5;
       }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ReaderDialog dialog = c.dialog();
    EXPECT_FALSE(avsource::readerShape(dialog).has_value());
  }
}

}  // namespace
