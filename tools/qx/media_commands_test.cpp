// qx mediainfo, qx codecs and qx play as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media_files.h"
#include "quarix/testing.h"

namespace {

using quarix::testing::MediaFolder;
using quarix::testing::shellQuoted;

// The arguments are pasted into one command line as they are, so a caller passes each path through
// shellQuoted; a space in a folder name would otherwise split it into two words.
quarix::testing::ProgramRun qx(const std::string& arguments) {
  return quarix::testing::runProgram(std::string(QX_BINARY) + " " + arguments);
}

TEST(QxMediaInfo, PrintsTheStructureReadablyAndAsTypedJsonThatLoadsBack) {
  const MediaFolder folder;
  // The clip has both a video and an audio stream and lasts 0.3 s; its 64x48 size is what
  // videoWidthInPixels must report below.
  const auto clip = folder.make(
      "clip.mp4", "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine -t 0.3 -c:v mpeg4");
  const auto plain = qx("mediainfo " + shellQuoted(clip.string()));
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Each text holds the two-space indent and the line's end, so a value with something after it
  // does not match: 64 fails against 640. 'RGB ' keeps its trailing space, which makes it four
  // characters.
  for (const char* line : {"  hasVideo: true\n", "  videoWidthInPixels: 64\n",
                           "  useMediaReader: true\n", "  videoFormat: 'RGB '\n"}) {
    EXPECT_NE(plain.out.find(line), std::string::npos) << line << plain.out;
  }
  const auto typed = qx("--json mediainfo " + shellQuoted(clip.string()));
  ASSERT_EQ(typed.status, 0) << typed.err;
  // The output is stored byte for byte, final newline included, so what load reads is exactly what
  // qx printed.
  const auto saved = folder.write("info.json", typed.out);
  // The saved form loads back as the same structure.
  const auto loaded = qx("--json call load " + shellQuoted("\"" + saved.string() + "\""));
  // Comparing the printed text covers every field and its class at once. A failed load would print
  // something else, so this line catches that too, with the error as its message.
  EXPECT_EQ(loaded.out, typed.out) << loaded.err;
}

// After the structure, what ffprobe shows first: container, codecs, duration, frame counts, and
// rates and rotation as the file states them.
TEST(QxMediaInfo, ShowsContainerCodecsDurationFramesRatesAndRotation) {
  const MediaFolder folder;
  // At 30000/1001 frames a second, frame 30 starts at 29 * 1001 / 30000 = 0.968 s, still inside
  // the one second asked for. The file so holds 30 frames lasting 30 * 1001 / 30000 = 1.001 s, the
  // duration expected below.
  const auto ntsc =
      folder.make("ntsc.mp4", "-f lavfi -i testsrc=size=64x48:rate=30000/1001 -t 1 -c:v libx264");
  // The streams are copied, not encoded again, so only the rotation differs from the first file.
  // The size must stay 64 x 48: a reader that applied the 90 degrees would show 48 x 64.
  const auto rotated = folder.make(
      "rotated.mp4", "-i " + shellQuoted(ntsc.string()) + " -c copy -metadata:s:v:0 rotate=90");
  // Frame counts follow from rate and length: thirty.avi has 30 * 0.2 = 6 frames. Each row lists
  // only the lines that matter for its file; other output is allowed.
  const struct {
    std::filesystem::path file;
    std::vector<std::string> lines;
  } cases[] = {
      {ntsc,
       {"container: mov,mp4,m4a,3gp,3g2,mj2 (QuickTime / MOV), 1.001 s",
        "stream 0: video, h264, 64 x 48, 30000/1001 (29.97) frames/s, 30 frames"}},
      {rotated,
       {"stream 0: video, h264, 64 x 48, 30000/1001 (29.97) frames/s, 30 frames, rotation 90 "
        "degrees (not applied: frames are read as stored)"}},
      // 30 frames a second, which the structure's 1e7 / 333333 shows as 30.00003.
      {folder.make("thirty.avi", "-f lavfi -i testsrc=size=32x24:rate=30 -t 0.2 -c:v mjpeg"),
       {"container: avi (AVI (Audio Video Interleaved)), 0.200 s",
        "stream 0: video, mjpeg, 32 x 24, 30 frames/s, 6 frames"}},
      {folder.make("tone.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.5 -c:a pcm_s16le"),
       {"container: wav (WAV / WAVE (Waveform Audio)), 0.500 s",
        "stream 0: audio, pcm_s16le, 8000 Hz, 1 channel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const auto run = qx("mediainfo " + shellQuoted(c.file.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : c.lines) {
      // The newlines on both sides demand a whole line. The line for the unrotated file must
      // therefore end at "30 frames", and would fail if a rotation were added to it.
      EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.out;
    }
  }
}

TEST(QxMediaInfo, AMissingFileIsAOneLineError) {
  const auto run = qx("mediainfo /no/such/clip.mp4");
  EXPECT_EQ(run.status, 1);
  // The whole of standard error is compared, so a second line or a changed word fails the test.
  EXPECT_EQ(run.err,
            "error: Quarix:mediainfo:cannotRead: The media file '/no/such/clip.mp4' cannot be "
            "read: No such file or directory.\n");
}

TEST(QxCodecs, ListsOneCompressorALine) {
  const struct {
    const char* kind;
    const char* present;
  } cases[] = {{"audio", "pcm_s16le"}, {"video", "mjpeg"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.kind);
    const auto run = qx(std::string("codecs ") + row.kind);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    bool found = false;
    // A name counts only if it fills its line, so a listing that adds a description or puts two
    // names on a line fails. Once found is true it stays true for the remaining lines.
    for (std::string line; std::getline(lines, line);) found = found || line == row.present;
    EXPECT_TRUE(found) << run.out;
  }
  // An unknown kind is bad usage, status 2, and not a failed command, status 1.
  EXPECT_EQ(qx("codecs subtitles").status, 2);
}

TEST(QxPlay, ReportsTheStepsFramesSamplesAndEndsOfFileOfThePlays) {
  const MediaFolder folder;
  // The video has 10 frames a second and the sound 8000 samples a second in two channels. Raw
  // video and PCM sound keep the counts exact, with no encoder padding at either end.
  const auto clip = folder.make("clip.avi",
                                "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i "
                                "sine=sample_rate=8000 -t 1 -c:v rawvideo -pix_fmt bgr24 "
                                "-c:a pcm_s16le -ac 2");
  const auto sound = folder.make("tone.wav", "-f lavfi -i sine=sample_rate=8000 -t 0.5");
  const auto silent = folder.make(
      "silent.avi", "-f lavfi -i testsrc=size=32x16:rate=25 -t 0.2 -c:v rawvideo -pix_fmt bgr24");
  // With sound, a step lasts one audio frame: 400 / 8000 = 0.05 s, so one second takes 20 steps,
  // and the 10 stored pictures give 20 video frames, one a step. With 800 samples a step is 0.1 s,
  // and two plays of 10 steps end at steps 10 and 20. Without sound the picture rate sets the
  // step: 1 / 25 = 0.04 s. Sizes are rows by columns, so 64x48 video appears as 48x64, and 4:2:2
  // halves the columns of both colour planes to 32.
  const struct {
    std::string arguments;
    std::string report;  // after the file name
  } cases[] = {
      {shellQuoted(clip.string()) + " --frame-length 400",
       ": 20 steps of 0.05 s (1 s)\nvideo: 20 frames of 48x64x3 uint8 (RGB)\n"
       "audio: 20 frames of 400x2 int16 (8000 samples a channel)\nend of file: at step 20\n"},
      {shellQuoted(clip.string()) +
           " --plays 2 --colour 'YCbCr 4:2:2' --video-type single --frame-length 800",
       ": 20 steps of 0.1 s (2 s)\n"
       "video: 20 frames of 48x64 single + 48x32 single + 48x32 single (YCbCr 4:2:2)\n"
       "audio: 20 frames of 800x2 int16 (16000 samples a channel)\n"
       "end of file: at steps 10, 20\n"},
      {shellQuoted(silent.string()) + " --colour Intensity --video-type double",
       ": 5 steps of 0.04 s (0.2 s)\nvideo: 5 frames of 16x32 double (Intensity)\n"
       "end of file: at step 5\n"},
      {shellQuoted(sound.string()) + " --frame-length 1000 --audio-type double",
       ": 4 steps of 0.125 s (0.5 s)\naudio: 4 frames of 1000x1 double (4000 samples a channel)\n"
       "end of file: at step 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = qx("play " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The report starts at the first colon, which drops the file name before it; the folder's path
    // must hold no colon. Output without any colon makes substr throw, which also fails the test.
    EXPECT_EQ(run.out.substr(run.out.find(':')), c.report);
  }
}

TEST(QxPlay, FaultsAreOneLineErrors) {
  const MediaFolder folder;
  const auto notes = folder.write("notes.avi", "These are notes, not a film.\n");
  // This clip is readable, so the two rows that use it get past opening the file and fail on their
  // option texts.
  const auto clip =
      folder.make("clip.avi", "-f lavfi -i testsrc=size=16x8:rate=10 -t 0.2 -c:v rawvideo");
  const auto fifo = folder.path() / "fifo.avi";
  // Without the pipe the row below would meet a missing file instead of one that is not regular,
  // so the test stops here if it cannot be made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The row with --plays 0 also names a missing file: status 2 rather than 1 shows that the option
  // is refused before the file is looked at.
  const struct {
    std::string arguments;
    int status;
    std::string error;  // the start of standard error
  } cases[] = {
      {"/no/such/clip.avi", 1, "error: Quarix:mediainfo:cannotRead: "},
      // Refused at once, where it used to wait for a writer past Ctrl-C.
      {shellQuoted(fifo.string()), 1,
       "error: Quarix:mediainfo:cannotRead: The media file '" + fifo.string() +
           "' cannot be read: not a regular file."},
      // Never fetched from the network.
      {"http://127.0.0.1:9/clip.avi", 1, "error: Quarix:mediainfo:cannotRead: "},
      {shellQuoted(notes.string()), 1, "error: "},
      {"/no/such/clip.avi --plays 0", 2, ""},
      // Texts the block judges.
      {shellQuoted(clip.string()) + " --video-type int64", 1,
       "error: dspshared:system:outputDataTypeUnknown: "},
      {shellQuoted(clip.string()) + " --colour rgb", 1,
       "error: dspshared:system:libCreateAvReadLib: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = qx("play " + c.arguments);
    EXPECT_EQ(run.status, c.status);
    // rfind with position 0 tests only the start of the text. An empty expected error matches
    // anything, so for the usage row the status alone decides.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    // The one-line rule is checked for failed commands only; a usage error may take several lines.
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

// A source cut short ends the play in an error that says so, after the report of what came before
// the cut;
// a packet that cannot be decoded is skipped with a warning that counts it, and the play goes on.
TEST(QxPlay, ADamagedSourceIsReportedAndAnUndecodablePacketSkipped) {
  const MediaFolder folder;
  const auto whole =
      folder.make("whole.avi", "-f lavfi -i testsrc=size=32x24:rate=10 -frames:v 20 -c:v rawvideo");
  // Packets count from 0, so place 11 is the twelfth. An AVI chunk has an 8-byte header, its id
  // and size, before its data; cutting there keeps packets 0 to 10 whole, the 11 frames expected
  // below, and leaves no trace of the next.
  const auto cutAvi =
      folder.write("cut.avi", quarix::testing::readFile(whole).substr(
                                  0, quarix::testing::packetPlaces(whole, "v")[11].position - 8));
  const auto flac = folder.make("whole.flac", "-f lavfi -i anoisesrc=r=8000:d=2:a=0.5");
  const std::string flacBytes = quarix::testing::readFile(flac);
  // Multiplying before dividing keeps the integer arithmetic right: 6 / 10 on its own would be 0.
  const auto cutFlac = folder.write("cut.flac", flacBytes.substr(0, flacBytes.size() * 6 / 10));
  const auto sound = folder.make(
      "sound.mp4", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3");
  std::string soundBytes = quarix::testing::readFile(sound);
  const quarix::testing::PacketPlace first = quarix::testing::packetPlaces(sound, "a")[0];
  // The packet is overwritten with as many zero bytes as it had, so the file keeps its length and
  // the offsets stored in the MP4 still lead to the other packets.
  soundBytes.replace(first.position, first.size, first.size, '\0');
  const auto damaged = folder.write("damaged.mp4", soundBytes);
  // The text stops just after the opening quote, so each row can append its own file's path and
  // the rest of the message.
  const std::string skipped =
      "warning: dspshared:system:libTerminateAvReadLibW: The media reader "
      "warns at the end of the run: 1 audio packet of '";
  const std::string failed =
      "error: dspshared:system:libOutAvReadLib: The media reader failed while reading: '";
  // The damaged MP4 ends with status 0 because a skipped packet is only a warning. Its step is one
  // frame of 1536 samples at 48000 a second, 1536 / 48000 = 0.032 s. For the cut FLAC the number
  // of samples is left out of the expected error.
  const struct {
    std::string arguments;
    int status;
    std::vector<std::string> err;  // the start of each line of standard error
    std::string out;               // the start of the report
  } cases[] = {
      {shellQuoted(cutAvi.string()),
       1,
       {failed + cutAvi.string() + "' ends early: its video stops after 11 of the 20 frames"},
       cutAvi.string() + ": 11 steps of 0.1 s (1.1 s)\nvideo: 11 frames of 24x32x3 uint8 (RGB)\n"
                         "end of file: none\n"},
      // The cut also leaves a partial last packet, skipped.
      {shellQuoted(cutFlac.string()) + " --frame-length 800",
       1,
       {skipped + cutFlac.string() + "' could not be decoded and was skipped",
        failed + cutFlac.string() + "' ends early: its audio stops after "},
       cutFlac.string() + ": "},
      {shellQuoted(damaged.string()) + " --frame-length 1536",
       0,
       {skipped + damaged.string() + "' could not be decoded and was skipped"},
       damaged.string() + ": 31 steps of 0.032 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = qx("play " + c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> err;
    for (std::string line; std::getline(lines, line);) err.push_back(line);
    // Equal counts are required before the loop: they keep c.err[i] in range and make an
    // unexpected extra line a failure.
    ASSERT_EQ(err.size(), c.err.size()) << run.err;
    for (size_t i = 0; i < err.size(); ++i) EXPECT_EQ(err[i].rfind(c.err[i], 0), 0u) << err[i];
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
  }
}

}  // namespace
