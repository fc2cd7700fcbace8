// Where the render's flakes land, worked out in the test from the generator's
// units (whose numbers are checked on their own) for scenes at full resolution,
// square pixels and time 0, where the fall and sway offsets are 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/flake_generator.h"

namespace render_test {

struct OracleScene {
  double width, height;
  double amplitude;
  double flakeSize;
  double shutterFall = 0.0;   // scene units
  double shutterPhase = 0.0;  // radians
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
    const PlacedFlake p = PlaceNextFlake(generator, g);
    double xStart = p.x, xEnd = p.x;
    if (s.amplitude > 0.0) {
      const double phase = SignedUnit(p.swayDraw) * 3.141592653589793;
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
