#include "raster/splat_flake.h"

namespace brivane {

void SplatFlake16(const RenderScale& scale, float radius, float centreX, float centreY,
                  Pixel16 flakePixel, const PixelWorld& world, BlendFn16 blend) {
  SplatFlake(scale, radius, centreX, centreY, flakePixel, world, blend);
}

void SplatFlake8(const RenderScale& scale, float radius, float centreX, float centreY,
                 Pixel8 flakePixel, const PixelWorld& world, BlendFn8 blend) {
  SplatFlake(scale, radius, centreX, centreY, flakePixel, world, blend);
}

}  // namespace brivane
