// The writer's file types, one row each: what the block's dialog calls a type, the names a file
// of it may have, the streams it holds, how its sound samples are chosen, and what the run-time
// library makes of it in FFmpeg's terms. The block's settings and records, avwritelib's container
// choice and qx read this one table, so a new type is one row here (and the code its own flags
// need); its code, the number libCreate is passed, is the next one, named in mmrecords.h.
//
//   const media::WriterFileType* type = media::writerFileType(MM_FILE_OGG);
//   type->extensions[1].text;           // "oga"
//   media::writerFileTypeNames(" or ");  // "AVI, WAV, ..., MPEG4 or MJ2000"
//
// Plain constant data; every text is a literal with static lifetime.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "mmrecords.h"

namespace media {

// Which streams a file named with an extension may hold.
enum class ExtensionStreams { kAny, kAudioAlone, kVideoAlone };

struct WriterExtension {
  const char* text = nullptr;  // without the dot, lower case; null ends the list
  ExtensionStreams streams = ExtensionStreams::kAny;
};

// When the file name's extension is checked against the type's.
enum class NamingRule {
  kAnyName,                // the type's plug-in takes any name
  kUnlessAudioCompressor,  // any name once an audio compressor is named
  kExtension,              // always
};

// The sample type of the file's sound.
enum class SoundSamples {
  kInput,          // the input's type
  kInputAtMost16,  // the input's type as integers of at most 16 bits
  kChosen,         // the dialog's type unless it says inherit; compressed: the nearest one
};

// Whether the library writes the sound through its own media plug-in (VideoInfo's useMMPlugin).
enum class SoundPlugin { kNever, kAlways, kWhenUncompressed };

struct WriterFileType {
  int code = 0;
  const char* name = nullptr;   // the dialog's text, compared ignoring letter case
  const char* alias = nullptr;  // another dialog text written as this type (with a warning)
  // The first is the extension the type is written with.
  std::array<WriterExtension, 3> extensions = {};
  NamingRule naming = NamingRule::kExtension;
  SoundSamples sound = SoundSamples::kInput;
  SoundPlugin soundPlugin = SoundPlugin::kNever;
  bool videoPlugin = false;            // the video goes through the library's own media plug-in
  int exactSampleBits = 0;             // the widest whole samples held as they are; 0: a codec
                                       // reshapes them
  bool samplesUpTo24Bits = false;      // holds uint8, int16 and 24-bit samples only
  int maxChannels = 0;                 // 0: any number
  bool videoQuality = false;           // the video quality setting (0 to 100) applies
  bool compatibleYuv = false;          // pictures in 4:2:0 where the encoder can, as players expect
  bool compressionFactor = false;      // the compression factor setting (at least 1) applies
  const char* muxer = nullptr;         // FFmpeg's short name
  const char* defaultVideo = nullptr;  // the encoder when none is named; "": uncompressed;
                                       // null: the type holds no video
  const char* defaultAudio = "";       // the encoder when none is named; "": PCM of the samples
  bool jpeg2000Box = false;  // the JPEG 2000 signature box before the muxer's header, brand mjp2
  bool flippedRows = false;  // raw RGB bitmaps stored bottom-up

  constexpr bool takesVideo() const { return defaultVideo != nullptr; }
  // The extensions in use, the written one first.
  constexpr std::span<const WriterExtension> namedExtensions() const {
    size_t count = 0;
    while (count < extensions.size() && extensions[count].text != nullptr) ++count;
    return {extensions.data(), count};
  }
};

namespace detail {
using enum ExtensionStreams;
using enum NamingRule;
using enum SoundSamples;
using enum SoundPlugin;

inline constexpr WriterFileType kWriterFileTypes[] = {
    {.code = MM_FILE_AVI,
     .name = "AVI",
     .extensions = {{{"avi"}}},
     .naming = kAnyName,
     .sound = kInputAtMost16,
     .exactSampleBits = 16,
     .muxer = "avi",
     .defaultVideo = "",
     .flippedRows = true},
    {.code = MM_FILE_WAV,
     .name = "WAV",
     .extensions = {{{"wav"}}},
     .naming = kUnlessAudioCompressor,
     .sound = kChosen,
     .soundPlugin = kWhenUncompressed,
     .exactSampleBits = 64,
     .muxer = "wav"},
    {.code = MM_FILE_WMV,
     .name = "WMV",
     .extensions = {{{"wmv"}}},
     .naming = kAnyName,
     .sound = kInputAtMost16,
     .muxer = "asf",
     .defaultVideo = "wmv2",
     .defaultAudio = "wmav2"},
    {.code = MM_FILE_WMA,
     .name = "WMA",
     .extensions = {{{"wma"}}},
     .naming = kAnyName,
     .sound = kInputAtMost16,
     .muxer = "asf",
     .defaultAudio = "wmav2"},
    {.code = MM_FILE_FLAC,
     .name = "FLAC",
     .extensions = {{{"flac"}}},
     .sound = kChosen,
     .soundPlugin = kAlways,
     .exactSampleBits = 24,
     .samplesUpTo24Bits = true,
     .muxer = "flac",
     .defaultAudio = "flac"},
    {.code = MM_FILE_OGG,
     .name = "OGG",
     .extensions = {{{"ogg"}, {"oga"}}},
     .soundPlugin = kAlways,
     .muxer = "ogg",
     .defaultAudio = "libvorbis"},
    {.code = MM_FILE_MPEG4,
     .name = "MPEG4",
     .alias = "M4A",
     .extensions = {{{"mp4"}, {"m4a", kAudioAlone}, {"m4v", kVideoAlone}}},
     .soundPlugin = kAlways,
     .videoPlugin = true,
     .maxChannels = 2,
     .videoQuality = true,
     .compatibleYuv = true,
     .muxer = "mp4",
     .defaultVideo = "libx264",
     .defaultAudio = "aac"},
    {.code = MM_FILE_MJ2000,
     .name = "MJ2000",
     .extensions = {{{"mj2"}}},
     .videoPlugin = true,
     .compressionFactor = true,
     .muxer = "mov",
     .defaultVideo = "jpeg2000",
     .jpeg2000Box = true},
};

constexpr bool codesCountFromOne() {
  int expected = 1;
  for (const WriterFileType& type : kWriterFileTypes) {
    if (type.code != expected++) return false;
  }
  return true;
}
static_assert(codesCountFromOne(), "the rows are in code order, from 1 without gaps");
}  // namespace detail

inline constexpr std::span<const WriterFileType> kWriterFileTypes = detail::kWriterFileTypes;

// The row of a code, or null for a code outside 1 to the number of types.
constexpr const WriterFileType* writerFileType(int code) {
  if (code < 1 || code > static_cast<int>(kWriterFileTypes.size())) return nullptr;
  return &kWriterFileTypes[code - 1];
}

// The row of a type name exactly as the table spells it ("FLAC"), or null.
inline const WriterFileType* writerFileTypeNamed(std::string_view name) {
  for (const WriterFileType& type : kWriterFileTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

// The type names in code order, joined by ", " and lastSeparator before the last:
// "AVI, WAV, WMV, WMA, FLAC, OGG, MPEG4 or MJ2000".
inline std::string writerFileTypeNames(std::string_view lastSeparator) {
  std::string names;
  for (const WriterFileType& type : kWriterFileTypes) {
    if (!names.empty()) names += &type == &kWriterFileTypes.back() ? lastSeparator : ", ";
    names += type.name;
  }
  return names;
}

// The codes' range as texts name it: "1 (AVI) to 8 (MJ2000)".
inline std::string writerFileTypeCodeRange() {
  const WriterFileType& first = kWriterFileTypes.front();
  const WriterFileType& last = kWriterFileTypes.back();
  return std::to_string(first.code) + " (" + first.name + ") to " + std::to_string(last.code) +
         " (" + last.name + ")";
}

}  // namespace media
