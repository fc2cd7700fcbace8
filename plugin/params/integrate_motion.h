// Brings the fall and sway sums up to the current frame, from the instance's
// cache or by summing the sliders over every earlier frame, and turns them into
// the two motion values that the flake loops use.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"
#include "params/frame_time.h"

namespace brivane {

struct MotionValues {
  double fallOffset;  // how far all snow has fallen, scene units
  double swayPhase;   // how far every flake's sway has turned, radians
};

// `speed` and `frequency` are the current frame's slider values. Requires a
// usable `time` and a cache block behind output.sequenceData. Asks the host
// once whether to stop: a non-zero code is returned with the cache untouched;
// otherwise the cache is written and `motion` filled.
int32_t IntegrateMotion(const FrameTime& time, double speed, double frequency,
                        const HostInput& input, HostOutput& output, MotionValues& motion);

}  // namespace brivane
