#include "brivane_adapters/rgba_shuffle.h"

#include <emmintrin.h>

namespace brivane_adapters {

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

// Four pixels a step, each 32-bit lane rotated by `Left` bits; the rest by
// the reference. Every block is loaded before it is stored, so in place works.
template <int Left>
void RotateSse2(const uint8_t* from, uint8_t* to, size_t pixels) {
  size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    const __m128i r = _mm_or_si128(_mm_slli_epi32(v, Left), _mm_srli_epi32(v, 32 - Left));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), r);
  }
  if constexpr (Left == 8) {
    Reorder<3, 0, 1, 2>(from + 4 * i, to + 4 * i, pixels - i);
  } else {
    Reorder<1, 2, 3, 0>(from + 4 * i, to + 4 * i, pixels - i);
  }
}

}  // namespace

void RgbaToArgbScalar(const uint8_t* from, uint8_t* to, size_t pixels) { Reorder<3, 0, 1, 2>(from, to, pixels); }
void ArgbToRgbaScalar(const uint8_t* from, uint8_t* to, size_t pixels) { Reorder<1, 2, 3, 0>(from, to, pixels); }

// R,G,B,A in memory is the word A<<24 | B<<16 | G<<8 | R; A,R,G,B is
// B<<24 | G<<16 | R<<8 | A: the same word rotated left by 8.
void RgbaToArgbSse2(const uint8_t* from, uint8_t* to, size_t pixels) { RotateSse2<8>(from, to, pixels); }
void ArgbToRgbaSse2(const uint8_t* from, uint8_t* to, size_t pixels) { RotateSse2<24>(from, to, pixels); }

bool AvxShuffleAvailable() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

void RgbaToArgb(const uint8_t* from, uint8_t* to, size_t pixels) {
  if (AvxShuffleAvailable()) return RgbaToArgbAvx2(from, to, pixels);
  RgbaToArgbSse2(from, to, pixels);
}

void ArgbToRgba(const uint8_t* from, uint8_t* to, size_t pixels) {
  if (AvxShuffleAvailable()) return ArgbToRgbaAvx2(from, to, pixels);
  ArgbToRgbaSse2(from, to, pixels);
}

}  // namespace brivane_adapters
