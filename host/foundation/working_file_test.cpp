#include "quarix/internal/working_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quarix::files::WorkingFile;
using quarix::files::WorkingFileError;
using quarix::files::WorkingName;

class WorkingFileTest : public ::testing::Test {
 protected:
  WorkingFileTest() {
    std::string pattern = (fs::temp_directory_path() / "working_file_test.XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~WorkingFileTest() override { fs::remove_all(folder_); }

  static void put(int descriptor, const std::string& bytes) {
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  static std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::vector<fs::path> entries() const {
    return {fs::directory_iterator(folder_), fs::directory_iterator()};
  }

  fs::path folder_;
};

// Every name the file system takes can be written, the longest too: the working name is cut to
// the limit (and never within a UTF-8 character), and it is hidden and says it is unfinished.
TEST_F(WorkingFileTest, EveryLegalNameIsWrittenAndOnlyItIsLeft) {
  std::string accented;  // 250 bytes of two-byte characters
  for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";
  const struct {
    std::string name;
    WorkingName naming;
  } cases[] = {
      {"clip.avi", WorkingName::kPartSuffix},
      {std::string(246, 'a') + ".avi", WorkingName::kPartSuffix},
      {std::string(250, 'b') + ".json", WorkingName::kExtensionKept},
      {"c" + accented + ".mp4", WorkingName::kPartSuffix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12) + "... (" + std::to_string(c.name.size()) + " bytes)");
    ASSERT_LE(c.name.size(), 255u);
    const fs::path target = folder_ / c.name;
    WorkingFile working(target, c.naming);
    const std::string hidden = working.path().filename().string();
    EXPECT_LE(hidden.size(), 255u);
    EXPECT_EQ(hidden.front(), '.');
    EXPECT_EQ(working.path().parent_path(), folder_);
    if (c.naming == WorkingName::kExtensionKept) {
      EXPECT_EQ(working.path().extension(), target.extension());
    } else {
      EXPECT_EQ(working.path().extension(), ".part");
    }
    std::string decoded = hidden;  // a valid UTF-8 text: no character cut in two
    for (size_t i = 0; i < decoded.size(); ++i) {
      const auto byte = static_cast<unsigned char>(decoded[i]);
      if (byte == 0xC3) {
        ASSERT_LT(i + 1, decoded.size());
        EXPECT_EQ(static_cast<unsigned char>(decoded[i + 1]) & 0xC0, 0x80);
      }
    }
    put(working.descriptor(), "new content");
    working.commit();
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_EQ(entries(), std::vector<fs::path>{target});
    fs::remove(target);
  }
}

// An unfinished file goes, and the older file of the name stays as it was.
TEST_F(WorkingFileTest, AFileNotCommittedLeavesTheOlderOneAsItWas) {
  const fs::path target = folder_ / "values.json";
  std::ofstream(target) << "old";
  {
    WorkingFile working(target);
    put(working.descriptor(), "half");
    EXPECT_EQ(entries().size(), 2u);
  }
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_EQ(entries(), std::vector<fs::path>{target});
}

// A device, a FIFO or a folder under the name, also behind a link, is never replaced: neither
// when it is there at the start nor when it appears while the file is written.
TEST_F(WorkingFileTest, WhatIsNotARegularFileIsNeverReplaced) {
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path deviceLink = folder_ / "null.avi";
  fs::create_symlink("/dev/null", deviceLink);
  const fs::path folder = folder_ / "folder.avi";
  fs::create_directory(folder);
  for (const fs::path& target : {fifo, deviceLink, folder}) {
    SCOPED_TRACE(target.filename().string());
    EXPECT_THROW(WorkingFile{target}, WorkingFileError);
  }
  const fs::path late = folder_ / "late.avi";
  {
    WorkingFile working(late);
    ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
    EXPECT_THROW(working.commit(), WorkingFileError);
  }
  for (const fs::path& fifoTarget : {fifo, late}) {
    struct stat status {};
    ASSERT_EQ(::stat(fifoTarget.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
  }
  EXPECT_TRUE(fs::is_symlink(deviceLink));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(entries().size(), 4u);  // nothing of ours left
}

// A link to a regular file is replaced by the new file, as before; the file it pointed to is
// not written.
TEST_F(WorkingFileTest, ALinkToAFileIsReplacedAndItsFileIsNotWritten) {
  const fs::path victim = folder_ / "victim";
  std::ofstream(victim) << "keep";
  const fs::path target = folder_ / "out.json";
  fs::create_symlink(victim, target);
  WorkingFile working(target);
  put(working.descriptor(), "new");
  working.commit();
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_EQ(contentOf(victim), "keep");
}

}  // namespace
