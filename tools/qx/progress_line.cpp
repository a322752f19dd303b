/*
 * Draws progress on standard error by returning to the start of the line and writing over it, and
 * builds the text from the work done and the total. A caller asks due() before show(), since a
 * true answer also starts the next 100 ms wait. finish() ends the line only if one was drawn, so
 * the destructor adds nothing after an explicit call.
 */
#include "progress_line.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace qx {

ProgressLine::ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

bool ProgressLine::due() {
  if (!enabled_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
    return false;
  }
  last_ = now;
  return true;
}

void ProgressLine::show(const std::string& text) {
  shown_ = true;
  std::cerr << "\r" << text << std::flush;
}

void ProgressLine::finish() {
  if (shown_) std::cerr << "\n";
  shown_ = false;
}

namespace {

std::string shareText(double done, double total) {
  if (total <= 0) return "";
  // The cast cuts off the fraction, so 100% appears only once done reaches total: 399 of 400 shows
  // 99%.
  return " (" + std::to_string(static_cast<long long>(100 * done / total)) + "%)";
}

}  // namespace

std::string stepsProgressText(long long done, long long total) {
  return "step " + std::to_string(done) + " of " + std::to_string(total) +
         shareText(static_cast<double>(done), static_cast<double>(total));
}

std::string secondsProgressText(double done, double total) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f s of %.1f s", done, total);
  return text + shareText(done, total);
}

}  // namespace qx
