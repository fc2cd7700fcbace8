// The flake loop of a frame rendered without motion blur: every visible flake
// is one soft disc.
#pragma once

#include <cstdint>

#include "render/draw_disc.h"
#include "render/flake_generator.h"
#include "render/snow_scene.h"

namespace brivane {

inline constexpr int32_t kStillProgressInterval = 128;

// Returns 0, or the non-zero code of ReportProgress, which stops the loop
// after the flake that reported it.
template <class Pixel>
int32_t DrawStillFlakes(const SnowScene<Pixel>& scene) {
  if (!(scene.flakeCount >= 1.0)) return 0;
  const HostInput& input = *scene.input;
  const int32_t total = ProgressTotal(scene);
  FlakeGenerator generator;

  for (int32_t index = 1; static_cast<double>(index) <= scene.flakeCount; ++index) {
    const PlacedFlake flake = PlaceNextFlake(generator, scene);
    double x = flake.x;
    if (scene.swayAmplitude > 0.0) {
      x = x + input.utils->HostCos(FlakeSwayPhase(flake, scene)) * scene.swayAmplitude;
    }
    const double perspective = PerspectiveFactor(flake.z, scene);
    const double r = ProjectedRadius(perspective, scene);
    const double px = ProjectX(perspective, x, scene);
    const double py = ProjectY(perspective, flake.y, scene);
    if (!TouchesFrame(px, py, r, scene)) continue;

    DrawDisc(scene, InFrontOfSource(flake, scene), r, px, py, scene.flakeColour);

    if (index % kStillProgressInterval == 1) {
      const int32_t code = input.interact.ReportProgress(input.effectRef, index, total);
      if (code != 0) return code;
    }
  }
  return 0;
}

}  // namespace brivane
