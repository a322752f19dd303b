/* The model model as a program, made by qx codegen. */
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>

#include "HostLib_MMFile.h"
#include "HostLib_Multimedia.h"

/* Conversions from double as the simulator makes them: NaN to 0, saturated, rounded. */
#define QX_CONVERT(name, type, low, high)          \
  static inline type name(double v)                \
  {                                                 \
    if (v != v) return 0;                           \
    if (v <= (double)(low)) return low;             \
    if (v >= (double)(high)) return high;           \
    return (type)lround(v);                         \
  }
/* Only NaN differs from itself, so the first test catches it. The limits are tested before the
   cast, so the cast stays in range: qx_to_uint8 turns -3 into 0, 300 into 255 and 127.5 into 128,
   as lround rounds halves away from zero. */
QX_CONVERT(qx_to_int8, int8_t, INT8_MIN, INT8_MAX)
QX_CONVERT(qx_to_uint8, uint8_t, 0, UINT8_MAX)
QX_CONVERT(qx_to_int16, int16_t, INT16_MIN, INT16_MAX)
QX_CONVERT(qx_to_uint16, uint16_t, 0, UINT16_MAX)
QX_CONVERT(qx_to_int32, int32_t, INT32_MIN, INT32_MAX)
QX_CONVERT(qx_to_uint32, uint32_t, 0, UINT32_MAX)
static inline double qx_to_double(double v) { return v; }
static inline float qx_to_single(double v) { return (float)v; }

/* Signals and work vectors. */
static uint8_t b1_pattern_out0[288];
/* Two channels of 1764 samples, one channel after the other. */
static int16_t b2_tone_out0[3528];
static double b0_writer_dwork0[137];
static double b0_writer_dwork1[5];
static double b0_writer_dwork2[11];

/* The program's status: a block's code sets qx_failed after it reported an error. */
static int qx_failed = 0;
/* volatile sig_atomic_t is the type C lets a signal handler write while the main loop reads it. */
static volatile sig_atomic_t qx_interrupted = 0;
static void qx_on_interrupt(int signal_number)
{
  qx_interrupted = 1;
  /* Restores the default action, so a second Ctrl-C ends the program at once, even inside a long
     library call. */
  signal(signal_number, SIG_DFL);
}

/* Block writer (avsinkblock). */

static void b0_writer_start(void)
{
  char *sErr;
  const char *libName;
  void *audioCompressor;
  void *videoCompressor;
  const char *fourcc;
  const char *filename;
  const char *awPluginPath;
  const char *awConverterPath;
  const char *awFilterPath;

  sErr = GetErrorBuffer(&b0_writer_dwork0[0]);
  libName = "avwritelib.so";
  CreateHostLibrary(libName, &b0_writer_dwork0[0]);
  audioCompressor = GetNullPointer();
  /* 1764 samples at 44100 a second last 0.04 s, one frame at the 25.0 passed to createVideoInfo,
     so sound and picture advance together. */
  createAudioInfo(&b0_writer_dwork1[0], 1u, 0u, 44100.0, 16, 2, 1764, 4, audioCompressor);
  videoCompressor = GetNullPointer();
  fourcc = "RGB";
  createVideoInfo(&b0_writer_dwork2[0], 1u, 25.0, 0.0, fourcc, 1, 3, 12, 8, 0u, 3, 1, videoCompressor);
  /* An empty error text means success so far; each stage runs only if the ones before it left the
     text empty. */
  if (*sErr == 0) {
    filename = "clip.avi";
    awPluginPath = "plugins";
    awConverterPath = "converters";
    awFilterPath = "filters";
    LibCreate_AvWriteLib(&b0_writer_dwork0[0], 0, filename, 1, &b0_writer_dwork1[0], &b0_writer_dwork2[0], 0u, 0u, awPluginPath, awConverterPath, awFilterPath, 75u, 1u);
  }
  if (*sErr == 0) {
    LibStart(&b0_writer_dwork0[0]);
  }
  if (*sErr != 0) {
    LibDestroy(&b0_writer_dwork0[0], 0);
    DestroyHostLibrary(&b0_writer_dwork0[0]);
    PrintError(sErr);
    /* Makes main return 1. */
    qx_failed = 1;
  }
}

static void b0_writer_update(void)
{
  char *sErr;
  void *audio;
  void *source_R;
  void *source_G;
  void *source_B;

  sErr = GetErrorBuffer(&b0_writer_dwork0[0]);
  audio = GetNullPointer();
  source_R = GetNullPointer();
  source_G = GetNullPointer();
  source_B = GetNullPointer();
  audio = &b2_tone_out0[0];
  /* The buffer holds all three colour planes in a row, so source_G and source_B stay null. */
  source_R = &b1_pattern_out0[0];
  LibUpdate_AvWriteLib(&b0_writer_dwork0[0], audio, source_R, source_G, source_B);
  if (*sErr != 0) {
    PrintWarning(sErr);
    sErr = 0;
  }
}

static void b0_writer_terminate(void)
{
  char *sErr;

  sErr = GetErrorBuffer(&b0_writer_dwork0[0]);
  LibTerminate(&b0_writer_dwork0[0]);
  if (*sErr != 0) {
    PrintError(sErr);
    qx_failed = 1;
  }
  LibDestroy(&b0_writer_dwork0[0], 0);
  DestroyHostLibrary(&b0_writer_dwork0[0]);
}

/* Block pattern (TestPattern). */
static long long b1_pattern_frame;

static void b1_pattern_start(void)
{
  b1_pattern_frame = 0;
}

/* Fills three planes of 12 columns by 8 rows, column by column. Plane p has its element at (12 * p
   + c) * 8 + r, so the last index is (24 + 11) * 8 + 7 = 287. */
static void b1_pattern_output(void)
{
  int r, c;
  for (c = 0; c < 12; ++c) {
    for (r = 0; r < 8; ++r) {
      /* A ramp across the columns that shifts by one each frame: in frame 0 column 6 gives 127.5,
         stored as 128; in frame 6 it is 0. */
      b1_pattern_out0[(0 + c) * 8 + r] = qx_to_uint8((double)((c + b1_pattern_frame) % 12) / 12 * 255.0);
    }
  }
  for (c = 0; c < 12; ++c) {
    for (r = 0; r < 8; ++r) {
      b1_pattern_out0[(12 + c) * 8 + r] = qx_to_uint8((double)r / 7 * 255.0);
    }
  }
  for (c = 0; c < 12; ++c) {
    for (r = 0; r < 8; ++r) {
      /* Diagonal bands; the remainder reaches 31, so dividing by 31.0 uses the full range up to
         255. */
      b1_pattern_out0[(24 + c) * 8 + r] = qx_to_uint8((double)((r + c + 2 * b1_pattern_frame) % 32) / 31.0 * 255.0);
    }
  }
  ++b1_pattern_frame;
}

/* Block tone (Tone). */
static long long b2_tone_sample;

static void b2_tone_start(void)
{
  b2_tone_sample = 0;
}

static void b2_tone_output(void)
{
  int n, c;
  for (n = 0; n < 1764; ++n) {
    /* The phase follows the running sample count, not n alone. A step holds 440 * 0.04 = 17.6
       cycles, so restarting at zero each step would break the wave. */
    const double phase = 2 * 3.1415926535897931 * 440.0 * (double)(b2_tone_sample + n) / 44100.0;
    const double value = 0.0 + 0.5 * 32767.0 * sin(phase);
    for (c = 0; c < 2; ++c) {
      b2_tone_out0[c * 1764 + n] = qx_to_int16(value);
    }
  }
  b2_tone_sample += 1764;
}

int main(void)
{
  long long step;

  signal(SIGINT, qx_on_interrupt);
  b0_writer_start();
  b1_pattern_start();
  b2_tone_start();
  /* The flag is read between steps, so a step under way finishes and the writer is still
     terminated. Both outputs come before the update, which reads their buffers. */
  for (step = 0; step < 10LL && !qx_interrupted; ++step) {
    b1_pattern_output();
    b2_tone_output();
    b0_writer_update();
  }
  b0_writer_terminate();
  /* Tested first, so an interrupted run returns 130 even if a block also failed. */
  if (qx_interrupted) return 130;
  return qx_failed ? 1 : 0;
}
