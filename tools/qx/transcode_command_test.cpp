// qx transcode as users run it: the real qx binary reads files the ffmpeg tool made through the
// reader block and writes them through the writer block; FFmpeg's own libraries judge the
// results against the input (uncompressed types exactly, MPEG4 within 30 dB).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "media_files.h"
#include "media_readback.h"
#include "quarix/testing.h"

namespace {

namespace fs = std::filesystem;

using avwrite::testing::MediaReadback;
using avwrite::testing::readMedia;
using quarix::testing::ProgramRun;

// 10 pictures of 64 x 48 at 25 frames per second and 0.4 s of a stereo tone at 8000 Hz, as
// uncompressed AVI holds them.
constexpr const char* kUncompressedClip =
    "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=8000 "
    "-t 0.4 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -ac 2";

// Runs the qx binary through a shell in a folder of generated media, then reads the files back
// with separate tools and compares them with the input. GoogleTest builds the fixture anew for
// each test and SetUp puts clip.avi there first, so a test starts from that one file and adds what
// else it needs. Some tests check what a good run writes: samples, pictures, timing, streams.
// Others check what a failed or interrupted run leaves: one error line and the same names in the
// folder as before.
class TranscodeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { clip_ = media_.make("clip.avi", kUncompressedClip); }

  // qx transcode ARGUMENTS, run in the media folder.
  ProgramRun transcode(const std::string& arguments) const {
    // The arguments reach the shell unquoted, so one string can hold several of them; a name with
    // spaces would need its own quotes. File names are relative to the media folder because of the
    // cd.
    return quarix::testing::runProgram("cd " + quarix::testing::shellQuoted(folder().string()) +
                                       " && " + QX_BINARY + " transcode " + arguments);
  }
  const fs::path& folder() const { return media_.path(); }
  // Names only, not contents, so a test that must know an older file is unchanged reads it as
  // well. Names starting with a dot are listed too, so a hidden working file left behind shows up.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
      names.insert(entry.path().filename());
    return names;
  }

  quarix::testing::MediaFolder media_;
  fs::path clip_;
};

// Exact equality suits only outputs that hold 16-bit samples without loss. A failed ASSERT here
// returns from this helper alone; the calling test goes on.
void expectSameSound(const MediaReadback& in, const MediaReadback& out) {
  ASSERT_TRUE(out.audio.present);
  EXPECT_EQ(out.audio.sampleRate, in.audio.sampleRate);
  EXPECT_EQ(out.audio.channels, in.audio.channels);
  EXPECT_EQ(out.audio.samples, in.audio.samples);
}

TEST_F(TranscodeCommandTest, UncompressedAviIntoUncompressedTypesIsExact) {
  const MediaReadback in = readMedia(clip_.string());
  ASSERT_EQ(in.error, "");
  // 25 pictures a second for 0.4 s. Fixing the counts first keeps the later comparisons from
  // passing on two empty lists.
  ASSERT_EQ(in.video.rgb.size(), 10u);
  // 8000 Hz for 0.4 s is 3200 samples in each of 2 channels. The plan makes audio frames of 8000 /
  // 25 = 320 samples, so the sound fills exactly 10 frames and no silence is added at the end,
  // which the exact comparison relies on.
  ASSERT_EQ(in.audio.samples.size(), 2u * 3200);
  const struct {
    const char* output;
    const char* container;
    bool video;
  } cases[] = {{"out.wav", "wav", false}, {"out.flac", "flac", false}, {"out.avi", "avi", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ProgramRun run = transcode("clip.avi " + std::string(c.output));
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind from position 0 can match only at the start, so this is a prefix test; the text after
    // the bracket is left open.
    EXPECT_EQ(run.out.rfind("wrote " + std::string(c.output) + " (", 0), 0u) << run.out;
    const MediaReadback out = readMedia((folder() / c.output).string());
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.container, c.container);
    expectSameSound(in, out);
    EXPECT_EQ(out.video.present, c.video);
    if (!c.video) continue;
    EXPECT_EQ(out.video.frameRate, 25);
    EXPECT_EQ(out.video.width, 64);
    EXPECT_EQ(out.video.rgb, in.video.rgb);
  }
}

TEST_F(TranscodeCommandTest, Mpeg4KeepsEveryPictureWithin30Decibels) {
  // Gradients, which 4:2:0 pictures keep well (sharp colour edges lose their colour to it).
  const fs::path smooth = media_.make(
      "smooth.avi",
      "-f lavfi -i gradients=size=64x48:rate=25 -f lavfi -i sine=sample_rate=8000 -t 0.4 "
      "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -ac 2");
  const ProgramRun run = transcode("smooth.avi out.mp4");
  ASSERT_EQ(run.status, 0) << run.err;
  const MediaReadback in = readMedia(smooth.string());
  const MediaReadback out = readMedia((folder() / "out.mp4").string());
  ASSERT_EQ(out.error, "");
  EXPECT_EQ(out.video.codec, "h264");
  // The loop below indexes both lists by the input's count, so a missing picture has to end the
  // test here.
  ASSERT_EQ(out.video.rgb.size(), in.video.rgb.size());
  for (size_t k = 0; k < in.video.rgb.size(); ++k) {
    // By the usual definition for 8-bit pictures, 30 dB is a mean squared error of 255 * 255 /
    // 1000, about 65, or roughly 8 levels out of 255. Each picture is held to it, so one bad
    // picture cannot hide in an average.
    EXPECT_GE(avwrite::testing::psnr(in.video.rgb[k], out.video.rgb[k]), 30.0) << "picture " << k;
  }
  // AAC does not give the samples back exactly, so the sound is checked by its codec, rate and
  // channels only.
  EXPECT_EQ(out.audio.codec, "aac");
  EXPECT_EQ(out.audio.sampleRate, 8000);
  EXPECT_EQ(out.audio.channels, 2);
}

// A file's timing as the ffmpeg tools see it: the pictures ffprobe counts, the frame rate the file
// states, and the seconds of sound ffmpeg decodes.
struct Timing {
  long long pictures = 0;
  std::string frameRate;
  double pictureSeconds = 0, soundSeconds = 0;
};

// Needs a file with both a video and an audio stream: std::stoll and std::stod throw on text
// without a number, which fails the test.
Timing timingOf(const fs::path& file) {
  Timing t;
  const std::string quoted = quarix::testing::shellQuoted(file.string());
  // With -count_frames ffprobe decodes the stream and counts what comes out, so the number does
  // not rest on what the file's header claims.
  const ProgramRun frames = quarix::testing::runProgram(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 " +
      quoted);
  t.pictures = std::stoll(frames.out);
  t.frameRate = quarix::testing::probeStream(file, "v:0").at("r_frame_rate");
  const size_t slash = t.frameRate.find('/');
  // The rate is a fraction, so the duration is pictures times denominator over numerator: 4
  // pictures at 1/2 last 4 * 2 / 1 = 8 s.
  t.pictureSeconds = t.pictures * std::stod(t.frameRate.substr(slash + 1)) /
                     std::stod(t.frameRate.substr(0, slash));
  const double rate = std::stod(quarix::testing::probeStream(file, "a:0").at("sample_rate"));
  // Mixing down to one channel makes the byte count independent of the channels: each sample is 2
  // bytes, so 6400 bytes at 8000 Hz are 6400 / 2 / 8000 = 0.4 s.
  const ProgramRun sound = quarix::testing::runProgram("ffmpeg -v error -i " + quoted +
                                                       " -map 0:a:0 -f s16le -ac 1 - | wc -c");
  t.soundSeconds = std::stod(sound.out) / 2 / rate;
  return t;
}

// Each pass keeps the source's pictures, frame rate and duration, as ffmpeg's own transcode does;
// sound ends with the pictures, give or take an AAC encoder's padding.
TEST_F(TranscodeCommandTest, PassesKeepThePicturesRateAndDurationOfTheSource) {
  // A picture every two seconds: 8 s hold only 4 pictures, so one lost or repeated picture moves
  // the duration by 2 s.
  media_.make("slides.mp4",
              "-f lavfi -i testsrc=size=64x48:rate=0.5 -f lavfi -i sine=sample_rate=8000 -t 8 "
              "-c:v libx264 -pix_fmt yuv420p -c:a aac");
  media_.make("ffmpeg.mp4",
              "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=sample_rate=8000 -t 1 "
              "-c:v libx264 -pix_fmt yuv420p -c:a aac");
  // The third source is an MP4 file that qx itself wrote, so its own output is also tested as an
  // input.
  ASSERT_EQ(transcode("clip.avi ours.mp4").status, 0);
  const char* const sources[] = {"slides.mp4", "ffmpeg.mp4", "ours.mp4"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const Timing original = timingOf(folder() / source);
    std::string input = source;
    // Each output is the next pass's input, while every comparison is with the first source, so
    // small errors that add up from pass to pass are caught too.
    for (const char* output : {"one.avi", "two.mp4", "three.avi"}) {
      SCOPED_TRACE(output);
      const ProgramRun run = transcode(input + " " + output);
      ASSERT_EQ(run.status, 0) << run.err;
      const Timing t = timingOf(folder() / output);
      EXPECT_EQ(t.pictures, original.pictures);
      EXPECT_EQ(t.frameRate, original.frameRate);
      EXPECT_NEAR(t.pictureSeconds, original.pictureSeconds, 1e-9);
      // The sound is written in whole frames, one to a picture, with the last one filled with
      // silence, so it may not end before the pictures.
      EXPECT_GE(t.soundSeconds, t.pictureSeconds - 1e-9);
      // An AAC frame is 1024 samples, 0.128 s at 8000 Hz, so the margin leaves room for one extra
      // frame but not for two.
      EXPECT_LT(t.soundSeconds, t.pictureSeconds + 0.15);
      input = output;
    }
  }
}

// The output states the rate as the input does, a fraction of whole numbers.
TEST_F(TranscodeCommandTest, TheFrameRateIsWrittenAsTheFileStatesIt) {
  // The plan holds the rate as a double, so these fractions test that the same whole numbers come
  // out again. The first is 14.999925, only 0.000075 below 15, and must not be rounded to it; the
  // last is below one picture a second.
  for (const char* rate : {"599997/40000", "30000/1001", "1/2"}) {
    SCOPED_TRACE(rate);
    media_.make("rate.avi", "-f lavfi -i testsrc=size=64x48:rate=" + std::string(rate) +
                                " -frames:v 3 -c:v rawvideo -pix_fmt bgr24");
    // Makes sure the input states the rate as meant, so that a mismatch further down belongs to
    // the transcode and not to the making of the input.
    ASSERT_EQ(quarix::testing::probeStream(folder() / "rate.avi", "v:0").at("r_frame_rate"), rate);
    for (const char* output : {"out.avi", "out.mp4"}) {
      SCOPED_TRACE(output);
      const ProgramRun run = transcode("rate.avi " + std::string(output));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(quarix::testing::probeStream(folder() / output, "v:0").at("r_frame_rate"), rate);
      // Removed so that the next rate's probe can only see a file written by its own run.
      fs::remove(folder() / output);
    }
  }
}

// Hashes the stored packets without decoding them, so equal sums mean equal bytes, and only files
// of the same codec can be compared. Without the copy, ffmpeg would turn the sound into 16-bit
// samples first and differences in the lower bits would vanish.
std::string soundMd5(const fs::path& file) {
  return quarix::testing::runProgram("ffmpeg -v error -i " +
                                     quarix::testing::shellQuoted(file.string()) +
                                     " -map 0:a:0 -c:a copy -f md5 -")
      .out;
}

// 64-bit integer sound stays 64-bit in WAV, sample for sample; FLAC keeps 24 bits and says so.
TEST_F(TranscodeCommandTest, SixtyFourBitSoundKeepsItsWidthOrSaysWhatIsKept) {
  media_.make("s64.wav",
              "-f lavfi -i 'aevalsrc=exprs=sin(440*2*PI*t)*0.9:s=8000' -t 0.5 -c:a pcm_s64le");
  ASSERT_EQ(quarix::testing::probeStream(folder() / "s64.wav", "a:0").at("codec_name"),
            "pcm_s64le");
  const ProgramRun wav = transcode("s64.wav out.wav");
  ASSERT_EQ(wav.status, 0) << wav.err;
  EXPECT_NE(wav.out.find("of 64 bits"), std::string::npos) << wav.out;
  // With 64 sound bits and no compressor asked for, the plan names pcm_s64le itself, since the
  // writer's own WAV sound stops at 32 bits.
  EXPECT_EQ(quarix::testing::probeStream(folder() / "out.wav", "a:0").at("codec_name"),
            "pcm_s64le");
  // The samples travel as doubles, exact to 53 significant bits, which is enough here because
  // aevalsrc computes them as doubles. Without video a frame is a hundredth of a second, 80
  // samples, so the 4000 samples fill 50 frames and no silence changes the sum.
  EXPECT_EQ(soundMd5(folder() / "out.wav"), soundMd5(folder() / "s64.wav"));
  const ProgramRun flac = transcode("s64.wav out.flac");
  ASSERT_EQ(flac.status, 0) << flac.err;
  EXPECT_NE(flac.out.find("the 64-bit samples are written with 24 bits, the most FLAC holds"),
            std::string::npos)
      << flac.out;
  // FFmpeg decodes 24-bit FLAC into 32-bit samples, so the sample format would not show the width;
  // this field does.
  EXPECT_EQ(quarix::testing::probeStream(folder() / "out.flac", "a:0").at("bits_per_raw_sample"),
            "24");
}

TEST_F(TranscodeCommandTest, StreamsAsAskedOrAsTheNameSays) {
  // The streams follow from an option, from the output's extension or from the typed one. An
  // extension that says nothing, as in out.sound, needs --type.
  const struct {
    const char* arguments;
    const char* output;
    bool video;
    bool audio;
  } cases[] = {
      {"--video-only", "out.avi", true, false},
      {"--audio-only", "out.avi", false, true},
      {"", "out.m4a", false, true},
      {"", "out.m4v", true, false},
      {"--type wav --compressor pcm_s24le", "out.sound", false, true},
      // --type as people type it: an extension, in any case.
      {"--type m4a", "tune.m4a", false, true},
      {"--type MP4", "film.mp4", true, true},
      {"--type Avi", "clip2.avi", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + " " + c.output);
    const ProgramRun run = transcode("clip.avi " + std::string(c.output) + " " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const MediaReadback out = readMedia((folder() / c.output).string());
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.video.present, c.video);
    EXPECT_EQ(out.audio.present, c.audio);
    if (c.video) {
      EXPECT_EQ(out.video.rgb.size(), 10u);
    }
  }
  // The file holds audio alone, so the plan gives --compressor to the sound; with video in the
  // file it would go to the pictures.
  EXPECT_EQ(readMedia((folder() / "out.sound").string()).audio.codec, "pcm_s24le");
}

TEST_F(TranscodeCommandTest, FailuresAreOneLineAndWriteNothing) {
  std::ofstream(folder() / "notes.txt") << "no media in here\n";
  media_.make("sound.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.1");
  // Cut before the chunk of its sixth picture, with its index.
  media_.write("cut.avi", quarix::testing::readFile(clip_).substr(
                              0, quarix::testing::packetPlaces(clip_, "v")[5].position - 8));
  // Taken once all the inputs exist, so any name that appears later comes from a run.
  const std::set<std::string> before = entries();
  // The cases fail at different stages. An unknown type, or a type that takes no video, is refused
  // before the input is opened, so the message names the type or the output; a missing stream is
  // found from the input and names that. cut.avi ends 8 bytes, one AVI chunk header, before its
  // sixth picture's data, so its run fails after it has started, when working files have to be
  // cleared away.
  const struct {
    const char* arguments;
    const char* error;
  } cases[] = {
      {"missing.avi out.wav", "error: Quarix:mediainfo:cannotRead: "},
      {"notes.txt out.wav", "error: dspshared:graphprobe:unhandledCase: "},
      {"clip.avi no/such/folder/out.wav",
       "error: Quarix:qx:cannotWrite: Cannot write no/such/folder/out.wav: No such file or "
       "directory."},
      {"clip.avi clip.avi/out.wav",
       "error: Quarix:qx:cannotWrite: Cannot write clip.avi/out.wav: Not a directory."},
      {"clip.avi out.mkv", "error: Quarix:transcode:unknownType: The extension of out.mkv "},
      {"clip.avi out.avi --type MKV", "error: Quarix:transcode:unknownType: 'MKV' "},
      {"clip.avi out.wav --video-only", "error: Quarix:transcode:noVideo: WAV files "},
      {"sound.wav out.avi --video-only", "error: Quarix:transcode:noVideo: sound.wav "},
      {"sound.wav out.m4v", "error: Quarix:transcode:noVideo: sound.wav "},
      {"clip.avi out.avi --compressor no-such-codec",
       "error: dspshared:system:libCreateAvWriteLib: "},
      {"cut.avi out.avi",
       "error: dspshared:system:libOutAvReadLib: The media reader failed while reading: 'cut.avi' "
       "ends early: its "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = transcode(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Checked after each case, so a leftover is reported under the command that made it.
    EXPECT_EQ(entries(), before);
  }
}

// A file-size limit that lets the steps through but not the finished file: the writer's reason
// is the error, and the older output stays as it was.
TEST_F(TranscodeCommandTest, AnOutputThatCannotBeFinishedGivesTheWritersReason) {
  std::ofstream(folder() / "out.avi") << "the old file\n";
  const std::set<std::string> before = entries();
  // An ignored signal stays ignored in the programs a shell starts, so passing the limit makes
  // qx's write fail with an error instead of killing it. The pictures alone take 10 * 64 * 48 * 3
  // = 92160 bytes, well over 20 blocks whether the shell counts them as 512 or 1024 bytes.
  const ProgramRun run = quarix::testing::runProgram(
      "cd " + quarix::testing::shellQuoted(folder().string()) +
      " && trap '' XFSZ && ulimit -f 20 && " + QX_BINARY + " transcode clip.avi out.avi");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("error: dspshared:system:libTerminateAvWriteLib: The media writer could "
                          "not finish the file: Could not write 'out.avi': File too large",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(entries(), before);
  // The old file's name was in the folder before the run, so only its content shows that it was
  // not replaced.
  std::ifstream old(folder() / "out.avi");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old file\n");
}

// The output's working name and the writer's own working name within it both stay within the
// file system's name limit.
TEST_F(TranscodeCommandTest, TheLongestLegalOutputNameIsWritten) {
  // 251 + 4 = 255 bytes, the longest name common Linux file systems take, so a working name made
  // by adding to this one would be refused.
  const std::string output = std::string(251, 'n') + ".avi";
  const ProgramRun run = transcode("clip.avi " + output);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(entries(), (std::set<std::string>{"clip.avi", output}));
  EXPECT_EQ(readMedia((folder() / output).string()).video.rgb.size(), 10u);
}

TEST_F(TranscodeCommandTest, ALongTranscodeShowsItsProgressOfTheSourcesDuration) {
  media_.make("long.avi", "-f lavfi -i testsrc=size=320x240:rate=25 -t 10 -c:v mpeg4");
  // script runs the command on a terminal of its own, which the progress display needs. Its -e
  // option passes on the status of qx, so the check below is not about script, and the recording
  // goes to /dev/null.
  const ProgramRun run = quarix::testing::runProgram(
      "cd " + quarix::testing::shellQuoted(folder().string()) + " && script -qec " +
      quarix::testing::shellQuoted(std::string(QX_BINARY) + " transcode long.avi out.mj2") +
      " /dev/null");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" s of 10.0 s ("), std::string::npos) << run.out;
}

TEST_F(TranscodeCommandTest, CtrlCLeavesTheOutputAsItWas) {
  // JPEG 2000 pictures take long enough to write that the signal comes in the middle: once the
  // file being written shows in the folder, whatever its name.
  media_.make("long.avi", "-f lavfi -i testsrc=size=320x240:rate=25 -t 20 -c:v mpeg4");
  std::ofstream(folder() / "out.mj2") << "the old file\n";
  const std::set<std::string> before = entries();
  // The folder holds clip.avi, long.avi and out.mj2, so the loop waits for a fourth name; ls -A
  // counts hidden names as entries() does. kill -0 ends the wait if qx has already gone, which
  // would otherwise last forever. A shell without job control starts background commands with
  // SIGINT ignored, so qx reacts only if it sets its own handler.
  const ProgramRun run = quarix::testing::runProgram(
      "cd " + quarix::testing::shellQuoted(folder().string()) + " && { " + QX_BINARY +
      " transcode long.avi out.mj2 & pid=$!; "
      "until [ $(ls -A | wc -l) -gt " +
      std::to_string(before.size()) +
      " ] || ! kill -0 $pid; do sleep 0.01; done; "
      "kill -INT $pid; wait $pid; echo \"status $?\"; }");
  // 130 is 128 plus 2, the number of SIGINT. The whole output is compared, so qx itself must have
  // printed nothing to it.
  EXPECT_EQ(run.out, "status 130\n") << run.err;
  EXPECT_EQ(run.err.rfind("error: Quarix:qx:interrupted: Interrupted transcoding long.avi: ", 0),
            0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(entries(), before);
  std::ifstream old(folder() / "out.mj2");
  const std::string kept(std::istreambuf_iterator<char>(old), {});
  // Compared inside EXPECT_TRUE so that a mismatch prints a size and not a whole binary file.
  EXPECT_TRUE(kept == "the old file\n") << kept.size() << " bytes";
}

}  // namespace
