// One pixel of each depth, laid out as the host's buffers hold it: alpha,
// red, green, blue, not premultiplied (full scales in abi/pixel_depth.h).
#pragma once

#include <cstdint>

#include "abi/pixel_depth.h"

namespace brivane {

struct Pixel8 {
  uint8_t alpha, red, green, blue;
};

struct Pixel16 {
  uint16_t alpha, red, green, blue;
};

static_assert(sizeof(Pixel8) == kDepth8.bytesPerPixel, "an 8-bit pixel is four bytes");
static_assert(sizeof(Pixel16) == kDepth16.bytesPerPixel, "a 16-bit pixel is four 16-bit words");

// A compositing operator: reads top and bottom, writes output. The output may
// be the same pixel as either input.
using BlendFn8 = void (*)(const Pixel8* top, const Pixel8* bottom, Pixel8* output);
using BlendFn16 = void (*)(const Pixel16* top, const Pixel16* bottom, Pixel16* output);

}  // namespace brivane
