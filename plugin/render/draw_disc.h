// Hands one disc, in scene units, to the rasteriser with the operator that puts
// it in front of or behind what the output already holds.
#pragma once

#include "raster/pixel_traits.h"
#include "raster/truncate.h"
#include "raster/splat_fast.h"
#include "render/snow_scene.h"

namespace brivane {

template <class Pixel>
void DrawDisc(const SnowScene<Pixel>& scene, bool inFront, double radius, double centreX,
              double centreY, Pixel flakePixel) {
  using Traits = PixelTraits<Pixel>;
  const float r = static_cast<float>(radius);
  const float x = static_cast<float>(centreX);
  const float y = static_cast<float>(centreY);
  // The operator is a type, so each branch has its own per-pixel blend.
  if (inFront) {
    SplatFlakeFast(scene.scale, r, x, y, flakePixel, *scene.world, typename Traits::Over{}, scene.raster);
  } else {
    SplatFlakeFast(scene.scale, r, x, y, flakePixel, *scene.world, typename Traits::Behind{}, scene.raster);
  }
}

// The progress total: the number of flakes the loop walks.
template <class Pixel>
int32_t ProgressTotal(const SnowScene<Pixel>& scene) {
  return TruncateToInt32(scene.flakeCount);
}

}  // namespace brivane
