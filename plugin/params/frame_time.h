// The render's snapshot of the host's time values, and the test that decides
// whether a frame's time can be used at all.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

struct FrameTime {
  int32_t currentTime;    // the time being rendered, in host units
  uint32_t timeScale;     // host units per second
  int32_t timeStep;       // one frame, in host units
  int32_t localTimeStep;  // one frame of the layer's own time; the integration step
  double shutterAngle;    // 1.0 is one whole frame of motion
};

FrameTime ReadFrameTime(const HostInput& input);

// False when the frame cannot be placed in time: no time scale, no step, or a
// time before the start. Such a frame shows the source alone.
bool IsUsableTime(const FrameTime& time);

}  // namespace brivane
