// The element's clock: the frame rate from the caps, and the frame a buffer
// is, from its stream time. Frame k of an N/M fps stream renders at host time
// k x M in units of 1/N s, exactly as `brivane render --fps N/M --frame k`;
// the host's earlier times the effect samples map back to the stream times
// GStreamer gives those frames.
#pragma once

#include <cstdint>
#include <optional>

namespace brivane_gst {

inline constexpr uint64_t kNanosecondsPerSecond = 1000000000;

// N/M frames a second: one host time unit is 1/N s, a frame lasts M units.
struct FrameRate {
  uint32_t timeScale = 0;
  int32_t frameDuration = 0;
  bool operator==(const FrameRate&) const = default;
};

// The caps' framerate N/M as the host's rate; none for 0/1 (a variable rate)
// or a fraction that is not positive.
std::optional<FrameRate> RateFromCaps(int numerator, int denominator);

// The frame whose time is nearest `streamTime` (ns): round(t x N / (M x 1e9)),
// halves up. None when that frame's host time k x M is beyond 32 bits, or the
// frame is further from time 0 than a frame may sum the snow's motion over.
struct FramePlace {
  int64_t frame = 0;
  int32_t hostTime = 0;
};
std::optional<FramePlace> PlaceStreamTime(uint64_t streamTime, FrameRate rate);

// The last frame PlaceStreamTime places.
int64_t LastPlaceableFrame(FrameRate rate);

// The stream time (ns) of a host time: T x 1e9 / N rounded down, the time
// GStreamer gives frame k when T = k x M; a negative T gives 0.
uint64_t StreamTimeOfHostTime(int32_t time, uint32_t timeScale);

}  // namespace brivane_gst
