// Pictures into the host's column-major planes with rows as picture lines, the reader's default
// layout: there the samples of one picture column are contiguous, so every plane is a transpose of
// the decoded picture. That transpose is most of what this layout costs over the decoder, so the
// picture is split into strips of columns over the processors (TBB), and 8-bit samples go through
// 16 x 16 byte transposes, packed RGB24 split into its three planes in the same pass.
//
//   transposeIntoColumns(rgb, linesize, /*components=*/3, width, height, {red, green, blue});
//   forEachColumnStrip(width, height, [&](int begin, int end) { ...columns [begin, end)... });
//   forEachLineBand(width, height, [&](int top, int lines) { ...lines [top, top + lines)... });
//
// Buffers are borrowed for the call; each plane holds width x height samples.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace avread {

// Lines a band of forEachLineBand holds: even, for pictures with half-height chroma, and whole
// tiles; small enough that a band of packed RGB stays in a processor's cache (0.7 MB at 3840
// pixels a line), large enough that each column takes a cache line's worth of it at a time.
constexpr int kBandLines = 64;

// Runs work(begin, end) over column ranges that cover [0, width), on a few threads where the
// picture is large enough to pay for it. Every range but the last begins and ends on a multiple
// of 16.
void forEachColumnStrip(int width, int height, const std::function<void(int, int)>& work);

// Runs work(top, lines) over the bands of kBandLines lines (the last one maybe fewer) that cover
// [0, height), on the same threads where the picture is large enough.
void forEachLineBand(int width, int height, const std::function<void(int, int)>& work);

// 8-bit samples, `components` to a pixel (1 for one plane, 3 for packed RGB24), lines `linesize`
// bytes apart, into one plane per component.
void transposeIntoColumns(const uint8_t* source, int linesize, int components, int width,
                          int height, const std::array<uint8_t*, 3>& planes);

// The same for one band of `lines` picture lines on the calling thread: they become the rows
// [top, top + lines) of columns `height` samples long.
void transposeBandIntoColumns(const uint8_t* band, int linesize, int components, int width, int top,
                              int lines, int height, const std::array<uint8_t*, 3>& planes);

}  // namespace avread
