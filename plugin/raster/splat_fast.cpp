#include "raster/splat_fast.h"

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "raster/pixel_traits.h"
#include "raster/splat_flake.h"
#include "raster/splat_setup.h"
#include "raster/splat_spans.h"

namespace {

// Columns per piece of the dx^2 table: a flake wider than this is drawn in
// pieces, so the table stays 1 KB of stack whatever the flake's size.
constexpr int32_t kTableColumns = 256;
// Rows ahead whose span is fetched into the cache while this row is blended:
// the heavy scenes wait on memory, not on arithmetic.
constexpr int32_t kPrefetchRows = 6;
constexpr ptrdiff_t kCacheLine = 64;
// Spans narrower than this go pixel by pixel without a call to a blender.
constexpr int32_t kNarrowSpan = 8;

template <class Pixel>
using SpanBlender = void (*)(const SplatSpan<Pixel>&);

inline void PrefetchSpan(const unsigned char* first, ptrdiff_t bytes) {
  for (ptrdiff_t offset = 0; offset < bytes; offset += kCacheLine) {
    _mm_prefetch(reinterpret_cast<const char*>(first + offset), _MM_HINT_T0);
  }
  _mm_prefetch(reinterpret_cast<const char*>(first + bytes - 1), _MM_HINT_T0);
}

// Whether the vector shortcuts hold for this flake: they take the weights to
// lie within full scale (they do when the flake's alpha does) and the colour
// to lie within it too.
template <class Pixel>
bool WithinFullScale(const Pixel& p) {
  constexpr uint32_t kFull = static_cast<uint32_t>(PixelTraits<Pixel>::kFullScale);
  return p.alpha <= kFull && p.red <= kFull && p.green <= kFull && p.blue <= kFull;
}

template <class Pixel, class Op>
void SplatBySpans(const RenderScale& scale, float radius, float centreX, float centreY, Pixel flakePixel,
                  const PixelWorld& world, SpanBlender<Pixel> blendSpan) {
  SplatBox box;
  if (!MakeSplatBox(scale, radius, centreX, centreY, flakePixel.alpha, world, &box)) return;

  unsigned char* const base = static_cast<unsigned char*>(world.data);
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(world.rowBytes);

  SplatSpan<Pixel> span;
  alignas(32) float dxsq[kTableColumns];
  span.dxsq = dxsq;
  span.r2 = box.r2;
  span.invR2 = box.invR2;
  span.peakAlpha = box.peakAlpha;
  span.flake = flakePixel;

  // The literal loop starts every row at dx = fx0 * isx and steps it by the
  // same isx, so column k sees the same float on every row: one table of dx^2,
  // formed by the same operations, serves every row. The running difference
  // carries on from one piece of the table to the next.
  // The first rows are fetched before the table is formed; each later row
  // fetches the one kPrefetchRows below it.
  {
    const int64_t left = static_cast<int64_t>(box.x1) - box.x0 + 1;
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(left < kTableColumns ? left : kTableColumns) *
                            static_cast<ptrdiff_t>(sizeof(Pixel));
    const int32_t last = box.y1 - box.y0 < kPrefetchRows ? box.y1 : box.y0 + kPrefetchRows - 1;
    for (int32_t y = box.y0; y <= last; ++y) {
      PrefetchSpan(base + static_cast<ptrdiff_t>(y) * rowBytes +
                       static_cast<ptrdiff_t>(box.x0) * static_cast<ptrdiff_t>(sizeof(Pixel)),
                   bytes);
    }
  }
  float dx = box.fx0 * box.isx;
  for (int64_t first = box.x0; first <= box.x1; first += kTableColumns) {
    const int64_t left = static_cast<int64_t>(box.x1) - first + 1;
    const int32_t count = static_cast<int32_t>(left < kTableColumns ? left : kTableColumns);
    for (int32_t k = 0; k < count; ++k) {
      dxsq[k] = dx * dx;
      dx = dx - box.isx;
    }
    span.count = count;
    const ptrdiff_t firstOffset = static_cast<ptrdiff_t>(first) * static_cast<ptrdiff_t>(sizeof(Pixel));
    const ptrdiff_t spanBytes = static_cast<ptrdiff_t>(count) * static_cast<ptrdiff_t>(sizeof(Pixel));

    for (int32_t y = box.y0; y <= box.y1; ++y) {
      const float dy = (box.py - static_cast<float>(y)) * box.isy;
      const float dy2 = dy * dy;
      // d2 = dx^2 + dy^2 rounds to at least dy^2, so a row whose dy^2 is not
      // below r^2 blends nothing.
      if (!(dy2 < box.r2)) continue;
      if (y + kPrefetchRows <= box.y1) {
        PrefetchSpan(base + static_cast<ptrdiff_t>(y + kPrefetchRows) * rowBytes + firstOffset, spanBytes);
      }
      span.pixels = reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * rowBytes + firstOffset);
      span.dy2 = dy2;
      // A span too narrow for one vector group is blended where it is, one
      // pixel at a time, as the span blenders would.
      if (count < kNarrowSpan) {
        BlendSpanTail<Pixel, Op>(span, 0);
      } else {
        blendSpan(span);
      }
    }
  }
}

}  // namespace

template <class Pixel, class Op>
void SplatFlakeFast(const RenderScale& scale, float radius, float centreX, float centreY, Pixel flakePixel,
                    const PixelWorld& world, Op op, RasterPath path) {
  if (path == RasterPath::kReference || !WithinFullScale(flakePixel)) {
    SplatFlake(scale, radius, centreX, centreY, flakePixel, world, op);
    return;
  }
  const SpanBlender<Pixel> blendSpan =
      path == RasterPath::kAvx2 ? &BlendSpanAvx2<Pixel, Op> : &BlendSpanSse2<Pixel, Op>;
  SplatBySpans<Pixel, Op>(scale, radius, centreX, centreY, flakePixel, world, blendSpan);
}

template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel16, const PixelWorld&, BlendOver16Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel16, const PixelWorld&, BlendBehind16Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel8, const PixelWorld&, BlendOver8Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel8, const PixelWorld&, BlendBehind8Op,
                             RasterPath);
