// The rasteriser: one soft round flake, given in scene units, blended into an
// output buffer pixel by pixel. Its coverage falls from the flake pixel's alpha
// at the centre to nothing at the rim as (1 - d^2/r^2)^2.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/host_abi.h"
#include "raster/blend_count.h"
#include "raster/pixel.h"
#include "raster/pixel_traits.h"
#include "raster/render_scale.h"
#include "raster/truncate.h"

namespace splat_detail {

// A box bound truncated toward zero. Past the int32 range it saturates, which
// lands it beyond the buffer on the same side, so the clip below stays right.
inline int32_t BoxBound(float value) { return TruncateToInt32(value); }

}  // namespace splat_detail

// Draws the flake through `blend`, called as blend(weighted flake, destination,
// destination) once for every covered pixel. `Blend` is a functor type (inlined
// per pixel) or a BlendFn pointer; both give the same pixels.
//
// Every step is single precision, in a fixed order, so the pixels are the same
// on every build. A non-finite radius, centre or scale factor, an empty buffer
// or a null buffer draws nothing; a negative radius is drawn as radius 0.
template <class Pixel, class Blend>
void SplatFlake(const RenderScale& scale, float radius, float centreX, float centreY,
                Pixel flakePixel, const PixelWorld& world, Blend blend) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;

  const float sx = scale.scaleXF;
  const float sy = scale.scaleYF;
  const float isx = scale.invScaleXF;
  const float isy = scale.invScaleYF;

  // An infinite radius would otherwise cover the whole buffer at full alpha,
  // and an infinite factor (a zero in the host's rationals) sweeps the whole
  // buffer only to fail every test.
  if (!std::isfinite(radius) || !std::isfinite(centreX) || !std::isfinite(centreY) ||
      !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(isx) || !std::isfinite(isy)) {
    return;
  }
  if (world.data == nullptr || world.width <= 0 || world.height <= 0) return;
  // A negative radius would make the weights negative, whose low bits are an
  // alpha beyond full scale; it is drawn as the limit it approaches, radius 0.
  if (radius < 0.0f) radius = 0.0f;

  // Flakes under the minimum radius are drawn at it, fainter by r / 1.4.
  float peakAlpha = static_cast<float>(flakePixel.alpha);
  float r = radius;
  if (r < 1.4f) {
    peakAlpha = peakAlpha * (r * 0.71428573f);
    r = 1.4f;
  }

  const float px = centreX * sx;
  const float rx = sx * r;
  const float py = centreY * sy;
  const float ry = sy * r;

  // int64 so that width - 1 and height - 1 cannot overflow.
  const int64_t lastColumn = static_cast<int64_t>(world.width) - 1;
  const int64_t lastRow = static_cast<int64_t>(world.height) - 1;

  int32_t x0 = splat_detail::BoxBound(px - rx);
  int32_t x1 = splat_detail::BoxBound((rx + px) + 1.0f);
  if (x0 > lastColumn || x1 < 0) return;
  if (x0 < 0) x0 = 0;
  if (x1 > lastColumn) x1 = static_cast<int32_t>(lastColumn);

  int32_t y0 = splat_detail::BoxBound(py - ry);
  int32_t y1 = splat_detail::BoxBound((ry + py) + 1.0f);
  if (y0 > lastRow || y1 < 0) return;
  if (y0 < 0) y0 = 0;
  if (y1 > lastRow) y1 = static_cast<int32_t>(lastRow);

  const float r2 = r * r;
  const float invR2 = 1.0f / r2;

  if (y0 > y1 || x0 > x1) return;

  const float fx0 = px - static_cast<float>(x0);
  unsigned char* const base = static_cast<unsigned char*>(world.data);
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(world.rowBytes);
  const ptrdiff_t firstColumnOffset = static_cast<ptrdiff_t>(x0) * static_cast<ptrdiff_t>(sizeof(Pixel));

  for (int32_t y = y0; y <= y1; ++y) {
    Pixel* pixel = reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * rowBytes + firstColumnOffset);
    const float dy = (py - static_cast<float>(y)) * isy;
    const float dy2 = dy * dy;
    float dx = fx0 * isx;
    for (int32_t x = x0; x <= x1; ++x, ++pixel) {
      const float d2 = dx * dx + dy2;
      if (d2 < r2) {
        const float t = 1.0f - d2 * invR2;
        const int32_t weight = TruncateToInt32((t * peakAlpha) * t);
        flakePixel.alpha = static_cast<Channel>(static_cast<uint32_t>(weight) & Traits::kWeightMask);
        blend(&flakePixel, pixel, pixel);
        BRIVANE_COUNT_BLENDED(1);
      }
      dx = dx - isx;
    }
  }
}

void SplatFlake16(const RenderScale& scale, float radius, float centreX, float centreY,
                  Pixel16 flakePixel, const PixelWorld& world, BlendFn16 blend);
void SplatFlake8(const RenderScale& scale, float radius, float centreX, float centreY,
                 Pixel8 flakePixel, const PixelWorld& world, BlendFn8 blend);
