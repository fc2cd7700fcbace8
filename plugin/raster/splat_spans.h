// One row's span of a flake for the vector forms of the rasteriser: the
// columns' dx^2 from the flake's table, the row's dy^2, and the pixels. Each
// instruction-set level has its own span blender; the scalar pieces that they
// share (the last columns of a span, the lanes that need the literal
// operator) are here.
#pragma once

#include <cstdint>
#include <type_traits>

#include "raster/blend_count.h"
#include "raster/pixel.h"
#include "raster/pixel_traits.h"
#include "raster/truncate.h"

template <class Pixel>
struct SplatSpan {
  const float* dxsq;  // dx^2 of each column, as the literal loop forms it
  int32_t count;      // columns in the span
  Pixel* pixels;      // the span's first pixel in this row
  float dy2;          // the row's dy^2
  float r2, invR2, peakAlpha;
  Pixel flake;        // the flake's colour; its alpha is replaced per pixel
};

// True for the over operators, false for the behind twins.
template <class Op>
inline constexpr bool kIsOver =
    std::is_same_v<Op, BlendOver16Op> || std::is_same_v<Op, BlendOver8Op>;

// One pixel through the operator, with the vector blenders' shortcuts for an
// opaque destination (see raster/splat_spans_sse2.cpp for why they hold):
// over it, the 16-bit division is >> 15 and the 8-bit one (X * 0x8081) >> 23;
// behind it, nothing changes. Every other destination takes the operator.
template <class Op>
inline void BlendOne(const Pixel16& top, Pixel16* pixel) {
  if (pixel->alpha != 32768) {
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
    Op()(&top, pixel, pixel);
    return;
  }
  if constexpr (!kIsOver<Op>) return;
  const uint32_t w = top.alpha, keep = 255u - w;
  pixel->red = static_cast<uint8_t>(((pixel->red * keep + top.red * w) * 0x8081u) >> 23);
  pixel->green = static_cast<uint8_t>(((pixel->green * keep + top.green * w) * 0x8081u) >> 23);
  pixel->blue = static_cast<uint8_t>(((pixel->blue * keep + top.blue * w) * 0x8081u) >> 23);
}

// Columns k.. of the span, one by one, with the literal loop's weights.
template <class Pixel, class Op>
void BlendSpanTail(const SplatSpan<Pixel>& span, int32_t k) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  Pixel top = span.flake;
  for (; k < span.count; ++k) {
    const float d2 = span.dxsq[k] + span.dy2;
    if (d2 < span.r2) {
      const float t = 1.0f - d2 * span.invR2;
      const int32_t weight = TruncateToInt32((t * span.peakAlpha) * t);
      top.alpha = static_cast<Channel>(static_cast<uint32_t>(weight) & Traits::kWeightMask);
      BlendOne<Op>(top, span.pixels + k);
      BRIVANE_COUNT_BLENDED(1);
    }
  }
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

// The span blenders, one per instruction-set level; the AVX2 ones only where
// the processor has AVX2.
template <class Pixel, class Op>
void BlendSpanSse2(const SplatSpan<Pixel>& span);
template <class Pixel, class Op>
void BlendSpanAvx2(const SplatSpan<Pixel>& span);
