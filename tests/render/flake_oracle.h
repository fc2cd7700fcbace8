// Where the render's flakes land, worked out in the test from the generator's
// draws and SignedUnit (whose numbers are checked on their own) for scenes at
// full resolution and square pixels. The placement, wrap and sway are written
// out here rather than taken from the renderer, so that a fall or sway in the
// wrong direction shows.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/flake_generator.h"

namespace brivane {

namespace render_test {

struct OracleScene {
  double width, height;
  double amplitude;
  double flakeSize;
  double shutterFall = 0.0;   // scene units
  double shutterPhase = 0.0;  // radians
  double fallOffset = 0.0;    // scene units fallen since time 0
  double swayPhase = 0.0;     // radians turned since time 0
};

inline SceneGeometry OracleGeometry(const OracleScene& s) {
  SceneGeometry g{};
  g.sceneWidth = s.width;
  g.sceneHeight = s.height;
  g.halfWidth = s.width * 0.5;
  g.halfHeight = s.height * 0.5;
  g.wrapPeriod = s.height + s.height;
  g.depthSpan = s.width + s.width;
  g.swayAmplitude = s.amplitude;
  g.sizeScale = s.flakeSize + s.flakeSize;
  return g;
}

struct OracleFlake {
  int32_t index;
  double r;
  double startX, startY, endX, endY;
  double z;
  bool visible;
};

inline std::vector<OracleFlake> OracleFlakes(const OracleScene& s, int32_t count) {
  const SceneGeometry g = OracleGeometry(s);
  FlakeGenerator generator;
  std::vector<OracleFlake> flakes;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t d1 = generator.NextDraw();
    const int32_t d2 = generator.NextDraw();
    const int32_t d3 = generator.NextDraw();
    const int32_t d4 = generator.NextDraw();
    PlacedFlake p{SignedUnit(d1) * s.width, SignedUnit(d2) * s.height + s.fallOffset, SignedUnit(d3) * s.width, d4};
    // Falling snow leaves the bottom of the two-height box and comes back in
    // at its top.
    p.y = p.y - std::trunc(p.y / g.wrapPeriod) * g.wrapPeriod;
    if (p.y < 0.0) p.y = p.y + g.wrapPeriod;
    p.y = p.y - s.height;
    double xStart = p.x, xEnd = p.x;
    if (s.amplitude > 0.0) {
      const double phase = SignedUnit(p.swayDraw) * 3.141592653589793 + s.swayPhase;
      xStart = p.x + std::cos(phase) * s.amplitude;
      xEnd = p.x + std::cos(phase + s.shutterPhase) * s.amplitude;
    }
    const double f = g.depthSpan / (p.z + g.depthSpan);
    OracleFlake flake;
    flake.index = i;
    flake.r = std::min(320.0, f * g.sizeScale);
    flake.startX = f * xStart + g.halfWidth;
    flake.startY = f * p.y + g.halfHeight;
    flake.endX = f * xEnd + g.halfWidth;
    flake.endY = f * (p.y + s.shutterFall) + g.halfHeight;
    flake.z = p.z;
    flake.visible = TouchesFrame(flake.startX, flake.startY, flake.r, g) ||
                    TouchesFrame(flake.endX, flake.endY, flake.r, g);
    flakes.push_back(flake);
  }
  return flakes;
}

// The raw Amount whose flake count is just over `flakes`.
inline int32_t AmountRawFor(int32_t flakes) {
  return static_cast<int32_t>(std::ceil(flakes / 2.5 * 65536.0));
}

}  // namespace render_test

}  // namespace brivane
