// How the elements of one input buffer are stored and what values mean full scale: the data type
// id of a port together with its scaled-double code. Video and audio read the same buffers with
// different full scales (floating point is [0, 1] for pictures, [-1, 1] for sound).
//
//   SampleType type = SampleType::forPort(MM_DTYPE_UINT16, 0, SampleType::kPicture);
//   withStorage(type.storage, [&](auto zero) { using T = decltype(zero); ... });
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "media/media_error.h"

namespace media {

enum class Storage { Double, Single, Int8, Uint8, Int16, Uint16, Int32, Uint32, Boolean };

struct SampleType {
  enum Use { kPicture, kSound };

  Storage storage;
  double low;          // value of the darkest picture sample or most negative sound sample
  double high;         // value of full scale
  bool integerValued;  // an integer type, or doubles standing for one (a scaled double)

  // Throws MediaError for an unknown id or code; scaled-double codes 1 to 6 name the integer type
  // whose values the doubles hold (unsigned 8, 16, 32 bits, then signed 8, 16, 32 bits).
  static SampleType forPort(int dataType, uint8_t scaledDoubleCode, Use use);
};

// What keeps a sound record's shape from being used, by the writer or the reader (1 to 64
// channels, at least one sample a frame); empty when nothing does.
std::string soundShapeFault(int channels, int frameLength);

// Calls f with a value-initialised element of the storage's C type.
template <typename F>
decltype(auto) withStorage(Storage storage, F&& f) {
  switch (storage) {
    case Storage::Double:
      return f(double{});
    case Storage::Single:
      return f(float{});
    case Storage::Int8:
      return f(int8_t{});
    case Storage::Uint8:
      return f(uint8_t{});
    case Storage::Int16:
      return f(int16_t{});
    case Storage::Uint16:
      return f(uint16_t{});
    case Storage::Int32:
      return f(int32_t{});
    case Storage::Uint32:
      return f(uint32_t{});
    case Storage::Boolean:
      return f(bool{});
  }
  return f(double{});
}

}  // namespace media
