// The flake loop of a frame rendered with motion blur: every flake becomes a
// row of fainter discs from its place now to its place at the shutter's close,
// following both the fall and the sway.
#pragma once

#include <cstdint>

#include "render/draw_disc.h"
#include "render/flake_generator.h"
#include "render/snow_scene.h"
#include "render/streak_discs.h"

namespace brivane {

inline constexpr int32_t kStreakProgressInterval = 32;

struct ProjectedPoint {
  double x, y;
};

template <class Pixel>
void DrawStreak(const SnowScene<Pixel>& scene, bool inFront, double r, ProjectedPoint start,
                ProjectedPoint end) {
  const HostInput& input = *scene.input;
  const double deltaX = end.x - start.x;
  const double deltaY = end.y - start.y;
  const double length = input.utils->HostSqrt(deltaY * deltaY + deltaX * deltaX);
  const double steps = StreakSteps(length, r, scene.highQuality);
  const double fraction = StreakStepFraction(steps);

  Pixel stepPixel = scene.flakeColour;
  using Channel = typename PixelTraits<Pixel>::Channel;
  stepPixel.alpha = static_cast<Channel>(StreakStepAlpha<Pixel>(scene.baseAlpha, fraction));

  // steps is at most 32, so the disc counter stays tiny.
  for (int32_t disc = 0; static_cast<double>(disc) <= steps; ++disc) {
    const double t = static_cast<double>(disc) * fraction;
    const double x = deltaX * t + start.x;
    const double y = deltaY * t + start.y;
    if (TouchesFrame(x, y, r, scene)) DrawDisc(scene, inFront, r, x, y, stepPixel);
  }
}

// Returns 0, or the non-zero code of ReportProgress, which stops the loop
// after the flake that reported it.
template <class Pixel>
int32_t DrawFlakeStreaks(const SnowScene<Pixel>& scene) {
  if (!(scene.flakeCount >= 1.0)) return 0;
  const HostInput& input = *scene.input;
  const int32_t total = ProgressTotal(scene);
  FlakeGenerator generator;

  for (int32_t index = 1; static_cast<double>(index) <= scene.flakeCount; ++index) {
    const PlacedFlake flake = PlaceNextFlake(generator, scene);
    const bool inFront = InFrontOfSource(flake, scene);
    // The end falls further but is not wrapped again.
    const double yEnd = flake.y + scene.shutterFall;
    double xStart = flake.x;
    double xEnd = flake.x;
    if (scene.swayAmplitude > 0.0) {
      const double phase = FlakeSwayPhase(flake, scene);
      xStart = flake.x + input.utils->HostCos(phase) * scene.swayAmplitude;
      xEnd = flake.x + input.utils->HostCos(phase + scene.shutterPhase) * scene.swayAmplitude;
    }
    const double perspective = PerspectiveFactor(flake.z, scene);
    const double r = ProjectedRadius(perspective, scene);
    const ProjectedPoint start{ProjectX(perspective, xStart, scene), ProjectY(perspective, flake.y, scene)};
    const ProjectedPoint end{ProjectX(perspective, xEnd, scene), ProjectY(perspective, yEnd, scene)};
    if (!TouchesFrame(start.x, start.y, r, scene) && !TouchesFrame(end.x, end.y, r, scene)) continue;

    DrawStreak(scene, inFront, r, start, end);

    if (index % kStreakProgressInterval == 1) {
      const int32_t code = input.interact.ReportProgress(input.effectRef, index, total);
      if (code != 0) return code;
    }
  }
  return 0;
}

}  // namespace brivane
