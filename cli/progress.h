// The progress bar on stderr: frames done, frames per second and time left.
// Drawn only when stderr is a terminal and the user did not ask for quiet.
#pragma once

#include <chrono>
#include <cstdint>

namespace brivane_cli {

bool StderrIsTerminal();

class ProgressBar {
 public:
  ProgressBar(int64_t totalFrames, bool enabled);
  ~ProgressBar();  // ends the bar's line if one was drawn

  // `framesDone` whole frames plus `withinFrame` (0..1) of the next one.
  void Update(int64_t framesDone, double withinFrame = 0.0);
  // Draws the final state and ends the bar's line.
  void Finish();
  // Ends the bar's line where it stands (an interrupted run).
  void Stop();

 private:
  void Draw(double done, bool force);

  int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace brivane_cli
