// How many earlier frames one render sums the snow's motion over, and the
// most that a host of ours asks a frame to sum.
//
// A render that cannot continue from its motion cache samples Speed and
// Frequency at every layer frame from time 0 up to its own time, two host
// calls each, so the work of one frame grows with its distance from time 0:
// some 0.2 microseconds a layer frame, hours for the frames that a rate of
// 2^32 - 1 per second reaches within a second. The plug-in sums whatever it is
// asked; the command line and the adapters refuse a frame further than
// kMaxSampledFrames layer frames from time 0, wherever it is rendered, so a
// frame never depends on what was rendered before it.
//
// 2^24 samples cost a few seconds, about what a large frame full of flakes
// costs, and keep every real video: a day of 120 fps footage is 10.4 million
// frames (the bound is 38.8 hours at 120 fps, 4.6 hours at 1000 fps, 194 hours
// at 24 fps), and a rate with a frame duration of 1001 (NTSC, 30000/1001)
// reaches the end of the 32-bit time (19.9 hours) long before it.
#pragma once

#include <cstdint>

#include "raster/truncate.h"

namespace brivane {

inline constexpr int64_t kMaxSampledFrames = int64_t{1} << 24;

// The reason, as the messages give it after "frame F is N layer frames from
// time 0, ". The text names the number.
static_assert(kMaxSampledFrames == 16777216);
inline constexpr char kSummationBoundReason[] =
    "and a frame sums the snow's motion over at most 16777216 of them (38.8 hours at 120 fps)";

// The summation's split of T / L, in the plug-in's arithmetic: both as
// doubles, the quotient's floor as a 32-bit integer and what is left of it.
struct SummationLength {
  int32_t wholeFrames;   // floor(T / L); negative only for a negative L
  double frameFraction;  // the part of the current frame that has passed
};

constexpr SummationLength SummationLengthAt(int32_t currentTime, int32_t localTimeStep) {
  const double quotient = static_cast<double>(currentTime) / static_cast<double>(localTimeStep);
  int32_t whole = TruncateToInt32(quotient);
  if (quotient < static_cast<double>(whole) && whole != INT32_MIN) whole -= 1;
  return {whole, quotient - static_cast<double>(whole)};
}

// How many times a sum from time 0 to currentTime samples each slider: once
// for every whole frame and once for the partly passed one; none where the
// render stops before summing (no step, a time before 0).
constexpr int64_t SampledFrameCount(int32_t currentTime, int32_t localTimeStep) {
  if (localTimeStep == 0 || currentTime < 0) return 0;
  const SummationLength length = SummationLengthAt(currentTime, localTimeStep);
  return (length.wholeFrames > 0 ? int64_t{length.wholeFrames} : 0) + (length.frameFraction > 0.0 ? 1 : 0);
}

constexpr bool WithinSummationBound(int32_t currentTime, int32_t localTimeStep) {
  return SampledFrameCount(currentTime, localTimeStep) <= kMaxSampledFrames;
}

}  // namespace brivane
