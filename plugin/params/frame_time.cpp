#include "params/frame_time.h"

#include "params/slider_value.h"

namespace brivane {

FrameTime ReadFrameTime(const HostInput& input) {
  FrameTime time{};
  time.currentTime = input.currentTime;
  time.timeScale = input.timeScale;
  time.timeStep = input.timeStep;
  time.localTimeStep = input.localTimeStep;
  time.shutterAngle = FixedToDouble(input.shutterAngle);
  return time;
}

bool IsUsableTime(const FrameTime& time) {
  return time.timeScale != 0 && time.localTimeStep != 0 && time.currentTime >= 0;
}

}  // namespace brivane
