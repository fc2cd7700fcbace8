// How far the snow falls and the sway turns while the shutter is open: the
// per-frame rates of the motion integration, taken over shutterValue frames at
// the current Speed and Frequency.
#pragma once

#include "params/frame_time.h"
#include "params/motion_rates.h"

namespace brivane {

struct ShutterOffsets {
  double fall;   // scene units, before projection
  double phase;  // radians
};

// The shutter's length in frames of the layer's own time.
inline double ShutterValue(const FrameTime& time) {
  return (static_cast<double>(time.timeStep) / static_cast<double>(time.localTimeStep)) * time.shutterAngle;
}

inline ShutterOffsets MakeShutterOffsets(double shutterValue, const FrameTime& time, double speed,
                                         double frequency) {
  const double step = static_cast<double>(time.localTimeStep);
  const double scale = static_cast<double>(time.timeScale);
  ShutterOffsets offsets;
  offsets.fall = (((shutterValue * kFallPerSpeedSecond) * step) / scale) * speed;
  offsets.phase = (((shutterValue * kTwoPi) * step) / scale) * frequency;
  return offsets;
}

}  // namespace brivane
