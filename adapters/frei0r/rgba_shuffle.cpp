#include "rgba_shuffle.h"

namespace brivane_frei0r {

namespace {

// Pixel by pixel: byte i of the result is byte Bi of the source, all read
// before any is written, so `to` may be `from`.
template <int B0, int B1, int B2, int B3>
void Reorder(const uint8_t* from, uint8_t* to, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
    const uint8_t p[4] = {from[0], from[1], from[2], from[3]};
    to[0] = p[B0];
    to[1] = p[B1];
    to[2] = p[B2];
    to[3] = p[B3];
  }
}

}  // namespace

void RgbaToArgb(const uint8_t* from, uint8_t* to, size_t pixels) { Reorder<3, 0, 1, 2>(from, to, pixels); }

void ArgbToRgba(const uint8_t* from, uint8_t* to, size_t pixels) { Reorder<1, 2, 3, 0>(from, to, pixels); }

}  // namespace brivane_frei0r
