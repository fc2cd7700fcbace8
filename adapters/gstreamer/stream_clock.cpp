#include "stream_clock.h"

#include <algorithm>
#include <limits>

#include "params/summation_bound.h"

namespace brivane_gst {

std::optional<FrameRate> RateFromCaps(int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return std::nullopt;
  return FrameRate{static_cast<uint32_t>(numerator), denominator};
}

std::optional<FramePlace> PlaceStreamTime(uint64_t streamTime, FrameRate rate) {
  if (rate.timeScale == 0 || rate.frameDuration <= 0) return std::nullopt;
  // 128 bits: t x N reaches 2^95.
  using Wide = unsigned __int128;
  const Wide perFrame = Wide{static_cast<uint64_t>(rate.frameDuration)} * kNanosecondsPerSecond;
  const Wide frame = (Wide{streamTime} * rate.timeScale * 2 + perFrame) / (perFrame * 2);
  if (frame > static_cast<Wide>(LastPlaceableFrame(rate))) return std::nullopt;
  const auto k = static_cast<int64_t>(frame);
  return FramePlace{k, static_cast<int32_t>(k * rate.frameDuration)};
}

int64_t LastPlaceableFrame(FrameRate rate) {
  if (rate.frameDuration <= 0) return 0;
  // Frame k sums the motion of k frames (its layer frame is its own): the
  // end of the 32-bit time or the most a frame may sum, whichever comes first.
  return std::min<int64_t>(std::numeric_limits<int32_t>::max() / rate.frameDuration, brivane::kMaxSampledFrames);
}

uint64_t StreamTimeOfHostTime(int32_t time, uint32_t timeScale) {
  if (time <= 0 || timeScale == 0) return 0;
  return static_cast<uint64_t>(time) * kNanosecondsPerSecond / timeScale;  // below 2^62: no overflow
}

}  // namespace brivane_gst
