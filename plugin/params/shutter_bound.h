// The widest shutter a host of ours hands the effect: 720 degrees, two whole
// frames of motion either way, as compositing hosts offer it. The command
// line refuses a wider one and the frei0r filter holds its value there, so
// every entry draws the same streaks from the same setting. The effect itself
// would lay a wider streak from the same 32 discs at most.
#pragma once

namespace brivane {

inline constexpr double kMaxShutterDegrees = 720.0;

}  // namespace brivane
