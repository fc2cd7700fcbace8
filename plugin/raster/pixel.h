// One pixel of each depth, laid out as the host's buffers hold it: alpha,
// red, green, blue, not premultiplied. Full scale is 255 for Pixel8 and
// 32768 for Pixel16.
#pragma once

#include <cstdint>

struct Pixel8 {
  uint8_t alpha, red, green, blue;
};

struct Pixel16 {
  uint16_t alpha, red, green, blue;
};

static_assert(sizeof(Pixel8) == 4, "an 8-bit pixel is four bytes");
static_assert(sizeof(Pixel16) == 8, "a 16-bit pixel is four 16-bit words");

// A compositing operator: reads top and bottom, writes output. The output may
// be the same pixel as either input.
using BlendFn8 = void (*)(const Pixel8* top, const Pixel8* bottom, Pixel8* output);
using BlendFn16 = void (*)(const Pixel16* top, const Pixel16* bottom, Pixel16* output);
