// qx codegen as a user runs it: the real binary generates a model's C program, CMake and the
// system's C compiler build it (C99, every warning an error), and the program writes files that
// are compared byte for byte with the files qx sim writes for the same model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "media_files.h"
#include "quarix/testing.h"

namespace {

namespace fs = std::filesystem;
using Outcome = quarix::testing::ProgramRun;

using quarix::testing::readFile;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A small test pattern and tone (10 steps of 0.04 s) into an uncompressed AVI named file; or
// pictures of another size, for another time.
std::string patternAndToneModel(const std::string& file, const std::string& size = "[8, 12]",
                                const std::string& stopTime = "0.36") {
  return R"j({"blocks": [
     {"name": "writer", "type": "avsinkblock", "parameters": [")j" +
         file + R"j(", "None (uncompressed)", 2, "None (uncompressed)", "Video and audio", 1, "AVI",
        "inherit", "RGB", "plugins", "converters", "filters", 75, 1]},
     {"name": "pattern", "type": "TestPattern", "parameters": {"size": )j" +
         size + R"j(, "rate": 25}},
     {"name": "tone", "type": "Tone", "parameters": {"frequency": 440, "sampleRate": 44100,
        "channels": 2, "frameLength": 1764, "dataType": "int16"}}],
   "lines": [{"from": "pattern:1", "to": "writer:1"}, {"from": "tone:1", "to": "writer:2"}],
   "stopTime": )j" +
         stopTime + "\n}";
}

// The file information of that AVI, as mediainfo gives it.
const char* const kClipInformation =
    R"j({"hasAudio": true, "hasVideo": true, "audioSampleRate": 44100, "audioNumBits": 16,
        "audioNumChannels": 2, "audioIsFloat": false, "videoFramesPerSecond": 25,
        "videoFPSComputed": 25, "videoWidthInPixels": 12, "videoHeightInPixels": 8,
        "useMediaReader": false, "videoFormat": "RGB "})j";

// A reader of clip.avi with end-of-file and end-of-loop outputs, into a writer.
std::string readerModel(bool playRepeatedly, const std::string& timesToPlay,
                        const std::string& writerFile) {
  std::string model = R"j({"blocks": [
     {"name": "reader", "type": "avsourceblock", "parameters": ["clip.avi", )j" +
                      std::string(kClipInformation) + R"j(, "uint8", 1, "int16", "Video and audio",
        )j" + (playRepeatedly ? "true" : "false") +
                      ", " + timesToPlay + R"j(, true, 0.04, false, "RGB", true, true, 1, 1764, "",
        2, ""]})j";
  return model + R"j(,
     {"name": "writer", "type": "avsinkblock", "parameters": [")j" +
         writerFile + R"j(", "None (uncompressed)", 2, "None (uncompressed)", "Video and audio",
        1, "AVI", "inherit", "RGB", "plugins", "converters", "filters", 75, 1]
}],
   "lines": [{"from": "reader:1", "to": "writer:1"}, {"from": "reader:2", "to": "writer:2"}],
   "stopTime": 0.36
})j";
}

class CodegenCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qx-codegen-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
    return folder_ / name;
  }
  // A command run in a folder of the test.
  static Outcome in(const fs::path& folder, const std::string& command) {
    fs::create_directories(folder);
    return quarix::testing::runProgram("cd " + quoted(folder) + " && " + command + " 2>&1");
  }
  static std::string qx() { return QX_BINARY; }

  // qx codegen, then CMake and the C compiler on what it wrote; the program's path.
  fs::path generateAndBuild(const fs::path& model, const fs::path& code) {
    const Outcome generated = in(folder_, qx() + " codegen " + quoted(model) + " " + quoted(code));
    EXPECT_EQ(generated.status, 0) << generated.out;
    const std::string flags = std::string("-std=c99 -Wall -Wextra -Werror ") + kSanitizerFlags;
    const Outcome built = in(code, "cmake -S . -B build -G Ninja '-DCMAKE_C_FLAGS=" + flags +
                                       "' '-DCMAKE_EXE_LINKER_FLAGS=" + kSanitizerFlags +
                                       "' > /dev/null && cmake --build build");
    EXPECT_EQ(built.status, 0) << built.out;
    return code / "build" / "model";
  }

  // The program's run in a folder, with the leak checker told about FFmpeg's own.
  static Outcome runProgram(const fs::path& folder, const fs::path& program) {
    return in(folder, "LSAN_OPTIONS=suppressions=" + std::string(QUARIX_LSAN_SUPPRESSIONS) + " " +
                          quoted(program));
  }

  static constexpr const char* kSanitizerFlags = QUARIX_GENERATED_SANITIZER_FLAGS;
  fs::path folder_;
};

// Three colour planes of single-precision pictures and a mono double tone into an AVI.
const char* const kPlanesModel = R"j({"blocks": [
   {"name": "writer", "type": "avsinkblock", "parameters": ["planes.avi", "None (uncompressed)", 1,
      "None (uncompressed)", "Video and audio", 2, "AVI", "inherit", "RGB", "p", "c", "f", 75, 1]},
   {"name": "pattern", "type": "TestPattern", "parameters": {"size": [6, 10], "rate": 20,
      "colour": "planes", "dataType": "single"}},
   {"name": "tone", "type": "Tone", "parameters": {"sampleRate": 8000, "frameLength": 400}}],
 "lines": [{"from": "pattern:1", "to": "writer:1"}, {"from": "pattern:2", "to": "writer:2"},
           {"from": "pattern:3", "to": "writer:3"}, {"from": "tone:1", "to": "writer:4"}],
 "stopTime": 0.5})j";

TEST_F(CodegenCommandTest, LosslessFilesOfTheProgramEqualTheSimulationsByteForByte) {
  const struct {
    const char* name;
    fs::path model;
    const char* file;
  } cases[] = {
      {"AVI", fs::path(QUARIX_EXAMPLES_DIR) / "write_avi.json", "pattern_and_tone.avi"},
      {"WAV", fs::path(QUARIX_EXAMPLES_DIR) / "write_wav.json", "tone.wav"},
      {"FLAC", fs::path(QUARIX_EXAMPLES_DIR) / "write_flac.json", "tone.flac"},
      {"AVI of three planes", write("planes.json", kPlanesModel), "planes.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path simulated = folder_ / c.name / "sim", generated = folder_ / c.name / "c";
    const Outcome simulation = in(simulated, qx() + " sim " + quoted(c.model));
    ASSERT_EQ(simulation.status, 0) << simulation.out;
    const fs::path program = generateAndBuild(c.model, folder_ / c.name / "code");
    const Outcome run = runProgram(generated, program);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    const std::string expected = readFile(simulated / c.file);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(readFile(generated / c.file) == expected) << "the files differ";
  }
}

TEST_F(CodegenCommandTest, ATranscodeOfTheProgramEqualsTheSimulationsAndTextsAreFixed) {
  ASSERT_EQ(
      in(folder_, qx() + " sim " + quoted(write("clip.json", patternAndToneModel("clip.avi"))))
          .status,
      0);
  const fs::path model = write("transcode.json", readerModel(false, "1", "copy.avi"));
  const Outcome simulation = in(folder_, qx() + " sim " + quoted(model));
  ASSERT_EQ(simulation.status, 0) << simulation.out;
  fs::rename(folder_ / "copy.avi", folder_ / "simulated.avi");
  const fs::path program = generateAndBuild(model, folder_ / "code");
  // The dialog of now is not the generated code's: it keeps the names it was made with.
  write("transcode.json", readerModel(false, "1", "other.avi"));
  const Outcome run = runProgram(folder_, program);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists(folder_ / "other.avi"));
  EXPECT_TRUE(readFile(folder_ / "copy.avi") == readFile(folder_ / "simulated.avi"));
}

// A packet the reader skips is the same warning in the program (printed at terminate) as in the
// simulation, and neither fails.
TEST_F(CodegenCommandTest, ASkippedPacketIsAWarningInTheProgramAsInTheSimulation) {
  ASSERT_EQ(
      in(folder_, qx() + " sim " + quoted(write("clip.json", patternAndToneModel("clip.avi"))))
          .status,
      0);
  // The chunk of picture 2 claims 10 of its bytes.
  std::string bytes = readFile(folder_ / "clip.avi");
  const quarix::testing::PacketPlace picture =
      quarix::testing::packetPlaces(folder_ / "clip.avi", "v").at(2);
  bytes.replace(picture.position - 4, 4, std::string("\x0a\0\0\0", 4));
  std::ofstream(folder_ / "clip.avi", std::ios::binary) << bytes;
  const std::string skipped =
      "1 video packet of 'clip.avi' could not be decoded and was skipped (the first: packet 3: ";
  const fs::path model = write("transcode.json", readerModel(false, "1", "copy.avi"));
  const Outcome simulation = in(folder_, qx() + " sim " + quoted(model));
  EXPECT_EQ(simulation.status, 0) << simulation.out;
  EXPECT_NE(simulation.out.find("warning: dspshared:system:libTerminateAvReadLibW: The media "
                                "reader warns at the end of the run: " +
                                skipped),
            std::string::npos)
      << simulation.out;
  const fs::path program = generateAndBuild(model, folder_ / "code");
  const Outcome run = runProgram(folder_, program);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.rfind("Warning: " + skipped, 0), 0u) << run.out;
}

TEST_F(CodegenCommandTest, AFailedCreatePrintsTheErrorUnloadsAndTheStepsDoNothing) {
  // Generation runs the block's start without starting the writer, so a name in a missing folder
  // is first met when the program runs.
  const fs::path program = generateAndBuild(
      write("model.json", patternAndToneModel("no-such-folder/clip.avi")), folder_ / "code/");
  const Outcome run = runProgram(folder_, program);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out.rfind("Error: ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("no-such-folder"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_FALSE(fs::exists(folder_ / "no-such-folder"));
}

// A program whose file is lost says so and ends with status 1, whether the file could not be
// finished (a file-size limit above what the steps write: they are gathered) or a step failed
// (a limit below it: the step's failure is a warning, the lost file the error at the end); the
// older file stays as it was and nothing else is left.
TEST_F(CodegenCommandTest, AProgramThatLosesItsFileEndsWithAFailure) {
  const struct {
    const char* what;  // what fails
    std::string model;
    const char* limit;  // kilobytes
    const char* output;
  } cases[] = {
      {"finishing", patternAndToneModel("clip.avi"), "20",
       "Error: Could not write 'clip.avi': File too large; the unfinished file was removed\n"},
      {"step", patternAndToneModel("clip.avi", "[120, 160]", "1.96"), "500",
       "Warning: Could not write 'clip.avi': File too large\n"
       "Error: 'clip.avi' was not written: an earlier step failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(folder_ / c.what);
    const fs::path program =
        generateAndBuild(write("model.json", c.model), folder_ / c.what / "code");
    const fs::path run = folder_ / c.what / "run";
    fs::create_directories(run);
    std::ofstream(run / "clip.avi") << "the older file";
    const Outcome outcome = in(run, std::string("trap '' XFSZ && ulimit -f ") + c.limit + " && " +
                                        "LSAN_OPTIONS=suppressions=" + QUARIX_LSAN_SUPPRESSIONS +
                                        " " + quoted(program));
    EXPECT_EQ(outcome.status, 1) << outcome.out;
    EXPECT_EQ(outcome.out, c.output);
    EXPECT_EQ(readFile(run / "clip.avi"), "the older file");
    EXPECT_EQ(std::distance(fs::directory_iterator(run), fs::directory_iterator()), 1);
  }
}

// Ctrl-C ends the program's steps as it ends a simulation's: the file is finished with the frames
// written, no working file is left, and the status is that of an interrupt.
TEST_F(CodegenCommandTest, CtrlCFinishesTheFileAndEndsWithTheInterruptStatus) {
  const fs::path program = generateAndBuild(
      write("model.json", patternAndToneModel("clip.avi", "[24, 32]", "600")), folder_ / "code");
  const fs::path run = folder_ / "run";
  const Outcome outcome =
      in(run, "{ LSAN_OPTIONS=suppressions=" + std::string(QUARIX_LSAN_SUPPRESSIONS) + " " +
                  quoted(program) +
                  " & pid=$!; for i in $(seq 3000); do find . -name '*part' -size +64k | grep -q . "
                  "&& break; sleep 0.01; done; kill -INT $pid; wait $pid; echo \"status $?\"; }");
  EXPECT_EQ(outcome.out, "status 130\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(run), fs::directory_iterator()), 1);
  const Outcome frames = in(run,
                            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=nb_read_frames -of csv=p=0 clip.avi");
  ASSERT_EQ(frames.status, 0) << frames.out;
  EXPECT_GT(std::stoi(frames.out), 0);
  EXPECT_LT(std::stoi(frames.out), 600 * 25);
}

// Two writers of different compressors, fed by one pattern and one tone.
const char* const kTwoWritersModel = R"j({"blocks": [
   {"name": "first", "type": "avsinkblock", "parameters": ["first.avi", "mjpeg", 2, "pcm_alaw",
      "Video and audio", 1, "AVI", "inherit", "RGB", "p", "c", "f", 75, 1]},
   {"name": "second", "type": "avsinkblock", "parameters": ["second.avi", "png", 2, "pcm_mulaw",
      "Video and audio", 1, "AVI", "inherit", "RGB", "p", "c", "f", 75, 1]},
   {"name": "pattern", "type": "TestPattern", "parameters": {"size": [8, 12], "rate": 25}},
   {"name": "tone", "type": "Tone", "parameters": {"sampleRate": 8000, "frameLength": 320,
      "dataType": "int16"}}],
 "lines": [{"from": "pattern:1", "to": "first:1"}, {"from": "tone:1", "to": "first:2"},
           {"from": "pattern:1", "to": "second:1"}, {"from": "tone:1", "to": "second:2"}],
 "stopTime": 0.2})j";

TEST_F(CodegenCommandTest, EachGeneratedWriterKeepsItsOwnCompressors) {
  const fs::path model = write("two.json", kTwoWritersModel);
  const fs::path program = generateAndBuild(model, folder_ / "code");
  const struct {
    const char* how;
    std::string command;
  } runs[] = {
      {"qx sim", qx() + " sim " + quoted(model)},
      {"generated program", "LSAN_OPTIONS=suppressions=" + std::string(QUARIX_LSAN_SUPPRESSIONS) +
                                " " + quoted(program)}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.how);
    const fs::path folder = folder_ / (std::string("run-") + std::to_string(&r - runs));
    const Outcome run = in(folder, r.command);
    ASSERT_EQ(run.status, 0) << run.out;
    const struct {
      const char* file;
      const char* codecs;
    } files[] = {{"first.avi", "mjpeg\npcm_alaw\n"}, {"second.avi", "png\npcm_mulaw\n"}};
    for (const auto& f : files) {
      SCOPED_TRACE(f.file);
      const Outcome probe = in(folder,
                               "ffprobe -v error -show_entries stream=codec_name -of "
                               "csv=p=0 " +
                                   std::string(f.file));
      ASSERT_EQ(probe.status, 0) << probe.out;
      EXPECT_EQ(probe.out, f.codecs);
    }
  }
}

// The generated output and initialize functions, driven step by step by a harness that reads
// the flag outputs (the signals are statics of the program's one file).
TEST_F(CodegenCommandTest, TheGeneratedEndOfLoopFlagRisesWhenTheLastPlayEnds) {
  ASSERT_EQ(
      in(folder_, qx() + " sim " + quoted(write("clip.json", patternAndToneModel("clip.avi"))))
          .status,
      0);
  const struct {
    const char* what;
    bool playRepeatedly;
    const char* timesToPlay;
    int endsOfFile;  // when the flag rises; 0: never
  } cases[] = {
      {"play repeatedly off: at the first end of file", false, "3", 1},
      {"three plays: at the third", true, "3", 3},
      {"forever: never", true, R"j({"class": "double", "size": [1, 1], "data": ["Inf"]})j", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path code = folder_ / ("code-" + std::to_string(&c - cases));
    const Outcome generated = in(
        folder_,
        qx() + " codegen " +
            quoted(write("reader.json", readerModel(c.playRepeatedly, c.timesToPlay, "copy.avi"))) +
            " " + quoted(code));
    ASSERT_EQ(generated.status, 0) << generated.out;
    std::ofstream(code / "harness.c") << R"j(#define main generated_main
#include "model.c"
#undef main
int main(void)
{
  int step;
  b0_reader_start();
  b0_reader_initialize();
  for (step = 0; step < 34; ++step) {
    b0_reader_output();
    printf("%d%d\n", b0_reader_out2[0], b0_reader_out3[0]);
  }
  b0_reader_terminate();
  return 0;
}
)j";
    const std::string support = QUARIX_CODEGEN_SUPPORT_DIR;
    const Outcome built =
        in(code, std::string("cc -std=c99 -Wall -Wextra -Werror ") + kSanitizerFlags + " -I" +
                     support + "/shared_dspblks/include -I" + support +
                     "/shared_dspvision_mmio harness.c " + support +
                     "/shared_dspblks/include/HostLib_zeb.c " + support +
                     "/shared_dspvision_mmio/HostLib_MMFile.c " + support +
                     "/shared_dspvision_mmio/HostLib_Multimedia.c -Wl,-rpath," +
                     QUARIX_RUNTIME_LIBRARY_DIR + " -ldl -lm -o harness");
    ASSERT_EQ(built.status, 0) << built.out;
    const Outcome run = runProgram(folder_, code / "harness");
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    std::string flags;
    int endsOfFile = 0, steps = 0;
    while (std::getline(lines, flags)) {
      ASSERT_EQ(flags.size(), 2u) << run.out;
      endsOfFile += flags[0] == '1';
      const bool raised = c.endsOfFile > 0 && endsOfFile >= c.endsOfFile;
      EXPECT_EQ(flags[1], raised ? '1' : '0') << "step " << steps;
      ++steps;
    }
    EXPECT_EQ(steps, 34);
    EXPECT_GE(endsOfFile, c.playRepeatedly ? 3 : 1);
  }
}

TEST_F(CodegenCommandTest, ModelsThatCannotBeGeneratedAreOneErrorLineAndWriteNothing) {
  const fs::path model = write("model.json", patternAndToneModel("clip.avi"));
  write("file", "not a folder");
  fs::create_directories(folder_ / "full");
  write("full/kept.txt", "kept");
  const struct {
    const char* what;
    std::string model;
    fs::path outdir;
    const char* identifier;
  } cases[] = {
      {"a block without a generator",
       R"j({"blocks": [{"name": "tone", "type": "Tone"}, {"name": "rec", "type": "Recorder"}],
           "lines": [{"from": "tone:1", "to": "rec:1"}], "steps": 2})j",
       folder_ / "out", "Quarix:codegen:noCode"},
      {"an unknown block", R"j({"blocks": [{"name": "x", "type": "noSuchBlock"}], "steps": 1})j",
       folder_ / "out", "Quarix:sim:unknownBlockType"},
      {"an unconnected input",
       R"j({"blocks": [{"name": "writer", "type": "avsinkblock", "parameters": ["a.wav",
           "None (uncompressed)", 2, "None (uncompressed)", "Audio only", 1, "WAV", "int16", "RGB",
           "p", "c", "f", 75, 1]}], "stopTime": 1})j",
       folder_ / "out", "Quarix:codegen:unconnectedInput"},
      {"a folder that holds files", readFile(model), folder_ / "full",
       "Quarix:codegen:outputExists"},
      {"a folder inside a file", readFile(model), folder_ / "file" / "out",
       "Quarix:codegen:cannotWrite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run =
        in(folder_, qx() + " codegen " + quoted(write("case.json", c.model)) + " " +
                        quoted(c.outdir) + " 2>&1 >/dev/null | grep -v '^generating'");
    EXPECT_EQ(run.out.rfind("error: " + std::string(c.identifier) + ": ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_FALSE(fs::exists(folder_ / "out"));
    EXPECT_EQ(readFile(folder_ / "full" / "kept.txt"), "kept");
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    }
  }
}

// The generated project builds optimised unless its user names a build type.
TEST_F(CodegenCommandTest, TheGeneratedProjectIsOptimisedUnlessABuildTypeIsGiven) {
  const fs::path code = folder_ / "code";
  const Outcome generated = in(
      folder_, qx() + " codegen " + quoted(write("model.json", patternAndToneModel("clip.avi"))) +
                   " " + quoted(code));
  ASSERT_EQ(generated.status, 0) << generated.out;
  const struct {
    const char* option;
    const char* buildType;
  } cases[] = {{"", "Release"}, {"-DCMAKE_BUILD_TYPE=Debug", "Debug"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buildType);
    const fs::path build = code / (std::string("build-") + c.buildType);
    const Outcome configured = in(code, "cmake -S . -B " + quoted(build) + " -G Ninja " + c.option);
    ASSERT_EQ(configured.status, 0) << configured.out;
    EXPECT_NE(readFile(build / "CMakeCache.txt")
                  .find(std::string("CMAKE_BUILD_TYPE:STRING=") + c.buildType + "\n"),
              std::string::npos);
  }
}

// The emitted C of two small models, reviewed once and kept, so that changes to it are seen.
// QUARIX_UPDATE_GOLDEN=1 writes them anew.
TEST_F(CodegenCommandTest, GeneratedCodeEqualsItsGoldenFile) {
  ASSERT_EQ(
      in(folder_, qx() + " sim " + quoted(write("clip.json", patternAndToneModel("clip.avi"))))
          .status,
      0);
  const struct {
    const char* golden;
    std::string model;
  } cases[] = {
      {"pattern_tone_writer.c", patternAndToneModel("clip.avi")},
      {"reader_writer.c", readerModel(false, "3", "copy.avi")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const fs::path code = folder_ / (std::string("code-") + c.golden);
    const Outcome run =
        in(folder_, qx() + " codegen " + quoted(write("model.json", c.model)) + " " + quoted(code));
    ASSERT_EQ(run.status, 0) << run.out;
    const fs::path golden = fs::path(QUARIX_CODEGEN_GOLDEN_DIR) / c.golden;
    const std::string text = readFile(code / "model.c");
    if (std::getenv("QUARIX_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << text;
    EXPECT_EQ(text, readFile(golden));
  }
}

}  // namespace
