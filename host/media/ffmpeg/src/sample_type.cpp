#include "media/sample_type.h"

#include <cmath>
#include <string>

#include "mmrecords.h"

namespace media {
namespace {

SampleType integerType(Storage storage, bool isSigned, int bits) {
  double span = std::ldexp(1.0, bits);
  return isSigned ? SampleType{storage, -span / 2, span / 2 - 1, true}
                  : SampleType{storage, 0, span - 1, true};
}

}  // namespace

std::string soundShapeFault(int channels, int frameLength) {
  if (channels < 1 || channels > 64) {
    return "Audio has 1 to 64 channels, not " + std::to_string(channels);
  }
  if (frameLength < 1) {
    return "An audio frame has at least one sample, not " + std::to_string(frameLength);
  }
  return "";
}

SampleType SampleType::forPort(int dataType, uint8_t scaledDoubleCode, Use use) {
  if (scaledDoubleCode > 6) {
    throw MediaError("The scaled-double code " + std::to_string(scaledDoubleCode) +
                     " is not one of 0 to 6");
  }
  if (scaledDoubleCode != 0) {
    int code = scaledDoubleCode - 1;
    static const int bits[] = {8, 16, 32};
    return integerType(Storage::Double, code >= 3, bits[code % 3]);
  }
  double floatLow = use == kPicture ? 0.0 : -1.0;
  switch (dataType) {
    case MM_DTYPE_DOUBLE:
      return {Storage::Double, floatLow, 1.0, false};
    case MM_DTYPE_SINGLE:
      return {Storage::Single, floatLow, 1.0, false};
    case MM_DTYPE_INT8:
      return integerType(Storage::Int8, true, 8);
    case MM_DTYPE_UINT8:
      return integerType(Storage::Uint8, false, 8);
    case MM_DTYPE_INT16:
      return integerType(Storage::Int16, true, 16);
    case MM_DTYPE_UINT16:
      return integerType(Storage::Uint16, false, 16);
    case MM_DTYPE_INT32:
      return integerType(Storage::Int32, true, 32);
    case MM_DTYPE_UINT32:
      return integerType(Storage::Uint32, false, 32);
    case MM_DTYPE_BOOLEAN:
      return {Storage::Boolean, 0.0, 1.0, false};
    default:
      throw MediaError("The data type id " + std::to_string(dataType) +
                       " is no data type of an input buffer");
  }
}

}  // namespace media
