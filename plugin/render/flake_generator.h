// The flake field: a fixed pseudo-random sequence that restarts with every
// render, so flake i always gets the same four draws, and the placement, wrap,
// projection and visibility test shared by the still and the streak loop.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "raster/truncate.h"
#include "render/snow_scene.h"

namespace brivane {

inline constexpr uint32_t kGeneratorSeed = 1024;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kMaxFlakeRadius = 320.0;

class FlakeGenerator {
 public:
  uint32_t state() const { return state_; }

  // A 15-bit draw in [0, 32767]; the state wraps modulo 2^32.
  int32_t NextDraw() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 16) & 32767u);
  }

 private:
  uint32_t state_ = kGeneratorSeed;
};

// Maps a draw onto [-1, 1]; the scale is 2/32767, so both ends are reached.
constexpr double SignedUnit(int32_t draw) { return static_cast<double>(draw) * (2.0 / 32767.0) - 1.0; }

// Takes y, already shifted by the fall, into [-sceneHeight, sceneHeight).
inline double WrapFall(double y, const SceneGeometry& scene) {
  const double quotient = y / scene.wrapPeriod;
  const bool quotientFitsInt32 = !(quotient <= -2147483649.0 || quotient >= 2147483648.0);
  if (quotientFitsInt32) {
    y = y - static_cast<double>(TruncateToInt32(quotient)) * scene.wrapPeriod;
  } else {
    // Snow that has fallen for so long that the number of whole periods
    // passes the int32 range: the exact remainder keeps it in the range and
    // falling, where a saturated quotient would push it out of the frame.
    y = std::fmod(y, scene.wrapPeriod);
  }
  // A select of bits, not a branch (the compiler keeps a ternary a branch):
  // the sign of y is a coin toss from one flake to the next. The sum is
  // formed either way and taken only where y < 0, so y keeps its very bits
  // otherwise (-0.0 included).
  const __m128d value = _mm_set_sd(y);
  const __m128d raised = _mm_add_sd(value, _mm_set_sd(scene.wrapPeriod));
  const __m128d negative = _mm_cmplt_sd(value, _mm_setzero_pd());
  y = _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(negative, raised), _mm_andnot_pd(negative, value)));
  return y - scene.sceneHeight;
}

// One flake before sway, relative to the frame's centre.
struct PlacedFlake {
  double x;  // across, in [-sceneWidth, sceneWidth]
  double y;  // along the fall, wrapped
  double z;  // depth, smaller is nearer
  int32_t swayDraw;
};

// Takes the flake's four draws and places it; always advances four steps.
inline PlacedFlake PlaceNextFlake(FlakeGenerator& generator, const SceneGeometry& scene) {
  const int32_t d1 = generator.NextDraw();
  const int32_t d2 = generator.NextDraw();
  const int32_t d3 = generator.NextDraw();
  const int32_t d4 = generator.NextDraw();
  PlacedFlake flake;
  flake.x = SignedUnit(d1) * scene.sceneWidth;
  flake.y = WrapFall(SignedUnit(d2) * scene.sceneHeight + scene.fallOffset, scene);
  flake.z = SignedUnit(d3) * scene.sceneWidth;
  flake.swayDraw = d4;
  return flake;
}

inline double FlakeSwayPhase(const PlacedFlake& flake, const SceneGeometry& scene) {
  return SignedUnit(flake.swayDraw) * kPi + scene.swayPhase;
}

// 2 at the nearest depth, 1 at depth 0, 2/3 at the farthest.
inline double PerspectiveFactor(double z, const SceneGeometry& scene) {
  return scene.depthSpan / (z + scene.depthSpan);
}

inline double ProjectedRadius(double perspective, const SceneGeometry& scene) {
  const double radius = perspective * scene.sizeScale;
  return radius < kMaxFlakeRadius ? radius : kMaxFlakeRadius;
}

inline double ProjectX(double perspective, double x, const SceneGeometry& scene) {
  return perspective * x + scene.halfWidth;
}

inline double ProjectY(double perspective, double y, const SceneGeometry& scene) {
  return perspective * y + scene.halfHeight;
}

// A disc that only touches an edge of the scene rectangle counts as visible.
inline bool TouchesFrame(double px, double py, double r, const SceneGeometry& scene) {
  return !(r + px < 0.0 || r + py < 0.0 || px - r > scene.sceneWidth || py - r > scene.sceneHeight);
}

// Nearer than the source layer: the flake goes over it, otherwise behind.
inline bool InFrontOfSource(const PlacedFlake& flake, const SceneGeometry& scene) {
  return scene.depthThreshold > flake.z;
}

}  // namespace brivane
