#include "brivane_host/keyframes.h"

#include <cmath>
#include <limits>
#include <string>

namespace brivane_host {

int32_t RawFromValue(double value) {
  const double scaled = value * 65536.0;
  if (std::isnan(scaled)) {
    return 0;
  }
  // Beyond these, rounding would leave the int32 range; llround itself would
  // be undefined for values past the range of long long.
  if (scaled >= 2147483647.5) {
    return std::numeric_limits<int32_t>::max();
  }
  if (scaled <= -2147483648.5) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(std::llround(scaled));
}

SliderTrack SliderTrack::Constant(int32_t raw) {
  SliderTrack track;
  track.constantRaw_ = raw;
  return track;
}

SliderTrack SliderTrack::Keyframed(std::vector<Keyframe> keys, int32_t frameDuration) {
  if (keys.empty()) {
    throw HostError("a keyframed slider needs at least one keyframe");
  }
  if (frameDuration <= 0) {
    throw HostError("a keyframed slider needs a positive frame duration, got " +
                    std::to_string(frameDuration));
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!std::isfinite(keys[i].frame)) {
      throw HostError("keyframe " + std::to_string(i + 1) + " has no finite frame number");
    }
    if (i > 0 && keys[i].frame < keys[i - 1].frame) {
      throw HostError("keyframes must be in frame order: keyframe " + std::to_string(i + 1) +
                      " comes before keyframe " + std::to_string(i));
    }
  }
  SliderTrack track;
  track.keys_ = std::move(keys);
  track.frameDuration_ = frameDuration;
  return track;
}

int32_t SliderTrack::RawAt(int32_t hostTime) const {
  if (keys_.empty()) {
    return constantRaw_;
  }
  const double p = static_cast<double>(hostTime) / static_cast<double>(frameDuration_);
  if (p <= keys_.front().frame) {
    return RawFromValue(keys_.front().value);
  }
  if (p >= keys_.back().frame) {
    return RawFromValue(keys_.back().value);
  }
  // Here first frame < p < last frame, so a pair with fa <= p <= fb exists,
  // and the first such pair has fa < fb: a repeated frame f is always
  // matched first by the pair that ends at f.
  for (size_t i = 0; i + 1 < keys_.size(); ++i) {
    const Keyframe& a = keys_[i];
    const Keyframe& b = keys_[i + 1];
    if (a.frame <= p && p <= b.frame) {
      return RawFromValue(a.value + (b.value - a.value) * ((p - a.frame) / (b.frame - a.frame)));
    }
  }
  return RawFromValue(keys_.back().value);
}

}  // namespace brivane_host
