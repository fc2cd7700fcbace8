// The per-flake part of the rasteriser that every form of it shares: the
// peak alpha, the small-flake rule, the clipped box of rows and columns and
// the values the per-pixel loop starts from. The per-pixel work differs
// between the literal form and the vector forms; this part is one code.
#pragma once

#include <cmath>
#include <cstdint>

#include "abi/host_abi.h"
#include "raster/render_scale.h"
#include "raster/truncate.h"

namespace brivane {

namespace splat_detail {

// A box bound truncated toward zero. Past the int32 range it saturates, which
// lands it beyond the buffer on the same side, so the clip below stays right.
inline int32_t BoxBound(float value) { return TruncateToInt32(value); }

}  // namespace splat_detail

// Rows y0..y1 and columns x0..x1, inclusive and inside the buffer, non-empty.
struct SplatBox {
  int32_t x0, x1, y0, y1;
  float py;         // centre row in output pixels
  float isx, isy;   // scene units per output pixel
  float r2, invR2;  // squared radius after the small-flake rule, its inverse
  float peakAlpha;
  float fx0;        // px - x0: the horizontal offset of the first column
};

// False when the flake draws nothing. A non-finite radius, centre or scale
// factor, an empty buffer or a null buffer draws nothing; a negative radius is
// drawn as radius 0.
inline bool MakeSplatBox(const RenderScale& scale, float radius, float centreX, float centreY,
                         uint32_t flakeAlpha, const PixelWorld& world, SplatBox* box) {
  const float sx = scale.scaleXF;
  const float sy = scale.scaleYF;
  const float isx = scale.invScaleXF;
  const float isy = scale.invScaleYF;

  // An infinite radius would otherwise cover the whole buffer at full alpha,
  // and an infinite factor (a zero in the host's rationals) sweeps the whole
  // buffer only to fail every test.
  if (!std::isfinite(radius) || !std::isfinite(centreX) || !std::isfinite(centreY) ||
      !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(isx) || !std::isfinite(isy)) {
    return false;
  }
  if (world.data == nullptr || world.width <= 0 || world.height <= 0) return false;
  // A negative radius would make the weights negative, whose low bits are an
  // alpha beyond full scale; it is drawn as the limit it approaches, radius 0.
  if (radius < 0.0f) radius = 0.0f;

  // Flakes under the minimum radius are drawn at it, fainter by r / 1.4.
  float peakAlpha = static_cast<float>(flakeAlpha);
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
  if (x0 > lastColumn || x1 < 0) return false;
  if (x0 < 0) x0 = 0;
  if (x1 > lastColumn) x1 = static_cast<int32_t>(lastColumn);

  int32_t y0 = splat_detail::BoxBound(py - ry);
  int32_t y1 = splat_detail::BoxBound((ry + py) + 1.0f);
  if (y0 > lastRow || y1 < 0) return false;
  if (y0 < 0) y0 = 0;
  if (y1 > lastRow) y1 = static_cast<int32_t>(lastRow);

  const float r2 = r * r;
  const float invR2 = 1.0f / r2;

  if (y0 > y1 || x0 > x1) return false;

  box->x0 = x0;
  box->x1 = x1;
  box->y0 = y0;
  box->y1 = y1;
  box->py = py;
  box->isx = isx;
  box->isy = isy;
  box->r2 = r2;
  box->invR2 = invR2;
  box->peakAlpha = peakAlpha;
  box->fx0 = px - static_cast<float>(x0);
  return true;
}

}  // namespace brivane
