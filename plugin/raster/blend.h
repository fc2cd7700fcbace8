// The depth-compositing operators: "over" lays the top pixel over the bottom
// one; "behind" is over with its first two arguments swapped, so the first
// pixel goes behind the second. Integer arithmetic only.
//
// Each operator reads both inputs in full before it writes anything, so the
// output may be the same pixel as the top or the bottom.
#pragma once

#include <cstdint>

#include "raster/pixel.h"

namespace brivane {

inline void BlendOver16Inline(const Pixel16* top, const Pixel16* bottom, Pixel16* output) {
  const Pixel16 t = *top;
  const Pixel16 b = *bottom;
  if (b.alpha == 0) {
    *output = t;
    return;
  }
  if (t.alpha == 0) {
    *output = b;
    return;
  }
  // Unsigned 32-bit throughout: a channel promoted to int could overflow on
  // out-of-range input, unsigned arithmetic merely wraps.
  const uint32_t ta = t.alpha;
  const uint32_t ba = b.alpha;
  const uint32_t bw = ((32768u - ta) * ba) >> 15;
  const uint32_t sum = bw + ta;  // >= 1, since ta >= 1
  Pixel16 out;
  out.alpha = static_cast<uint16_t>(ta + ba - ((ta * ba) >> 15));
  out.red = static_cast<uint16_t>((b.red * bw + t.red * ta) / sum);
  out.green = static_cast<uint16_t>((b.green * bw + t.green * ta) / sum);
  out.blue = static_cast<uint16_t>((b.blue * bw + t.blue * ta) / sum);
  *output = out;
}

inline void BlendOver8Inline(const Pixel8* top, const Pixel8* bottom, Pixel8* output) {
  const Pixel8 t = *top;
  const Pixel8 b = *bottom;
  if (b.alpha == 0 || t.alpha == 255) {
    *output = t;
    return;
  }
  if (t.alpha == 0) {
    *output = b;
    return;
  }
  const uint32_t ta = t.alpha;
  const uint32_t ba = b.alpha;
  // Both weights stay scaled by 255, so neither is rounded before use.
  const uint32_t bw = ba * (255u - ta);
  const uint32_t tw = ta * 255u;
  const uint32_t sum = bw + tw;  // >= 255, since ta >= 1
  Pixel8 out;
  out.alpha = static_cast<uint8_t>(ta + ba - (ta * ba) / 255u);
  out.red = static_cast<uint8_t>((b.red * bw + t.red * tw) / sum);
  out.green = static_cast<uint8_t>((b.green * bw + t.green * tw) / sum);
  out.blue = static_cast<uint8_t>((b.blue * bw + t.blue * tw) / sum);
  *output = out;
}

inline void BlendBehind16Inline(const Pixel16* a, const Pixel16* b, Pixel16* output) {
  BlendOver16Inline(b, a, output);
}

inline void BlendBehind8Inline(const Pixel8* a, const Pixel8* b, Pixel8* output) {
  BlendOver8Inline(b, a, output);
}

// The same operators as plain functions, for callers that pick one at run
// time through a BlendFn8 / BlendFn16.
void BlendOver16(const Pixel16* top, const Pixel16* bottom, Pixel16* output);
void BlendBehind16(const Pixel16* a, const Pixel16* b, Pixel16* output);
void BlendOver8(const Pixel8* top, const Pixel8* bottom, Pixel8* output);
void BlendBehind8(const Pixel8* a, const Pixel8* b, Pixel8* output);

// Empty functor forms, so a template taking the operator as a type inlines it.
struct BlendOver16Op {
  void operator()(const Pixel16* top, const Pixel16* bottom, Pixel16* output) const {
    BlendOver16Inline(top, bottom, output);
  }
};
struct BlendBehind16Op {
  void operator()(const Pixel16* a, const Pixel16* b, Pixel16* output) const {
    BlendBehind16Inline(a, b, output);
  }
};
struct BlendOver8Op {
  void operator()(const Pixel8* top, const Pixel8* bottom, Pixel8* output) const {
    BlendOver8Inline(top, bottom, output);
  }
};
struct BlendBehind8Op {
  void operator()(const Pixel8* a, const Pixel8* b, Pixel8* output) const {
    BlendBehind8Inline(a, b, output);
  }
};

}  // namespace brivane
