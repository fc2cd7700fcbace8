// The progress bar on stderr: frames done, frames per second and time left.
// Drawn only when stderr is a terminal and the user did not ask for quiet.
// The bar writes through a copy of stderr taken when it is made, so that it
// still shows while an image codec on another thread has stderr muted.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace brivane_cli {

bool StderrIsTerminal();

class ProgressBar {
 public:
  ProgressBar(int64_t totalFrames, bool enabled);
  ~ProgressBar();  // ends the bar's line if one was drawn
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `framesDone` whole frames plus `withinFrame` (0..1) of the next one.
  void Update(int64_t framesDone, double withinFrame = 0.0);
  // Draws the final state and ends the bar's line.
  void Finish();
  // Ends the bar's line where it stands (an interrupted run).
  void Stop();

 private:
  void Draw(double done, bool force);
  void EndLine();

  int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::FILE* out_ = nullptr;  // the copy of stderr, when enabled
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace brivane_cli
