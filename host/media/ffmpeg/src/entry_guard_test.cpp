#include "media/entry_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string guarded(const char* activity, void (*step)()) {
  char buffer[media::kEntryTextSize];
  std::strcpy(buffer, "untouched");
  media::guardEntry(buffer, activity, step);
  return buffer;
}

TEST(EntryGuard, WhateverAStepThrowsBecomesTheBuffersText) {
  struct Case {
    const char* what;
    const char* activity;
    void (*step)();
    std::string text;
  };
  const Case cases[] = {
      {"success", "reading", [] {}, "untouched"},
      {"media error", "writing", [] { throw media::MediaError("The output folder is gone"); },
       "The output folder is gone"},
      {"no memory", "reading", [] { throw std::bad_alloc(); }, "Out of memory while reading media"},
      {"not an exception", "writing", [] { throw 42; }, "Unknown failure while writing media"},
      {"FFmpeg's failure with its log", "reading",
       [] {
         av_log(nullptr, AV_LOG_ERROR, "from the demuxer\n");
         media::checkFfmpeg(AVERROR_INVALIDDATA, "Could not read 'clip.avi'");
       },
       "Could not read 'clip.avi': Invalid data found when processing input (from the demuxer)"},
      {"too long a text", "writing",
       [] { throw media::MediaError(std::string(2 * media::kEntryTextSize, 'x')); },
       std::string(media::kEntryTextSize - 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(guarded(c.activity, c.step), c.text);
  }
}

TEST(EntryGuard, ANullBufferTakesNoText) {
  media::guardEntry(nullptr, "reading", [] { throw media::MediaError("nowhere to go"); });
}

}  // namespace
