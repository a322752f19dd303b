// The structure decoder: turns the file-information structure (dialog parameter 2, as mediainfo
// builds it) and the dialog's choices into the AudioInfo and VideoInfo records the run-time
// library reads. Every callback that needs the records decodes afresh.
//
//   AudioInfo audio{};
//   VideoInfo video{};
//   if (const char* reason = decodeFileInformation(info, choices, audio, video)) {
//     BlockSupport::dspError(S, dspshared::system::fileInfoStructInvalid());
//     return;
//   }
//
// info is borrowed. The records are the caller's (in a run, the block's work vectors 1 and 2);
// only the fields the decoding sets are written, so callers start from zeroed records.
#pragma once

#include "mmrecords.h"
#include "quarix/array.h"
#include "reader_settings.h"

namespace avsource {

inline constexpr const char* kNotFileInformation =
    "Block parameter 2 must be a valid structure as returned by mediainfo";
inline constexpr const char* kInvalidFourcc =
    "Invalid four character code for multimedia file type";

// The audio output type that holds the file's samples as the structure describes them: single
// for floating-point samples of up to 32 bits (double for wider), else uint8 for up to 8 bits,
// int16 for up to 16 and int32 for more. uint8 when the structure tells no sample format.
int fileAudioDataType(const vqArray* info);

// Null when the records are filled; otherwise one of the two reasons above. A structure lacking a
// field the decoding needs counts as not a valid structure.
const char* decodeFileInformation(const vqArray* info, const ReaderChoices& choices,
                                  AudioInfo& audio, VideoInfo& video);

}  // namespace avsource
