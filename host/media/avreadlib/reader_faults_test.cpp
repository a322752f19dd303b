// avreadlib on files that go wrong: missing, removed while playing, truncated, damaged; records
// it cannot serve. Every case ends in a clear text, never a crash, and what came before the
// damage is delivered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media_files.h"
#include "reader_media.h"
#include "reader_run.h"
#include "test_media.h"
#include "writer_library.h"

namespace avread::testing {
namespace {

using avwrite::testing::LibraryWriter;
using avwrite::testing::pictureBuffer;
using avwrite::testing::Records;
using avwrite::testing::ScratchFolder;
using avwrite::testing::WriterLibrary;

// One RGB picture is 16 * 8 * 3 = 384 bytes, the packet size the damage cases work with.
constexpr int kWidth = 16, kHeight = 8, kFrames = 6;

// An uncompressed AVI of kFrames RGB pictures written by avwritelib.
std::string writeClip(const ScratchFolder& folder, const std::string& name) {
  std::string path = folder.file(name);
  // A failed write marks the test as failed, but the path is still returned, so the caller runs
  // on.
  EXPECT_EQ(writeVideo(path, kLayouts[0], MM_DTYPE_UINT8, kWidth, kHeight, kFrames), "");
  return path;
}

VideoInfo clipVideo() { return videoRecord(kWidth, kHeight, MM_DTYPE_UINT8, 1, 1, 10.0); }

// shown and flags have one entry for each step, errors only one for each step that failed, which
// is why its texts carry the step number.
struct Outcome {
  std::vector<int> shown;  // frame each step showed (-1: none of the clip's)
  std::vector<std::string> errors;
  std::string flags;
};

// Runs the steps regardless of errors, so a case can also check what is output after the stream
// has failed.
Outcome play(ReaderRun& run, int steps) {
  Outcome outcome;
  for (int k = 0; k < steps; ++k) {
    // A fresh buffer for each step: a picture that is held over must be written again to be
    // recognised, not merely left in place.
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    // Neither 0 nor 1, so a flag the reader leaves unset shows up as '7' in the flags.
    uint8_t endOfFile = 7;
    std::string error = run.step(&endOfFile, nullptr, out.data());
    if (!error.empty()) outcome.errors.push_back(std::to_string(k) + ": " + error);
    outcome.flags += static_cast<char>('0' + endOfFile);
    int frame = -1;
    for (int f = 0; f < kFrames; ++f) {
      // The pictures are uncompressed, so a frame counts as shown only when every byte matches
      // what the writer was given.
      if (out == pictureBuffer(kWidth, kHeight, 3, MM_DTYPE_UINT8, f, false)) frame = f;
    }
    outcome.shown.push_back(frame);
  }
  return outcome;
}

TEST(AvreadlibFaults, AMissingFileIsRefusedAtCreateWithTheReason) {
  ScratchFolder folder;
  std::string path = folder.file("nowhere.avi");
  ReaderRun run(path, AudioInfo{}, clipVideo());
  EXPECT_FALSE(run.created());
  EXPECT_EQ(run.error(), "Could not open '" + path + "': No such file or directory");
}

TEST(AvreadlibFaults, AFileRemovedAfterStartStillPlaysWhole) {
  ScratchFolder folder;
  std::string path = writeClip(folder, "clip.avi");
  ReaderRun run(path, AudioInfo{}, clipVideo(), {1, false, 1});
  ASSERT_EQ(run.error(), "");
  // Only the name goes; the file the reader has open can still be read. The second play succeeds
  // only if going back to the start does not open the path again.
  std::filesystem::remove(path);
  Outcome outcome = play(run, 2 * kFrames);
  // The text after << is evaluated only when the check fails, so errors[0] is not read from an
  // empty vector.
  EXPECT_TRUE(outcome.errors.empty()) << outcome.errors[0];
  EXPECT_EQ(outcome.shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
  // The flag comes with the last picture of each play, at steps 5 and 11, not on a step after it.
  EXPECT_EQ(outcome.flags, "000001000001");
}

TEST(AvreadlibFaults, AFlacRemovedAfterStartPlaysEveryPlay) {
  // FLAC without a seek table, which cannot seek before its first packet.
  ScratchFolder folder;
  static WriterLibrary library;
  std::string path = folder.file("sound.flac");
  {
    Records records;
    records.withAudio(8000, 1, 100, MM_DTYPE_INT16, 16, false);
    LibraryWriter writer(library, path, MM_FILE_FLAC, records);
    writer.start();
    std::vector<int16_t> sound(100, 1000);
    // Two updates of 100 samples make a play of two steps, so the four steps below cover two plays
    // and the flags alternate.
    for (int k = 0; k < 2; ++k) writer.update(sound.data(), nullptr);
    ASSERT_EQ(writer.terminate(), "");
  }
  ReaderRun run(path, audioRecord(8000, 1, 16, false, 100, MM_DTYPE_INT16), VideoInfo{},
                {1, false, 1});
  ASSERT_EQ(run.error(), "");
  std::filesystem::remove(path);
  std::string flags, errors;
  for (int k = 0; k < 4; ++k) {
    // Filled with a value the sound does not contain, so samples the reader leaves unwritten fail
    // the comparison.
    std::vector<int16_t> out(100, -1);
    uint8_t endOfFile = 7;
    std::string error = run.step(&endOfFile, out.data(), nullptr);
    flags += static_cast<char>('0' + endOfFile);
    if (!error.empty()) errors += std::to_string(k) + ": " + error + "\n";
    EXPECT_EQ(out, std::vector<int16_t>(100, 1000)) << "step " << k;
  }
  EXPECT_EQ(flags, "0101");
  EXPECT_EQ(errors, "");
}

TEST(AvreadlibFaults, ATruncatedFileDeliversTheFramesBeforeTheCutThenSaysWhy) {
  ScratchFolder folder;
  std::string path = writeClip(folder, "clip.avi");
  std::string bytes = readBytes(path);
  // A chunk begins with 8 bytes of identifier and length, so the cut leaves pictures 0 to 2 whole
  // and 100 of the 384 bytes of picture 3.
  writeBytes(path, bytes.substr(0, frameChunk(bytes, 3) + 8 + 100));  // inside picture 3
  ReaderRun run(path, AudioInfo{}, clipVideo());
  ASSERT_EQ(run.error(), "");
  Outcome outcome = play(run, 6);
  EXPECT_EQ(outcome.shown, (std::vector<int>{0, 1, 2, 2, 2, 2}));
  // The step after picture 2 finds that nothing follows: the play ends there, with the reason.
  EXPECT_EQ(outcome.flags, "000100");
  ASSERT_EQ(outcome.errors.size(), 1u);
  // The count of 4 includes the cut packet, which was read but gave no picture, so it is one more
  // than the three pictures shown.
  EXPECT_EQ(outcome.errors[0], "3: '" + path +
                                   "' ends early: its video stops after 4 of the 6 frames its "
                                   "header declares (the file is truncated or damaged)");
  // Skipped packets are reported at terminate, apart from the error of the step. Packets are
  // numbered from 1, so picture 3 is packet 4.
  EXPECT_EQ(run.terminate(), "1 video packet of '" + path +
                                 "' could not be decoded and was skipped (the first: packet 4: "
                                 "Invalid argument (Invalid buffer size, packet size 100 < "
                                 "expected frame_size 384))");
}

TEST(AvreadlibFaults, ADamagedFrameIsSkippedWithAWarningAndPlayGoesOnAfterIt) {
  ScratchFolder folder;
  std::string path = writeClip(folder, "clip.avi");
  std::string bytes = readBytes(path);
  size_t chunk = frameChunk(bytes, 2);
  // The length is stored with its lowest byte first: 384 is 128 + 1 * 256, so setting the two low
  // bytes to 10 and 0 makes it 10.
  bytes[chunk + 4] = 10;  // the chunk of picture 2 claims 10 of its 384 bytes
  bytes[chunk + 5] = 0;
  writeBytes(path, bytes);
  ReaderRun run(path, AudioInfo{}, clipVideo());
  ASSERT_EQ(run.error(), "");
  Outcome outcome = play(run, 8);
  // Picture 1 is held over the step of the picture that is gone.
  EXPECT_EQ(outcome.shown, (std::vector<int>{0, 1, 1, 3, 4, 5, 5, 5}));
  // The play keeps its full length of six steps. A damaged packet in the middle is no early end,
  // so no step reports an error.
  EXPECT_EQ(outcome.flags, "00000100");
  EXPECT_EQ(outcome.errors, std::vector<std::string>{});
  // Searching backwards from position 0 can match only at the very beginning, which makes this a
  // prefix test that leaves the wording of the reason open.
  EXPECT_EQ(run.terminate().rfind("1 video packet of '" + path +
                                      "' could not be decoded and was skipped (the first: packet 3",
                                  0),
            0u);
}

TEST(AvreadlibFaults, AStreamOfWhichNothingDecodesEndsInAnError) {
  ScratchFolder folder;
  std::string path = writeClip(folder, "clip.avi");
  std::string bytes = readBytes(path);
  for (int f = 0; f < kFrames; ++f) {
    // The search runs on bytes already altered, so it has to find a later chunk although the
    // lengths before it are false.
    size_t chunk = frameChunk(bytes, f);
    bytes[chunk + 4] = 10;  // each chunk claims 10 of its 384 bytes
    bytes[chunk + 5] = 0;
  }
  writeBytes(path, bytes);
  ReaderRun run(path, AudioInfo{}, clipVideo());
  ASSERT_EQ(run.error(), "");
  Outcome outcome = play(run, 3);
  // No picture was ever decoded, so there is none to hold and the output matches no frame of the
  // clip.
  EXPECT_EQ(outcome.shown, (std::vector<int>{-1, -1, -1}));
  // The end and its error both come at step 0 and are not repeated on the steps that follow.
  EXPECT_EQ(outcome.flags, "100");
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_EQ(
      outcome.errors[0].rfind("0: No video packet of '" + path + "' can be decoded: packet 1: ", 0),
      0u)
      << outcome.errors[0];
}

TEST(AvreadlibFaults, ByteFlipsAnywhereNeverCrash) {
  ScratchFolder folder;
  std::string clean = readBytes(writeClip(folder, "clip.avi"));
  std::string path = folder.file("flipped.avi");
  // The odd stride reaches every position within the 4-byte fields of the headers over successive
  // rounds.
  for (size_t at = 0; at < clean.size(); at += 37) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string bytes = clean;
    // The exclusive or with a nonzero value always changes the byte, and each round starts from
    // the clean copy, so exactly one byte differs.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    writeBytes(path, bytes);
    ReaderRun run(path, AudioInfo{}, clipVideo());
    if (!run.created()) {
      EXPECT_NE(run.error(), "");
      continue;
    }
    // The outcome is ignored, since a flipped byte may alter a picture, an error or nothing at
    // all. Two steps more than the clip has also exercise the time after its end.
    play(run, kFrames + 2);
  }
}

struct RecordCase {
  const char* name;
  AudioInfo audio;
  VideoInfo video;
  uint8_t colourFormat;
  std::string error;
};

TEST(AvreadlibFaults, RecordsItCannotServeAreRefusedAtCreate) {
  ScratchFolder folder;
  // The clip itself is sound, so each refusal below comes from the records or from a stream the
  // file does not have.
  std::string path = writeClip(folder, "clip.avi");
  VideoInfo oneSignalYCbCr = videoRecord(kWidth, kHeight, MM_DTYPE_UINT8, 3, 1, 10.0);
  VideoInfo unknownType = clipVideo();
  unknownType.dataType = -1;
  VideoInfo noPicture = videoRecord(0, kHeight, MM_DTYPE_UINT8, 1, 1, 10.0);
  const RecordCase cases[] = {
      {"colour format 0", AudioInfo{}, clipVideo(), 0,
       "The colour format code 0 is none of 1 (RGB), 2 (intensity) and 3 (YCbCr 4:2:2)"},
      {"YCbCr as one signal", AudioInfo{}, oneSignalYCbCr, 3,
       "YCbCr 4:2:2 video comes as three separate signals"},
      {"unknown data type", AudioInfo{}, unknownType, 1,
       "The data type id -1 is no data type of an input buffer"},
      {"no picture", AudioInfo{}, noPicture, 1, "A picture of 0 x 8 samples cannot be output"},
      {"nothing to output", AudioInfo{}, VideoInfo{}, 1, "Neither video nor audio is to be output"},
      {"audio from a file without", audioRecord(8000, 1, 16, false, 100, MM_DTYPE_INT16),
       VideoInfo{}, 1, "The file '" + path + "' has no audio stream"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(path, c.audio, c.video, {0, false, c.colourFormat});
    EXPECT_FALSE(run.created());
    EXPECT_EQ(run.error(), c.error);
  }
}

TEST(AvreadlibFaults, AFileThatIsNoMediaIsRefusedWithTheReason) {
  ScratchFolder folder;
  std::string path = folder.file("notes.avi");
  // The name ends in .avi but the content does not, so the extension alone must not get the file
  // accepted.
  writeBytes(path, "These are notes, not a film.\n");
  ReaderRun run(path, AudioInfo{}, clipVideo());
  EXPECT_FALSE(run.created());
  EXPECT_EQ(run.error().rfind("Could not open '" + path + "': ", 0), 0u) << run.error();
}

TEST(AvreadlibFaults, APictureOfAnotherSizeIsScaledWithAWarning) {
  ScratchFolder folder;
  std::string path = writeClip(folder, "clip.avi");
  ReaderRun run(path, AudioInfo{}, videoRecord(8, 4, MM_DTYPE_UINT8, 1, 1, 10.0));
  ASSERT_EQ(run.error(), "");
  EXPECT_EQ(run.warning(), "The video of '" + path + "' is 16 x 8 and is scaled to 8 x 4");
  // Sized for the 8 x 4 output, 96 bytes. The scaled samples are not compared; the case checks the
  // warning and that the step succeeds without a flag or sound buffer.
  std::vector<uint8_t> out(8 * 4 * 3);
  EXPECT_EQ(run.step(nullptr, nullptr, out.data()), "");
}

}  // namespace
}  // namespace avread::testing
