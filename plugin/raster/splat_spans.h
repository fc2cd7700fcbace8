// One piece of a flake for the vector forms of the rasteriser: a run of
// columns (their dx^2 from the flake's table) on every row of the flake's box.
// Each instruction-set level has its own blender of the rows; the scalar
// pieces that they share (the stepping from row to row, the last columns of a
// row, the lanes that need the literal operator) are here.
#pragma once

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "raster/blend_count.h"
#include "raster/pixel.h"
#include "raster/pixel_traits.h"
#include "raster/truncate.h"

namespace brivane {

template <class Pixel>
struct SplatRows {
  const float* dxsq;     // dx^2 of each column, as the literal loop forms it; +inf past count
  int32_t count;         // columns
  int32_t reach;         // columns a vector group may span: count, or up to 7 more the row has
  unsigned char* origin; // row y's first pixel of the piece is origin + y * rowBytes
  ptrdiff_t rowBytes;
  int32_t y0, y1;        // rows, inclusive
  float py, isy;         // for the rows' dy
  float r2, invR2, peakAlpha;
  Pixel flake;           // the flake's colour; its alpha is replaced per pixel
};

// Rows ahead whose columns are fetched into the cache while a row is blended:
// the heavy scenes wait on memory, not on arithmetic.
inline constexpr int32_t kPrefetchRows = 6;

inline void PrefetchBytes(const unsigned char* first, ptrdiff_t bytes) {
  constexpr ptrdiff_t kCacheLine = 64;
  for (ptrdiff_t offset = 0; offset < bytes; offset += kCacheLine) {
    _mm_prefetch(reinterpret_cast<const char*>(first + offset), _MM_HINT_T0);
  }
  _mm_prefetch(reinterpret_cast<const char*>(first + bytes - 1), _MM_HINT_T0);
}

template <class Pixel>
Pixel* RowPixels(const SplatRows<Pixel>& rows, int32_t y) {
  return reinterpret_cast<Pixel*>(rows.origin + static_cast<ptrdiff_t>(y) * rows.rowBytes);
}

// Steps *y to the next row that can blend anything, gives its dy^2 as the
// literal loop forms it, and fetches the row kPrefetchRows below; false past
// the last row. A row whose dy^2 is not below r^2 is passed over: d2 = dx^2 +
// dy^2 rounds to at least dy^2, so it blends nothing.
template <class Pixel>
bool NextRow(const SplatRows<Pixel>& rows, int32_t* y, float* dy2) {
  while (*y < rows.y1) {
    ++*y;
    const float dy = (rows.py - static_cast<float>(*y)) * rows.isy;
    *dy2 = dy * dy;
    if (!(*dy2 < rows.r2)) continue;
    if (static_cast<int64_t>(*y) + kPrefetchRows <= rows.y1) {
      PrefetchBytes(reinterpret_cast<const unsigned char*>(RowPixels(rows, *y + kPrefetchRows)),
                    static_cast<ptrdiff_t>(rows.count) * static_cast<ptrdiff_t>(sizeof(Pixel)));
    }
    return true;
  }
  return false;
}

// True for the over operators, false for the behind twins.
template <class Op>
inline constexpr bool kIsOver =
    std::is_same_v<Op, BlendOver16Op> || std::is_same_v<Op, BlendOver8Op>;

// A destination of the flake's own colour, alpha within full scale: every
// case of the operator keeps the colour and gives the alpha ta + ba - ta ba /
// full scale (see OntoSameColour16 in raster/splat_spans_sse2.cpp).
template <class Pixel>
bool OfFlakeColour(const Pixel& pixel, const Pixel& flake) {
  return pixel.red == flake.red && pixel.green == flake.green && pixel.blue == flake.blue &&
         pixel.alpha <= PixelTraits<Pixel>::kFullScale;
}

// One pixel through the operator, with the vector blenders' shortcuts (see
// raster/splat_spans_sse2.cpp for why they hold): over an opaque destination
// the 16-bit division is >> 15 and the 8-bit one (X * 0x8081) >> 23, behind it
// nothing changes; onto the flake's own colour only the alpha changes. Every
// other destination takes the operator.
template <class Op>
inline void BlendOne(const Pixel16& top, Pixel16* pixel) {
  if (pixel->alpha != 32768) {
    if (OfFlakeColour(*pixel, top)) {
      const uint32_t ta = top.alpha, ba = pixel->alpha;
      pixel->alpha = static_cast<uint16_t>(ta + ba - ((ta * ba) >> 15));
      return;
    }
    Op()(&top, pixel, pixel);
    return;
  }
  if constexpr (!kIsOver<Op>) return;
  const uint32_t w = top.alpha, keep = 32768u - w;
  pixel->red = static_cast<uint16_t>((pixel->red * keep + top.red * w) >> 15);
  pixel->green = static_cast<uint16_t>((pixel->green * keep + top.green * w) >> 15);
  pixel->blue = static_cast<uint16_t>((pixel->blue * keep + top.blue * w) >> 15);
}

template <class Op>
inline void BlendOne(const Pixel8& top, Pixel8* pixel) {
  if (pixel->alpha != 255) {
    if (OfFlakeColour(*pixel, top)) {
      const uint32_t ta = top.alpha, ba = pixel->alpha;
      pixel->alpha = static_cast<uint8_t>(ta + ba - ((ta * ba * 0x8081u) >> 23));
      return;
    }
    Op()(&top, pixel, pixel);
    return;
  }
  if constexpr (!kIsOver<Op>) return;
  const uint32_t w = top.alpha, keep = 255u - w;
  pixel->red = static_cast<uint8_t>(((pixel->red * keep + top.red * w) * 0x8081u) >> 23);
  pixel->green = static_cast<uint8_t>(((pixel->green * keep + top.green * w) * 0x8081u) >> 23);
  pixel->blue = static_cast<uint8_t>(((pixel->blue * keep + top.blue * w) * 0x8081u) >> 23);
}

// Columns k.. of a row, one by one, with the literal loop's weights.
template <class Pixel, class Op>
void BlendRowTail(const SplatRows<Pixel>& rows, Pixel* pixels, float dy2, int32_t k) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  Pixel top = rows.flake;
  for (; k < rows.count; ++k) {
    const float d2 = rows.dxsq[k] + dy2;
    if (d2 < rows.r2) {
      const float t = 1.0f - d2 * rows.invR2;
      const int32_t weight = TruncateToInt32((t * rows.peakAlpha) * t);
      top.alpha = static_cast<Channel>(static_cast<uint32_t>(weight) & Traits::kWeightMask);
      BlendOne<Op>(top, pixels + k);
      BRIVANE_COUNT_BLENDED(1);
    }
  }
}

// A piece too narrow for one vector group, pixel by pixel on every row.
template <class Pixel, class Op>
void BlendNarrowRows(const SplatRows<Pixel>& rows) {
  int32_t y = rows.y0 - 1;
  float dy2;
  while (NextRow(rows, &y, &dy2)) BlendRowTail<Pixel, Op>(rows, RowPixels(rows, y), dy2, 0);
}

// The literal operator on the lanes of `inside` (bit j for pixel j), for
// groups whose destination pixels the vector shortcut does not cover. The
// weights are those the literal loop forms (see the span blenders).
template <class Pixel, class Op>
void BlendLanesLiterally(Pixel* pixels, const int32_t* weights, unsigned inside, Pixel flake) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  for (int j = 0; inside != 0; ++j, inside >>= 1) {
    if ((inside & 1u) == 0) continue;
    flake.alpha = static_cast<Channel>(weights[j]);
    Op()(&flake, pixels + j, pixels + j);
  }
}

// The row blenders, one per instruction-set level; the AVX2 ones only where
// the processor has AVX2.
template <class Pixel, class Op>
void BlendRowsSse2(const SplatRows<Pixel>& rows);
template <class Pixel, class Op>
void BlendRowsAvx2(const SplatRows<Pixel>& rows);

}  // namespace brivane
