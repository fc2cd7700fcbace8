// The rasteriser: one soft round flake, given in scene units, blended into an
// output buffer pixel by pixel. Its coverage falls from the flake pixel's alpha
// at the centre to nothing at the rim as (1 - d^2/r^2)^2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_abi.h"
#include "raster/blend_count.h"
#include "raster/pixel.h"
#include "raster/pixel_traits.h"
#include "raster/render_scale.h"
#include "raster/splat_setup.h"
#include "raster/truncate.h"

namespace brivane {

// Draws the flake through `blend`, called as blend(weighted flake, destination,
// destination) once for every covered pixel. `Blend` is a functor type (inlined
// per pixel) or a BlendFn pointer; both give the same pixels.
//
// This is the literal form, pixel by pixel: the reference that the vector
// forms (raster/splat_fast.h) are tested against, and the form every BlendFn
// pointer goes through. Every step is single precision, in a fixed order, so
// the pixels are the same on every build.
template <class Pixel, class Blend>
void SplatFlake(const RenderScale& scale, float radius, float centreX, float centreY,
                Pixel flakePixel, const PixelWorld& world, Blend blend) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;

  SplatBox box;
  if (!MakeSplatBox(scale, radius, centreX, centreY, flakePixel.alpha, world, &box)) return;

  unsigned char* const base = static_cast<unsigned char*>(world.data);
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(world.rowBytes);
  const ptrdiff_t firstColumnOffset = static_cast<ptrdiff_t>(box.x0) * static_cast<ptrdiff_t>(sizeof(Pixel));

  for (int32_t y = box.y0; y <= box.y1; ++y) {
    Pixel* pixel = reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * rowBytes + firstColumnOffset);
    const float dy = (box.py - static_cast<float>(y)) * box.isy;
    const float dy2 = dy * dy;
    float dx = box.fx0 * box.isx;
    for (int32_t x = box.x0; x <= box.x1; ++x, ++pixel) {
      const float d2 = dx * dx + dy2;
      if (d2 < box.r2) {
        const float t = 1.0f - d2 * box.invR2;
        const int32_t weight = TruncateToInt32((t * box.peakAlpha) * t);
        flakePixel.alpha = static_cast<Channel>(static_cast<uint32_t>(weight) & Traits::kWeightMask);
        blend(&flakePixel, pixel, pixel);
        BRIVANE_COUNT_BLENDED(1);
      }
      dx = dx - box.isx;
    }
  }
}

void SplatFlake16(const RenderScale& scale, float radius, float centreX, float centreY,
                  Pixel16 flakePixel, const PixelWorld& world, BlendFn16 blend);
void SplatFlake8(const RenderScale& scale, float radius, float centreX, float centreY,
                 Pixel8 flakePixel, const PixelWorld& world, BlendFn8 blend);

}  // namespace brivane
