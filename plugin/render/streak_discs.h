// How many discs a motion streak is laid from, and how faint each one is.
#pragma once

#include <cstdint>

#include "raster/pixel_traits.h"
#include "raster/truncate.h"

namespace brivane {

inline constexpr double kMinStreakSteps = 2.0;
inline constexpr double kMaxStreakSteps = 32.0;

// The streak's length in flake radii (radii under 1 count as 1), raised by
// half for high quality and held within [2, 32]. A real number.
inline double StreakSteps(double length, double radius, bool highQuality) {
  double steps = length / (radius > 1.0 ? radius : 1.0);
  if (highQuality) steps = steps * 1.5;
  if (steps < kMinStreakSteps) steps = kMinStreakSteps;
  if (steps > kMaxStreakSteps) steps = kMaxStreakSteps;
  return steps;
}

// The fraction of the way between two discs: 1 / (steps + 1), so the start is
// among the discs and the end never.
inline double StreakStepFraction(double steps) { return 1.0 / (steps + 1.0); }

template <class Pixel>
int32_t StreakStepAlpha(int32_t baseAlpha, double stepFraction) {
  constexpr int32_t kFullScale = PixelTraits<Pixel>::kFullScale;
  const double alpha = static_cast<double>(baseAlpha) * stepFraction;
  if (alpha <= 0.0) return 0;
  if (alpha >= static_cast<double>(kFullScale)) return kFullScale;
  return TruncateToInt32(alpha);
}

}  // namespace brivane
