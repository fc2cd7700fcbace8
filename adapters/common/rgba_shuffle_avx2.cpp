// The AVX2 form, compiled for AVX2 alone; it runs only where the processor
// says it has it (AvxShuffleAvailable).
#include <immintrin.h>

#include "brivane_adapters/rgba_shuffle.h"

#define BRIVANE_AVX2 __attribute__((target("avx2")))

namespace brivane_adapters {

namespace {

// Eight pixels a step, each 32-bit lane rotated by `Left` bits; the rest
// (fewer than eight) by the SSE2 form, which ends in the reference.
template <int Left>
BRIVANE_AVX2 void RotateAvx2(const uint8_t* from, uint8_t* to, size_t pixels) {
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
    const __m256i r = _mm256_or_si256(_mm256_slli_epi32(v, Left), _mm256_srli_epi32(v, 32 - Left));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), r);
  }
  if constexpr (Left == 8) {
    RgbaToArgbSse2(from + 4 * i, to + 4 * i, pixels - i);
  } else {
    ArgbToRgbaSse2(from + 4 * i, to + 4 * i, pixels - i);
  }
}

}  // namespace

void RgbaToArgbAvx2(const uint8_t* from, uint8_t* to, size_t pixels) { RotateAvx2<8>(from, to, pixels); }
void ArgbToRgbaAvx2(const uint8_t* from, uint8_t* to, size_t pixels) { RotateAvx2<24>(from, to, pixels); }

}  // namespace brivane_adapters
