#include "media/sample_type.h"

#include <gtest/gtest.h>

#include <string>

#include "mmrecords.h"

namespace {

using media::SampleType;
using media::Storage;

TEST(SampleType, EachPortTypeHasItsStorageAndFullScale) {
  struct Case {
    int dataType;
    uint8_t scaledDoubleCode;
    SampleType::Use use;
    Storage storage;
    double low;
    double high;
    bool integerValued;
  };
  const Case cases[] = {
      {MM_DTYPE_DOUBLE, 0, SampleType::kPicture, Storage::Double, 0, 1, false},
      {MM_DTYPE_DOUBLE, 0, SampleType::kSound, Storage::Double, -1, 1, false},
      {MM_DTYPE_SINGLE, 0, SampleType::kPicture, Storage::Single, 0, 1, false},
      {MM_DTYPE_SINGLE, 0, SampleType::kSound, Storage::Single, -1, 1, false},
      {MM_DTYPE_INT8, 0, SampleType::kPicture, Storage::Int8, -128, 127, true},
      {MM_DTYPE_UINT8, 0, SampleType::kSound, Storage::Uint8, 0, 255, true},
      {MM_DTYPE_INT16, 0, SampleType::kSound, Storage::Int16, -32768, 32767, true},
      {MM_DTYPE_UINT16, 0, SampleType::kPicture, Storage::Uint16, 0, 65535, true},
      {MM_DTYPE_INT32, 0, SampleType::kSound, Storage::Int32, -2147483648.0, 2147483647.0, true},
      {MM_DTYPE_UINT32, 0, SampleType::kPicture, Storage::Uint32, 0, 4294967295.0, true},
      {MM_DTYPE_BOOLEAN, 0, SampleType::kPicture, Storage::Boolean, 0, 1, false},
      // Scaled doubles stand for the integer type of their code, whatever the port's type id.
      {MM_DTYPE_DOUBLE, 1, SampleType::kPicture, Storage::Double, 0, 255, true},
      {MM_DTYPE_DOUBLE, 2, SampleType::kSound, Storage::Double, 0, 65535, true},
      {MM_DTYPE_DOUBLE, 3, SampleType::kSound, Storage::Double, 0, 4294967295.0, true},
      {MM_DTYPE_DOUBLE, 4, SampleType::kPicture, Storage::Double, -128, 127, true},
      {MM_DTYPE_UINT8, 5, SampleType::kSound, Storage::Double, -32768, 32767, true},
      {MM_DTYPE_DOUBLE, 6, SampleType::kSound, Storage::Double, -2147483648.0, 2147483647.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.dataType) + ", code " +
                 std::to_string(c.scaledDoubleCode) +
                 (c.use == SampleType::kPicture ? ", picture" : ", sound"));
    const SampleType type = SampleType::forPort(c.dataType, c.scaledDoubleCode, c.use);
    EXPECT_EQ(type.storage, c.storage);
    EXPECT_EQ(type.low, c.low);
    EXPECT_EQ(type.high, c.high);
    EXPECT_EQ(type.integerValued, c.integerValued);
  }
}

TEST(SampleType, UnknownCodesAndTypesAreRefusedWithTheirNumber) {
  struct Case {
    int dataType;
    uint8_t scaledDoubleCode;
    const char* text;
  };
  const Case cases[] = {
      {MM_DTYPE_DOUBLE, 7, "The scaled-double code 7 is not one of 0 to 6"},
      {MM_DTYPE_DOUBLE, 255, "The scaled-double code 255 is not one of 0 to 6"},
      {9, 0, "The data type id 9 is no data type of an input buffer"},
      {-1, 0, "The data type id -1 is no data type of an input buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      SampleType::forPort(c.dataType, c.scaledDoubleCode, SampleType::kSound);
      ADD_FAILURE() << "no error";
    } catch (const media::MediaError& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST(SampleType, StorageCallsWithAnElementOfItsOwnSize) {
  struct Case {
    Storage storage;
    size_t size;
  };
  const Case cases[] = {{Storage::Double, 8}, {Storage::Single, 4}, {Storage::Int8, 1},
                        {Storage::Uint8, 1},  {Storage::Int16, 2},  {Storage::Uint16, 2},
                        {Storage::Int32, 4},  {Storage::Uint32, 4}, {Storage::Boolean, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.storage));
    EXPECT_EQ(media::withStorage(c.storage, [](auto zero) { return sizeof zero; }), c.size);
  }
}

TEST(SoundShapeFault, SaysWhichLimitASoundRecordBreaks) {
  struct Case {
    int channels;
    int frameLength;
    const char* fault;
  };
  const Case cases[] = {
      {1, 1, ""},
      {64, 4096, ""},
      {0, 1, "Audio has 1 to 64 channels, not 0"},
      {65, 1, "Audio has 1 to 64 channels, not 65"},
      {-3, 0, "Audio has 1 to 64 channels, not -3"},
      {2, 0, "An audio frame has at least one sample, not 0"},
      {2, -1, "An audio frame has at least one sample, not -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frameLength));
    EXPECT_EQ(media::soundShapeFault(c.channels, c.frameLength), c.fault);
  }
}

}  // namespace
