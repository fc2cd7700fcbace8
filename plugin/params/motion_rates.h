// The rates at which the snow moves: each unit of Speed falls 256 scene units
// per second and each unit of Frequency turns the sway 2 pi radians per second.
// Shared by the motion integration and the shutter offsets of a streak.
#pragma once

namespace brivane {

inline constexpr double kFallPerSpeedSecond = 256.0;
inline constexpr double kTwoPi = 6.283185307179586;

}  // namespace brivane
