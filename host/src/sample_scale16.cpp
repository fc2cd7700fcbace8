#include "brivane_host/sample_scale16.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRIVANE_SAMPLE_SCALE_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define BRIVANE_SAMPLE_SCALE_AVX2 1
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
// SSE2 takes 8 words a step, AVX2 16, the same steps; each form leaves the
// words past its last whole step to the word-by-word rule.

namespace {

// Each returns how many words it converted.
using SpanForm = size_t (*)(const uint16_t* in, uint16_t* out, size_t count);

size_t InWordByWord(const uint16_t* in, uint16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = HostWordFromSample16(in[i]);
  return count;
}

size_t OutWordByWord(const uint16_t* in, uint16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = Sample16FromHostWord(in[i]);
  return count;
}

#ifdef BRIVANE_SAMPLE_SCALE_SSE2
size_t InSse2(const uint16_t* in, uint16_t* out, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu16(v, zero));
  }
  return i;
}

size_t OutSse2(const uint16_t* in, uint16_t* out, size_t count) {
  const __m128i quarter = _mm_set1_epi16(16384);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lessOne = _mm_add_epi16(h, _mm_cmpgt_epi16(h, quarter));  // the mask is -1
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epu16(h, lessOne));
  }
  return i;
}
#endif

#ifdef BRIVANE_SAMPLE_SCALE_AVX2
__attribute__((target("avx2"))) size_t InAvx2(const uint16_t* in, uint16_t* out, size_t count) {
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_avg_epu16(v, zero));
  }
  return i;
}

__attribute__((target("avx2"))) size_t OutAvx2(const uint16_t* in, uint16_t* out, size_t count) {
  const __m256i quarter = _mm256_set1_epi16(16384);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i lessOne = _mm256_add_epi16(h, _mm256_cmpgt_epi16(h, quarter));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_adds_epu16(h, lessOne));
  }
  return i;
}
#endif

#ifdef BRIVANE_SAMPLE_SCALE_SSE2
constexpr SpanForm kInSse2 = InSse2, kOutSse2 = OutSse2;
#else
constexpr SpanForm kInSse2 = nullptr, kOutSse2 = nullptr;
#endif
#ifdef BRIVANE_SAMPLE_SCALE_AVX2
constexpr SpanForm kInAvx2 = InAvx2, kOutAvx2 = OutAvx2;
#else
constexpr SpanForm kInAvx2 = nullptr, kOutAvx2 = nullptr;
#endif

// One direction's forms.
struct Forms {
  SpanForm wordByWord, sse2, avx2;
};
constexpr Forms kIn{InWordByWord, kInSse2, kInAvx2};
constexpr Forms kOut{OutWordByWord, kOutSse2, kOutAvx2};

void Run(const Forms& forms, SampleScaleForm form, const uint16_t* in, uint16_t* out, size_t count) {
  const SpanForm vector = form == SampleScaleForm::kAvx2 ? forms.avx2
                          : form == SampleScaleForm::kSse2 ? forms.sse2
                                                           : nullptr;
  const size_t done = vector != nullptr ? vector(in, out, count) : 0;
  forms.wordByWord(in + done, out + done, count - done);
}

SampleScaleForm WidestForm() {
  static const SampleScaleForm widest = HasSampleScaleForm(SampleScaleForm::kAvx2)   ? SampleScaleForm::kAvx2
                                        : HasSampleScaleForm(SampleScaleForm::kSse2) ? SampleScaleForm::kSse2
                                                                                     : SampleScaleForm::kWordByWord;
  return widest;
}

}  // namespace

bool HasSampleScaleForm(SampleScaleForm form) {
  switch (form) {
    case SampleScaleForm::kWordByWord: return true;
    case SampleScaleForm::kSse2:
#ifdef BRIVANE_SAMPLE_SCALE_SSE2
      return true;
#else
      return false;
#endif
    case SampleScaleForm::kAvx2:
#ifdef BRIVANE_SAMPLE_SCALE_AVX2
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

void HostWordsFromSamples16(SampleScaleForm form, const uint16_t* in, uint16_t* out, size_t count) {
  Run(kIn, HasSampleScaleForm(form) ? form : SampleScaleForm::kWordByWord, in, out, count);
}

void Samples16FromHostWords(SampleScaleForm form, const uint16_t* in, uint16_t* out, size_t count) {
  Run(kOut, HasSampleScaleForm(form) ? form : SampleScaleForm::kWordByWord, in, out, count);
}

void HostWordsFromSamples16(const uint16_t* in, uint16_t* out, size_t count) { Run(kIn, WidestForm(), in, out, count); }

void Samples16FromHostWords(const uint16_t* in, uint16_t* out, size_t count) {
  Run(kOut, WidestForm(), in, out, count);
}

}  // namespace brivane_host
