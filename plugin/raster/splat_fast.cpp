#include "raster/splat_fast.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "raster/pixel_traits.h"
#include "raster/splat_flake.h"
#include "raster/splat_setup.h"
#include "raster/splat_spans.h"

namespace brivane {

namespace {

// Columns per piece of the dx^2 table: a flake wider than this is drawn in
// pieces, so the table stays 1 KB of stack whatever the flake's size.
constexpr int32_t kTableColumns = 256;
// Entries past a piece's columns, for a last vector group that runs past them.
constexpr int32_t kTablePadding = 7;
// A piece whose vector groups could span fewer columns than this (a narrow
// flake at the buffer's right edge) goes pixel by pixel without a call to a
// blender; a narrow one with room to its right takes one vector group a row.
constexpr int32_t kNarrowSpan = 8;

template <class Pixel>
using RowsBlender = void (*)(const SplatRows<Pixel>&);

// Whether the vector shortcuts hold for this flake: they take the weights to
// lie within full scale (they do when the flake's alpha does) and the colour
// to lie within it too.
template <class Pixel>
bool WithinFullScale(const Pixel& p) {
  constexpr uint32_t kFull = static_cast<uint32_t>(PixelTraits<Pixel>::kFullScale);
  return p.alpha <= kFull && p.red <= kFull && p.green <= kFull && p.blue <= kFull;
}

template <class Pixel, class Op>
void SplatByRows(const RenderScale& scale, float radius, float centreX, float centreY, Pixel flakePixel,
                 const PixelWorld& world, RowsBlender<Pixel> blendRows) {
  SplatBox box;
  if (!MakeSplatBox(scale, radius, centreX, centreY, flakePixel.alpha, world, &box)) return;

  unsigned char* const base = static_cast<unsigned char*>(world.data);
  SplatRows<Pixel> rows;
  alignas(32) float dxsq[kTableColumns + kTablePadding];
  rows.dxsq = dxsq;
  rows.rowBytes = static_cast<ptrdiff_t>(world.rowBytes);
  rows.y0 = box.y0;
  rows.y1 = box.y1;
  rows.py = box.py;
  rows.isy = box.isy;
  rows.r2 = box.r2;
  rows.invR2 = box.invR2;
  rows.peakAlpha = box.peakAlpha;
  rows.flake = flakePixel;

  // The first rows are fetched before the table is formed; each later row
  // fetches the one kPrefetchRows below it.
  {
    const int64_t left = static_cast<int64_t>(box.x1) - box.x0 + 1;
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(left < kTableColumns ? left : kTableColumns) *
                            static_cast<ptrdiff_t>(sizeof(Pixel));
    const int32_t last = box.y1 - box.y0 < kPrefetchRows ? box.y1 : box.y0 + kPrefetchRows - 1;
    for (int32_t y = box.y0; y <= last; ++y) {
      PrefetchBytes(base + static_cast<ptrdiff_t>(y) * rows.rowBytes +
                        static_cast<ptrdiff_t>(box.x0) * static_cast<ptrdiff_t>(sizeof(Pixel)),
                    bytes);
    }
  }

  // The literal loop starts every row at dx = fx0 * isx and steps it by the
  // same isx, so column k sees the same float on every row: one table of dx^2,
  // formed by the same operations, serves every row. The running difference
  // carries on from one piece of the table to the next.
  float dx = box.fx0 * box.isx;
  for (int64_t first = box.x0; first <= box.x1; first += kTableColumns) {
    const int64_t left = static_cast<int64_t>(box.x1) - first + 1;
    const int32_t count = static_cast<int32_t>(left < kTableColumns ? left : kTableColumns);
    for (int32_t k = 0; k < count; ++k) {
      dxsq[k] = dx * dx;
      dx = dx - box.isx;
    }
    // A vector group may run up to 7 columns past the piece, over pixels the
    // row has (into the next piece, or past the box): their dx^2 of +inf
    // puts them outside the disc (d2 = +inf is not below r2), and every
    // blender leaves a pixel outside the disc as it is, so they are read and
    // written back unchanged, the same bytes, before any later piece blends
    // them. The last pixels of the buffer's row are never passed.
    for (int32_t k = count; k < count + kTablePadding; ++k) dxsq[k] = std::numeric_limits<float>::infinity();
    const int64_t spare = static_cast<int64_t>(world.width) - 1 - (first + count - 1);
    rows.count = count;
    rows.reach = count + static_cast<int32_t>(spare < kTablePadding ? spare : kTablePadding);
    rows.origin = base + static_cast<ptrdiff_t>(first) * static_cast<ptrdiff_t>(sizeof(Pixel));
    if (rows.reach < kNarrowSpan) {
      BlendNarrowRows<Pixel, Op>(rows);
    } else {
      blendRows(rows);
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
  const RowsBlender<Pixel> blendRows =
      path == RasterPath::kAvx2 ? &BlendRowsAvx2<Pixel, Op> : &BlendRowsSse2<Pixel, Op>;
  SplatByRows<Pixel, Op>(scale, radius, centreX, centreY, flakePixel, world, blendRows);
}

template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel16, const PixelWorld&, BlendOver16Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel16, const PixelWorld&, BlendBehind16Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel8, const PixelWorld&, BlendOver8Op,
                             RasterPath);
template void SplatFlakeFast(const RenderScale&, float, float, float, Pixel8, const PixelWorld&, BlendBehind8Op,
                             RasterPath);

}  // namespace brivane
