// The progress of long work on the terminal's standard error: one line rewritten in place, shown
// only when standard error is a terminal, once the work has taken a second, and at most ten times
// a second.
//
//   ProgressLine progress;
//   for (...) if (progress.due()) progress.show(stepsProgressText(k, steps));
//   progress.finish();  // before anything else is printed
#pragma once

#include <chrono>
#include <string>

namespace qx {

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // True when a line may be shown now; cheap enough to ask at every step.
  bool due();
  // Replaces the line with text.
  void show(const std::string& text);
  // Ends the line, so that what follows starts on its own.
  void finish();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_;
};

// What a progress line says when the total is known: how far, of how much, and the share done.
// "step 120 of 400 (30%)"; a total of 0 or less leaves the share out.
std::string stepsProgressText(long long done, long long total);
// "1.5 s of 42.0 s (3%)", for work measured in seconds of media.
std::string secondsProgressText(double done, double total);

}  // namespace qx
