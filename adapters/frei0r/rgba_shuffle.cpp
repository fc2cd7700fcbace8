#include "rgba_shuffle.h"

namespace brivane_frei0r {

void RgbaToArgb(const uint8_t* from, uint8_t* to, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
    const uint8_t r = from[0], g = from[1], b = from[2], a = from[3];
    to[0] = a;
    to[1] = r;
    to[2] = g;
    to[3] = b;
  }
}

void ArgbToRgba(const uint8_t* from, uint8_t* to, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
    const uint8_t a = from[0], r = from[1], g = from[2], b = from[3];
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
  }
}

}  // namespace brivane_frei0r
