/* The reader run-time library: the seven C entry points through which the reader block, and the
 * code it generates, play a media file (anything FFmpeg can open) frame by frame. Load
 * "avreadlib.so" with dlopen and look the entries up by name; the host library loader
 * (hostlib.h) does exactly that.
 *
 *   char err[AVREADLIB_TEXT_SIZE] = "", warn[AVREADLIB_TEXT_SIZE] = "";
 *   void* reader = libCreate(err, warn, "clip.avi", "", "", &audio, &video,
 *                            2, 0, AVREADLIB_COLOUR_RGB, 0, 0);    // three plays, RGB
 *   if (!err[0]) libStart(reader, err);
 *   for (each step) libOutputs(reader, err, &endOfFile, audioBuffer, imageBuffer, NULL, NULL);
 *   libTerminate(reader, err);
 *   libDestroy(reader, err, 0);
 *
 * Step k stands for the time k x Ts, where Ts is frameLength / sampleRate when audio is output
 * and 1 / frameRate otherwise (the stream's own frame period when frameRate is the stream's rate
 * as a probe rounds it), counted exactly. The video outputs hold the picture shown at that time
 * (a picture is due from its time stamp less the stamp's rounding), the audio output the next
 * frameLength samples (zeros past the end). A packet that cannot be decoded is skipped; the
 * run ends in an error only where the file cannot go on (a read error, a file shorter than its
 * header declares), after the steps of everything before it. The end-of-file byte is 1 on the step
 * that outputs the last data of a play; the next step starts the next play while plays remain
 * (repeatCount + 1 plays, or forever); after the last play the video holds the last picture and
 * the audio is silent.
 *
 * Every entry but libTerminate reports failure by writing a NUL-terminated text of at most 1023
 * characters into err and leaves err untouched on success; a step with an error still fills its
 * outputs. The instance belongs to the library from libCreate to libDestroy; the output buffers are
 * borrowed for the call; the records and texts are read during libCreate only. The file is opened
 * at libCreate and stays open until libDestroy.
 */
#ifndef QUARIX_AVREADLIB_AVREADLIB_H
#define QUARIX_AVREADLIB_AVREADLIB_H

#include <stdint.h>

#include "mmrecords.h"

#define AVREADLIB_TEXT_SIZE 1024

/* Colour format codes of libCreate. */
enum { AVREADLIB_COLOUR_RGB = 1, AVREADLIB_COLOUR_INTENSITY = 2, AVREADLIB_COLOUR_YCBCR = 3 };

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the new reader, or NULL with a text in errorMessage. warningMessage may be NULL; when
 * given it must hold AVREADLIB_TEXT_SIZE bytes and receives what had to be converted. The two
 * paths are accepted and not used. */
__attribute__((visibility("default"))) void* libCreate(
    char* errorMessage, char* warningMessage, const char* fileName, const char* pluginPath,
    const char* converterPath, const AudioInfo* audio, const VideoInfo* video, int32_t repeatCount,
    uint8_t playForever, uint8_t colourFormat, uint8_t audioScaledDouble,
    uint8_t videoScaledDouble);
/* Positions the first play at the beginning of the file. */
__attribute__((visibility("default"))) void libStart(void* instance, char* errorMessage);
/* Starts again from the beginning of the file, with every play still to come. */
__attribute__((visibility("default"))) void libReset(void* instance, char* errorMessage);
/* Does nothing: a reader has no inputs. */
__attribute__((visibility("default"))) void libUpdate(void* instance, char* errorMessage,
                                                      const void* input0, const void* input1,
                                                      const void* input2, const void* input3);
/* One step: the end-of-file byte, the audio frame (frameLength x numChannels) and up to three
 * video planes, each NULL when not wanted, column-major in the data types the records name. */
__attribute__((visibility("default"))) void libOutputs(void* instance, char* errorMessage,
                                                       void* endOfFile, void* audio, void* video0,
                                                       void* video1, void* video2);
/* Writes into errorMessage how many packets were skipped as undecodable over the run, if any:
 * a warning, not a failure. The file is closed by libDestroy. */
__attribute__((visibility("default"))) void libTerminate(void* instance, char* errorMessage);
/* Frees the reader and closes the file. */
__attribute__((visibility("default"))) void libDestroy(void* instance, char* errorMessage,
                                                       int32_t flag);

#ifdef __cplusplus
}
#endif

#endif /* QUARIX_AVREADLIB_AVREADLIB_H */
