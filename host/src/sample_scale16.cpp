#include "brivane_host/sample_scale16.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRIVANE_SAMPLE_SCALE_SSE2 1
#endif

namespace brivane_host {

// Why the vector forms give the same bits:
//  in:  with v = 2m + r (r = 0 or 1), v * 32768 + 32767 = 65535 m + m + 32767
//       + 32768 r, so the quotient is m + r for every m <= 32767: h = (v + 1) >> 1,
//       which is what the unsigned average of v and 0 computes.
//  out: h * 65535 + 16384 = 2h * 32768 + (16384 - h), so v = 2h for h <= 16384,
//       2h - 1 for 16384 < h <= 32768, and anything above 32768 saturates.
//       As 16-bit lanes: v = h + (h - c) with c = 1 where h > 16384 as a signed
//       word (so not for h >= 32768) and a saturating add: for h >= 32768,
//       h + h already passes 65535.
// The tests compare both against the functions of the header for all 65536 words.

void HostWordsFromSamples16(const uint16_t* in, uint16_t* out, size_t count) {
  size_t i = 0;
#ifdef BRIVANE_SAMPLE_SCALE_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu16(v, zero));
  }
#endif
  for (; i < count; ++i) out[i] = HostWordFromSample16(in[i]);
}

void Samples16FromHostWords(const uint16_t* in, uint16_t* out, size_t count) {
  size_t i = 0;
#ifdef BRIVANE_SAMPLE_SCALE_SSE2
  const __m128i quarter = _mm_set1_epi16(16384);
  for (; i + 8 <= count; i += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lessOne = _mm_add_epi16(h, _mm_cmpgt_epi16(h, quarter));  // the mask is -1
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epu16(h, lessOne));
  }
#endif
  for (; i < count; ++i) out[i] = Sample16FromHostWord(in[i]);
}

}  // namespace brivane_host
