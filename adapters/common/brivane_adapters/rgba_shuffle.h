// Hosts such as frei0r's and MLT hand over RGBA8888: the bytes R, G, B, A per
// pixel. The effect's 8-bit pixel is A, R, G, B. Both are straight alpha, so
// moving the bytes is all there is. Read as a little-endian 32-bit word, RGBA
// becomes ARGB by a rotation left by 8 bits and back by a rotation right by 8:
// the vector forms rotate four or eight words at once and so give the bytes
// of the per-pixel form exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivane_adapters {

// `pixels` pixels from RGBA bytes to ARGB bytes, and back. `to` may equal
// `from` (in place); other overlaps are not allowed. Any alignment. The
// widest unit the processor has (AVX2, else SSE2) is chosen at run time.
void RgbaToArgb(const uint8_t* from, uint8_t* to, size_t pixels);
void ArgbToRgba(const uint8_t* from, uint8_t* to, size_t pixels);

// The forms behind them, for the tests and the benchmark: the byte-by-byte
// reference, SSE2, and AVX2 (only where AvxShuffleAvailable()).
void RgbaToArgbScalar(const uint8_t* from, uint8_t* to, size_t pixels);
void ArgbToRgbaScalar(const uint8_t* from, uint8_t* to, size_t pixels);
void RgbaToArgbSse2(const uint8_t* from, uint8_t* to, size_t pixels);
void ArgbToRgbaSse2(const uint8_t* from, uint8_t* to, size_t pixels);
void RgbaToArgbAvx2(const uint8_t* from, uint8_t* to, size_t pixels);
void ArgbToRgbaAvx2(const uint8_t* from, uint8_t* to, size_t pixels);
bool AvxShuffleAvailable();

}  // namespace brivane_adapters
