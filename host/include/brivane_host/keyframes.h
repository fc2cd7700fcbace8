// Slider values over time: a constant, or keyframes at frame numbers with
// linear interpolation between them.
#pragma once

#include <cstdint>
#include <vector>

#include "brivane_host/host_error.h"

namespace brivane_host {

struct Keyframe {
  double frame;  // frame number (host time / frame duration)
  double value;  // slider value as a real number (1.0 = raw 65536)
};

// Rounds value x 65536 to the nearest integer (halves away from zero) and
// saturates to the int32 range; NaN gives 0.
int32_t RawFromValue(double value);

class SliderTrack {
 public:
  // The same raw 16.16 value at every time.
  static SliderTrack Constant(int32_t raw);

  // Keyframes in non-decreasing frame order (at least one; finite frame numbers) and
  // the duration of one frame in host time units (> 0). Throws HostError
  // otherwise.
  static SliderTrack Keyframed(std::vector<Keyframe> keys, int32_t frameDuration);

  // The raw 16.16 value at a host time. With p = hostTime / frameDuration:
  // p at or before the first key gives the first value, at or after the last
  // key the last value; otherwise va + (vb - va) * ((p - fa) / (fb - fa)) for
  // the first pair of neighbouring keys with fa <= p <= fb; then RawFromValue.
  int32_t RawAt(int32_t hostTime) const;

  bool isConstant() const { return keys_.empty(); }

 private:
  SliderTrack() = default;

  int32_t constantRaw_ = 0;
  std::vector<Keyframe> keys_;
  int32_t frameDuration_ = 1;
};

}  // namespace brivane_host
