// The table's own promises, which every reader of it relies on: codes from 1 in order, names and
// extensions that name one type each, and the texts made from the table's size.
#include "media/writer_file_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace media {
namespace {

TEST(WriterFileTypesTest, TextsComeFromTheTable) {
  EXPECT_EQ(writerFileTypeNames(" or "), "AVI, WAV, WMV, WMA, FLAC, OGG, MPEG4 or MJ2000");
  EXPECT_EQ(writerFileTypeNames(", "), "AVI, WAV, WMV, WMA, FLAC, OGG, MPEG4, MJ2000");
  EXPECT_EQ(writerFileTypeCodeRange(), "1 (AVI) to 8 (MJ2000)");
}

TEST(WriterFileTypesTest, CodesFindTheirRowsAndNothingElse) {
  for (const WriterFileType& type : kWriterFileTypes) {
    SCOPED_TRACE(type.name);
    EXPECT_EQ(writerFileType(type.code), &type);
    EXPECT_EQ(writerFileTypeNamed(type.name), &type);
  }
  EXPECT_EQ(writerFileType(0), nullptr);
  EXPECT_EQ(writerFileType(static_cast<int>(kWriterFileTypes.size()) + 1), nullptr);
  EXPECT_EQ(writerFileTypeNamed("mpeg4"), nullptr);  // exact spelling only
}

TEST(WriterFileTypesTest, EveryNameAndExtensionNamesOneType) {
  std::set<std::string> names, extensions;
  for (const WriterFileType& type : kWriterFileTypes) {
    SCOPED_TRACE(type.name);
    EXPECT_TRUE(names.insert(type.name).second);
    if (type.alias != nullptr) {
      EXPECT_TRUE(names.insert(type.alias).second);
    }
    ASSERT_FALSE(type.namedExtensions().empty());
    // The written extension fits whatever streams the file holds.
    EXPECT_EQ(type.namedExtensions().front().streams, ExtensionStreams::kAny);
    for (const WriterExtension& extension : type.namedExtensions()) {
      EXPECT_TRUE(extensions.insert(extension.text).second) << extension.text;
    }
    EXPECT_NE(type.muxer, nullptr);
  }
}

}  // namespace
}  // namespace media
