// Each row of the type table against this FFmpeg: its muxer and its default encoders exist and
// fit, so a row with a misspelt name fails here rather than at a user's create.
#include "container_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace avwrite {
namespace {

TEST(ContainerChoice, EveryFileTypeHasItsMuxerAndItsDefaultEncoders) {
  for (const media::WriterFileType& type : media::kWriterFileTypes) {
    SCOPED_TRACE(type.name);
    const ContainerChoice choice = ContainerChoice::forFileType(type.code);
    EXPECT_STREQ(choice.name(), type.name);
    ASSERT_NE(choice.muxer(), nullptr);
    EXPECT_EQ(choice.takesVideo(), type.takesVideo());
    if (type.takesVideo()) {
      const AVCodec* video = choice.videoEncoder(nullptr);
      // An empty default is uncompressed video, which the writer packs itself.
      EXPECT_EQ(video == nullptr, std::string(type.defaultVideo).empty());
    } else {
      EXPECT_THROW(choice.videoEncoder(nullptr), media::MediaError);
    }
    EXPECT_NE(choice.audioEncoder(nullptr, 16, false), nullptr);
    EXPECT_EQ(choice.prefix().empty(), !type.jpeg2000Box);
  }
}

TEST(ContainerChoice, ACodeOutsideTheTableNamesTheRange) {
  for (int code : {0, static_cast<int>(media::kWriterFileTypes.size()) + 1, -1}) {
    SCOPED_TRACE(code);
    try {
      ContainerChoice::forFileType(code);
      ADD_FAILURE() << "no error";
    } catch (const media::MediaError& error) {
      EXPECT_EQ(std::string(error.what()), "The file type code " + std::to_string(code) +
                                               " is not one of 1 (AVI) to 8 (MJ2000)");
    }
  }
}

}  // namespace
}  // namespace avwrite
