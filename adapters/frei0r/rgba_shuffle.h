// frei0r's RGBA8888 is the bytes R, G, B, A per pixel; the effect's 8-bit
// pixel is A, R, G, B. Both straight alpha: moving the bytes is all there is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivane_frei0r {

// `pixels` pixels from RGBA bytes to ARGB bytes; `to` may equal `from`.
void RgbaToArgb(const uint8_t* from, uint8_t* to, size_t pixels);
// And back.
void ArgbToRgba(const uint8_t* from, uint8_t* to, size_t pixels);

}  // namespace brivane_frei0r
