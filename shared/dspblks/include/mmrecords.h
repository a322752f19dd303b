/* The stream records the multimedia blocks hand to their run-time libraries, and the one-byte
 * scaled-double code. A block fills an AudioInfo and a VideoInfo in its work vectors when the run
 * starts; the writer library reads them once at create and keeps what it needs. Plain C, so that
 * blocks, libraries and generated code share one definition.
 *
 *   AudioInfo audio = {0};
 *   audio.hasAudio = 1;
 *   audio.sampleRate = 44100.0;
 *   audio.bitsPerSample = 16;
 *   audio.numChannels = 2;
 *   audio.dataType = MM_DTYPE_INT16;
 *   audio.frameLength = 1470;
 *   audio.compressor = NULL;                       // "None (uncompressed)"
 *   uint8_t code = mmScaledDoubleCode(1, 1, 16);  // a signed 16-bit scaled double: 5
 *
 * The records never own their compressor texts: the block keeps those buffers alive at least until
 * the library's create call returns, and the library copies what it keeps.
 */
#ifndef QUARIX_SHARED_DSPBLKS_MMRECORDS_H
#define QUARIX_SHARED_DSPBLKS_MMRECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Data type ids of the simulator, and 9 for 24-bit integers (an audio file type, never a port). */
enum {
  MM_DTYPE_DOUBLE = 0,
  MM_DTYPE_SINGLE = 1,
  MM_DTYPE_INT8 = 2,
  MM_DTYPE_UINT8 = 3,
  MM_DTYPE_INT16 = 4,
  MM_DTYPE_UINT16 = 5,
  MM_DTYPE_INT32 = 6,
  MM_DTYPE_UINT32 = 7,
  MM_DTYPE_BOOLEAN = 8,
  MM_DTYPE_INT24 = 9
};

/* Writer file type codes, as the block passes them to libCreate. */
enum {
  MM_FILE_AVI = 1,
  MM_FILE_WAV = 2,
  MM_FILE_WMV = 3,
  MM_FILE_WMA = 4,
  MM_FILE_FLAC = 5,
  MM_FILE_OGG = 6,
  MM_FILE_MPEG4 = 7,
  MM_FILE_MJ2000 = 8
};

/* VideoInfo.orientation beyond the blocks' 0 (columns are picture lines) and 1 (rows are), for the
 * reader library only: one RGB signal whose pixels lie side by side, R, G, B each, line after
 * line, as a row-major H x W x 3 array holds them (column-major, 3 x W x H). For programs that
 * hand frames to row-major code without transposing them twice. */
enum { MM_ORIENTATION_PACKED_PIXELS = 2 };

/* VideoInfo.signalLayout */
enum { MM_LAYOUT_NONE = 0, MM_LAYOUT_ONE_SIGNAL = 1, MM_LAYOUT_SEPARATE_SIGNALS = 3 };

typedef struct AudioInfo {
  uint8_t hasAudio; /* 1 when audio is written; otherwise nothing else is filled */
  uint8_t isFloat;  /* 1 for double and single file samples */
  double sampleRate;
  int32_t bitsPerSample;  /* of the file's sample type: 8 x its byte size */
  int32_t numChannels;    /* columns of the audio input */
  int32_t dataType;       /* data type id of the audio input */
  int32_t frameLength;    /* rows of the audio input: samples per step */
  const char* compressor; /* encoder name, or NULL for none; borrowed */
} AudioInfo;

typedef struct VideoInfo {
  uint8_t hasVideo; /* 1 when video is written */
  double frameRate;
  double computedFrameRate; /* filled by the reader only */
  char fourcc[4];           /* "YUY2", "GREY", or R, G, B, NUL */
  int32_t signalLayout;     /* MM_LAYOUT_* */
  int32_t numPlanes;        /* 1 or 3 */
  int32_t planeWidth[3];
  int32_t planeHeight[3];
  int32_t dataType;       /* data type id of video port 0 */
  int32_t orientation;    /* 1: rows of the input are picture lines; 0: its columns are */
  const char* compressor; /* encoder name, or NULL for none; borrowed */
  uint8_t useMMPlugin;
} VideoInfo;

/* Work vectors are blocks of doubles: the widths that hold each record. */
#define MM_DWORK_WIDTH(record) ((int)((sizeof(record) + sizeof(double) - 1) / sizeof(double)))

/* 0 for a port whose type is not a scaled double; otherwise 1 + 3 x signed + w, where w is 0 for
 * word length 8, 1 for 16 and 2 for any other. A scaled-double port carries doubles holding the
 * values of the integer type the code names. */
static inline uint8_t mmScaledDoubleCode(int isScaledDouble, int isSigned, int wordLength) {
  if (!isScaledDouble) return 0;
  int w = wordLength == 8 ? 0 : wordLength == 16 ? 1 : 2;
  return (uint8_t)(1 + 3 * (isSigned ? 1 : 0) + w);
}

/* Byte size of one element of a data type id (9: 3 bytes), or 0 for an unknown id. */
static inline int mmDataTypeByteSize(int dataType) {
  static const int sizes[] = {8, 4, 1, 1, 2, 2, 4, 4, 1, 3};
  return dataType >= 0 && dataType <= 9 ? sizes[dataType] : 0;
}

#ifdef __cplusplus
}
#define MM_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define MM_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* The field order is the binary interface; natural alignment places the fields. These offsets are
 * those of every platform up to the first pointer; after it they follow the pointer width. */
MM_STATIC_ASSERT(offsetof(AudioInfo, isFloat) == 1, "AudioInfo.isFloat");
MM_STATIC_ASSERT(offsetof(AudioInfo, sampleRate) == 8, "AudioInfo.sampleRate");
MM_STATIC_ASSERT(offsetof(AudioInfo, bitsPerSample) == 16, "AudioInfo.bitsPerSample");
MM_STATIC_ASSERT(offsetof(AudioInfo, numChannels) == 20, "AudioInfo.numChannels");
MM_STATIC_ASSERT(offsetof(AudioInfo, dataType) == 24, "AudioInfo.dataType");
MM_STATIC_ASSERT(offsetof(AudioInfo, frameLength) == 28, "AudioInfo.frameLength");
MM_STATIC_ASSERT(offsetof(AudioInfo, compressor) == 32, "AudioInfo.compressor");
MM_STATIC_ASSERT(offsetof(VideoInfo, frameRate) == 8, "VideoInfo.frameRate");
MM_STATIC_ASSERT(offsetof(VideoInfo, computedFrameRate) == 16, "VideoInfo.computedFrameRate");
MM_STATIC_ASSERT(offsetof(VideoInfo, fourcc) == 24, "VideoInfo.fourcc");
MM_STATIC_ASSERT(offsetof(VideoInfo, signalLayout) == 28, "VideoInfo.signalLayout");
MM_STATIC_ASSERT(offsetof(VideoInfo, numPlanes) == 32, "VideoInfo.numPlanes");
MM_STATIC_ASSERT(offsetof(VideoInfo, planeWidth) == 36, "VideoInfo.planeWidth");
MM_STATIC_ASSERT(offsetof(VideoInfo, planeHeight) == 48, "VideoInfo.planeHeight");
MM_STATIC_ASSERT(offsetof(VideoInfo, dataType) == 60, "VideoInfo.dataType");
MM_STATIC_ASSERT(offsetof(VideoInfo, orientation) == 64, "VideoInfo.orientation");
MM_STATIC_ASSERT(offsetof(VideoInfo, compressor) % sizeof(void*) == 0 &&
                     offsetof(VideoInfo, compressor) >= 68,
                 "VideoInfo.compressor follows orientation");
MM_STATIC_ASSERT(offsetof(VideoInfo, useMMPlugin) ==
                     offsetof(VideoInfo, compressor) + sizeof(const char*),
                 "VideoInfo.useMMPlugin follows compressor");

#endif /* QUARIX_SHARED_DSPBLKS_MMRECORDS_H */
