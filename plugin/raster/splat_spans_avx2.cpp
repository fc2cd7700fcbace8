// The row blender on AVX2, eight pixels a step: the same steps as the SSE2
// blender (raster/splat_spans_sse2.cpp, which says why they give the literal
// loop's bytes) on registers twice as wide, and besides them the 16-bit
// operator with its divisions in lanes for partly covered destinations
// (BlendPlanes16, raster/exact_quotient.h). Only the functions marked with the
// avx2 target use the wide registers; they run only where the processor has
// AVX2 (raster/raster_path.h), and no FMA target is given, so no multiply and
// add can fuse.
#include <immintrin.h>

#include "raster/splat_spans.h"

#define BRIVANE_AVX2 __attribute__((target("avx2")))

namespace brivane {

namespace {

struct WeightInputs {
  __m256 dy2, r2, invR2, peakAlpha;
};

// Returns the columns inside the disc (bit j for column j); weights are 0
// outside it, and t is clamped at 0 in every lane.
BRIVANE_AVX2 inline unsigned Weights8(const float* dxsq, const WeightInputs& in, __m256i* weights,
                                      __m256i* insideLanes) {
  const __m256 d2 = _mm256_add_ps(_mm256_loadu_ps(dxsq), in.dy2);
  const __m256 inside = _mm256_cmp_ps(d2, in.r2, _CMP_LT_OQ);
  *insideLanes = _mm256_castps_si256(inside);
  const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(inside));
  if (mask == 0) return 0;
  const __m256 t =
      _mm256_max_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(d2, in.invR2)), _mm256_setzero_ps());
  const __m256 weight = _mm256_mul_ps(_mm256_mul_ps(t, in.peakAlpha), t);
  *weights = _mm256_and_si256(_mm256_cvttps_epi32(weight), _mm256_castps_si256(inside));
  return mask;
}

// Each of two 32-bit weights of every 128-bit half (the low pair, or the high
// pair) in all four 16-bit words of its pixel. The byte shuffle works within
// halves, so the weights have to lie in the half of their pixels.
BRIVANE_AVX2 inline __m256i SpreadLowPairs(__m256i weights) {
  const __m256i pick = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                        0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  return _mm256_shuffle_epi8(weights, pick);
}
BRIVANE_AVX2 inline __m256i SpreadHighPairs(__m256i weights) {
  const __m256i pick = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  //
                                        8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  return _mm256_shuffle_epi8(weights, pick);
}

// Same formula as the SSE2 OverOpaqueBelowFlake16: B + ((F - B) w >> 15).
BRIVANE_AVX2 inline __m256i OverOpaqueBelowFlake16(__m256i bottom, __m256i weights, __m256i colour) {
  const __m256i rise = _mm256_sub_epi16(colour, bottom);
  const __m256i high = _mm256_mulhi_epu16(rise, weights);
  const __m256i low = _mm256_mullo_epi16(rise, weights);
  return _mm256_add_epi16(bottom, _mm256_or_si256(_mm256_slli_epi16(high, 1), _mm256_srli_epi16(low, 15)));
}

// Same formula as the SSE2 OverOpaque16: (B (32768 - w) + F w) >> 15.
BRIVANE_AVX2 inline __m256i OverOpaque16(__m256i bottom, __m256i weights, __m256i colour) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(static_cast<short>(-32768)), weights);
  const __m256i bottomLow = _mm256_mullo_epi16(bottom, inverse);
  const __m256i bottomHigh = _mm256_mulhi_epu16(bottom, inverse);
  const __m256i topLow = _mm256_mullo_epi16(colour, weights);
  const __m256i topHigh = _mm256_mulhi_epu16(colour, weights);
  const __m256i first = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_unpacklo_epi16(bottomLow, bottomHigh), _mm256_unpacklo_epi16(topLow, topHigh)), 15);
  const __m256i second = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_unpackhi_epi16(bottomLow, bottomHigh), _mm256_unpackhi_epi16(topLow, topHigh)), 15);
  // Results lie in [0, 65535], which the unsigned pack keeps exactly.
  return _mm256_packus_epi32(first, second);
}

// Same formula as the SSE2 OverOpaque8Half: (X * 0x8081) >> 23.
BRIVANE_AVX2 inline __m256i OverOpaque8Half(__m256i bottomWords, __m256i weights, __m256i colour) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), weights);
  const __m256i x =
      _mm256_add_epi16(_mm256_mullo_epi16(bottomWords, inverse), _mm256_mullo_epi16(colour, weights));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

BRIVANE_AVX2 inline __m256i ColourWords(const Pixel16& f) {
  const short r = static_cast<short>(f.red), g = static_cast<short>(f.green), b = static_cast<short>(f.blue);
  const short a = static_cast<short>(-32768);
  return _mm256_set_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
}
BRIVANE_AVX2 inline __m256i ColourWords(const Pixel8& f) {
  const short r = f.red, g = f.green, b = f.blue;
  return _mm256_set_epi16(b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255);
}

enum class Destination16 { kSomeNotOpaque, kOpaqueBelowFlake, kOpaque };

BRIVANE_AVX2 inline Destination16 Classify16(__m256i first, __m256i second, __m256i colour) {
  const __m256i alphaWords = _mm256_set1_epi64x(0xFFFF);
  const __m256i opaque = _mm256_set1_epi64x(0x8000);
  const __m256i notOpaque = _mm256_or_si256(_mm256_xor_si256(_mm256_and_si256(first, alphaWords), opaque),
                                            _mm256_xor_si256(_mm256_and_si256(second, alphaWords), opaque));
  if (!_mm256_testz_si256(notOpaque, notOpaque)) return Destination16::kSomeNotOpaque;
  // The colour's alpha word is 32768, the destinations' too: only the colour
  // words can lie above the flake's.
  const __m256i above = _mm256_or_si256(_mm256_subs_epu16(first, colour), _mm256_subs_epu16(second, colour));
  return _mm256_testz_si256(above, above) ? Destination16::kOpaqueBelowFlake : Destination16::kOpaque;
}

BRIVANE_AVX2 inline bool AllOpaque8(__m256i pixels) {
  const __m256i alpha = _mm256_set1_epi32(0xFF);
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, alpha), alpha)) == -1;
}

// Eight pixels' channels as 32-bit planes, in the pixel order 0 2 4 6 1 3 5 7
// that the unpacks give; the weights and lanes are put in the same order.
struct Planes {
  __m256i a, r, g, b;
};

BRIVANE_AVX2 inline __m256i Widen(const Pixel16* pair) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pair)));
}

BRIVANE_AVX2 inline Planes LoadPlanes(const Pixel16* pixels) {
  const __m256i p01 = Widen(pixels), p23 = Widen(pixels + 2), p45 = Widen(pixels + 4), p67 = Widen(pixels + 6);
  const __m256i u0 = _mm256_unpacklo_epi32(p01, p23), u1 = _mm256_unpackhi_epi32(p01, p23);
  const __m256i u2 = _mm256_unpacklo_epi32(p45, p67), u3 = _mm256_unpackhi_epi32(p45, p67);
  return {_mm256_unpacklo_epi64(u0, u2), _mm256_unpackhi_epi64(u0, u2), _mm256_unpacklo_epi64(u1, u3),
          _mm256_unpackhi_epi64(u1, u3)};
}

// The pick is an immediate of the instruction: a template argument, so that
// every compiler sees a constant.
template <int kPick>
BRIVANE_AVX2 inline __m256i Interleave(__m256i low, __m256i high) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), kPick));
}

// Every value is at most 32768, which the unsigned pack keeps.
BRIVANE_AVX2 inline void StorePlanes(Pixel16* pixels, const Planes& p) {
  const __m256i u0 = _mm256_unpacklo_epi64(p.a, p.r), u2 = _mm256_unpackhi_epi64(p.a, p.r);
  const __m256i u1 = _mm256_unpacklo_epi64(p.g, p.b), u3 = _mm256_unpackhi_epi64(p.g, p.b);
  const __m256i p01 = Interleave<_MM_SHUFFLE(2, 0, 2, 0)>(u0, u1), p23 = Interleave<_MM_SHUFFLE(3, 1, 3, 1)>(u0, u1);
  const __m256i p45 = Interleave<_MM_SHUFFLE(2, 0, 2, 0)>(u2, u3), p67 = Interleave<_MM_SHUFFLE(3, 1, 3, 1)>(u2, u3);
  const int order = _MM_SHUFFLE(3, 1, 2, 0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels),
                      _mm256_permute4x64_epi64(_mm256_packus_epi32(p01, p23), order));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4),
                      _mm256_permute4x64_epi64(_mm256_packus_epi32(p45, p67), order));
}

// The steps of raster/exact_quotient.h in every lane, with the divisor's
// reciprocal formed once for the three channels.
BRIVANE_AVX2 inline __m256i Quotient(__m256i numerator, __m256i divisor, __m256 reciprocal) {
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(numerator), reciprocal));
  const __m256i remainder = _mm256_sub_epi32(numerator, _mm256_mullo_epi32(q, divisor));
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(remainder, _mm256_sub_epi32(divisor, _mm256_set1_epi32(1))));
  return _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), remainder));
}

// (bottom channel x bottom weight + top channel x top alpha) / sum.
BRIVANE_AVX2 inline __m256i Channel16(__m256i bottom, __m256i bottomWeight, __m256i top, __m256i topAlpha,
                                      __m256i sum, __m256 reciprocal) {
  const __m256i numerator =
      _mm256_add_epi32(_mm256_mullo_epi32(bottom, bottomWeight), _mm256_mullo_epi32(top, topAlpha));
  return Quotient(numerator, sum, reciprocal);
}

struct CopyCases {
  __m256i topIsClear, bottomIsClear, inside;
};

// The copy cases, the bottom's alpha tested first; then the lanes outside the
// disc keep the destination.
BRIVANE_AVX2 inline __m256i Choose(const CopyCases& c, __m256i formula, __m256i top, __m256i bottom,
                                   __m256i destination) {
  const __m256i copied = _mm256_blendv_epi8(_mm256_blendv_epi8(formula, bottom, c.topIsClear), top, c.bottomIsClear);
  return _mm256_blendv_epi8(destination, copied, c.inside);
}

// The 16-bit operator in lanes, for destinations of any alpha whose channels
// lie within full scale: the same integer steps (copy cases, shifts, products)
// and each division by raster/exact_quotient.h, exact on that domain.
template <class Op>
BRIVANE_AVX2 void BlendPlanes16(Pixel16* pixels, __m256i weights, __m256i insideLanes, const Pixel16& flake) {
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const Planes destination = LoadPlanes(pixels);
  const Planes weighted{_mm256_permutevar8x32_epi32(weights, order), _mm256_set1_epi32(flake.red),
                        _mm256_set1_epi32(flake.green), _mm256_set1_epi32(flake.blue)};
  const Planes& top = kIsOver<Op> ? weighted : destination;
  const Planes& bottom = kIsOver<Op> ? destination : weighted;

  const __m256i ta = top.a, ba = bottom.a;
  const __m256i bw = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(32768), ta), ba), 15);
  const __m256i sum = _mm256_add_epi32(bw, ta);
  // The sum is 0 only where both alphas are, a copy case; 1 there keeps the
  // lane's unused arithmetic finite.
  const __m256 reciprocal =
      _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(_mm256_max_epi32(sum, _mm256_set1_epi32(1))));
  Planes out{_mm256_sub_epi32(_mm256_add_epi32(ta, ba), _mm256_srli_epi32(_mm256_mullo_epi32(ta, ba), 15)),
             Channel16(bottom.r, bw, top.r, ta, sum, reciprocal), Channel16(bottom.g, bw, top.g, ta, sum, reciprocal),
             Channel16(bottom.b, bw, top.b, ta, sum, reciprocal)};

  const __m256i zero = _mm256_setzero_si256();
  const __m256i topIsClear = _mm256_cmpeq_epi32(ta, zero);
  const __m256i bottomIsClear = _mm256_cmpeq_epi32(ba, zero);
  const __m256i inside = _mm256_permutevar8x32_epi32(insideLanes, order);
  const CopyCases cases{topIsClear, bottomIsClear, inside};
  out.a = Choose(cases, out.a, top.a, bottom.a, destination.a);
  out.r = Choose(cases, out.r, top.r, bottom.r, destination.r);
  out.g = Choose(cases, out.g, top.g, bottom.g, destination.g);
  out.b = Choose(cases, out.b, top.b, bottom.b, destination.b);
  StorePlanes(pixels, out);
}

// Same steps as the SSE2 OntoClear16: onto alpha 0, the flake at its weight.
template <class Op>
BRIVANE_AVX2 inline __m256i OntoClear16(__m256i bottom, __m256i weights, __m256i insideWords, __m256i colour) {
  const __m256i flake = _mm256_blend_epi16(colour, weights, 0x11);
  __m256i take = insideWords;
  if constexpr (!kIsOver<Op>) {
    take = _mm256_andnot_si256(_mm256_cmpeq_epi16(weights, _mm256_setzero_si256()), take);
  }
  return _mm256_blendv_epi8(bottom, flake, take);
}

// Same steps as the SSE2 OntoSameColour16: the colour stays, the alpha is
// ta + ba - ((ta ba) >> 15).
BRIVANE_AVX2 inline __m256i OntoSameColour16(__m256i bottom, __m256i weights) {
  const __m256i high = _mm256_mulhi_epu16(weights, bottom);
  const __m256i low = _mm256_mullo_epi16(weights, bottom);
  const __m256i shifted = _mm256_or_si256(_mm256_slli_epi16(high, 1), _mm256_srli_epi16(low, 15));
  const __m256i alpha = _mm256_sub_epi16(_mm256_add_epi16(weights, bottom), shifted);
  return _mm256_blend_epi16(bottom, alpha, 0x11);
}

// Same per-pixel masks and choice as the SSE2 ClearPixels16, OfColour16 and
// OntoClearOrSameColour16.
BRIVANE_AVX2 inline __m256i ClearPixels16(__m256i pixels) {
  return _mm256_cmpeq_epi64(_mm256_and_si256(pixels, _mm256_set1_epi64x(0xFFFF)), _mm256_setzero_si256());
}
BRIVANE_AVX2 inline __m256i OfColour16(__m256i pixels, __m256i colour) {
  const __m256i colourWords = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFFFFFFFFFF0000ull));
  return _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_xor_si256(pixels, colour), colourWords), _mm256_setzero_si256());
}
template <class Op>
BRIVANE_AVX2 inline __m256i OntoClearOrSameColour16(__m256i bottom, __m256i clear, __m256i weights,
                                                    __m256i insideWords, __m256i colour) {
  return _mm256_blendv_epi8(OntoSameColour16(bottom, weights), OntoClear16<Op>(bottom, weights, insideWords, colour),
                            clear);
}

// Same test as the SSE2 OpaqueBelowFlake16.
BRIVANE_AVX2 inline bool OpaqueBelowFlake16(__m256i first, __m256i second, __m256i colour) {
  const __m256i opaqueAlpha = _mm256_set1_epi64x(0x8000);
  const __m256i off = _mm256_or_si256(
      _mm256_or_si256(_mm256_subs_epu16(first, colour), _mm256_subs_epu16(opaqueAlpha, first)),
      _mm256_or_si256(_mm256_subs_epu16(second, colour), _mm256_subs_epu16(opaqueAlpha, second)));
  return _mm256_testz_si256(off, off);
}

// Same formula as the SSE2 OverOpaqueBelowFlakeFaint16: B + hi((F - B) (2 w)).
BRIVANE_AVX2 inline __m256i OverOpaqueBelowFlakeFaint16(__m256i bottom, __m256i doubledWeights, __m256i colour) {
  return _mm256_add_epi16(bottom, _mm256_mulhi_epu16(_mm256_sub_epi16(colour, bottom), doubledWeights));
}

// Groups with a destination pixel that is not opaque: out of line, so that
// the opaque path stays small where it is inlined.
template <class Op>
__attribute__((noinline)) BRIVANE_AVX2 void BlendNotOpaque8(Pixel16* pixels, __m256i bottomFirst,
                                                            __m256i bottomSecond, __m256i weights, unsigned inside,
                                                            __m256i insideLanes, __m256i colour, Pixel16 flake) {
  __m256i* const first = reinterpret_cast<__m256i*>(pixels);
  __m256i* const second = reinterpret_cast<__m256i*>(pixels + 4);
  // Past full scale the quotients could pass 32768: the literal operator.
  const __m256i full = _mm256_set1_epi16(static_cast<short>(-32768));
  const __m256i past = _mm256_or_si256(_mm256_subs_epu16(bottomFirst, full), _mm256_subs_epu16(bottomSecond, full));
  if (_mm256_testz_si256(past, past)) {
    const __m256i ordered = _mm256_permute4x64_epi64(weights, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i alphaWords = _mm256_set1_epi64x(0xFFFF);
    const __m256i alphas = _mm256_or_si256(_mm256_and_si256(bottomFirst, alphaWords),
                                           _mm256_and_si256(bottomSecond, alphaWords));
    if (_mm256_testz_si256(alphas, alphas)) {
      const __m256i insideOrdered = _mm256_permute4x64_epi64(insideLanes, _MM_SHUFFLE(3, 1, 2, 0));
      _mm256_storeu_si256(first, OntoClear16<Op>(bottomFirst, SpreadLowPairs(ordered), SpreadLowPairs(insideOrdered),
                                                 colour));
      _mm256_storeu_si256(second, OntoClear16<Op>(bottomSecond, SpreadHighPairs(ordered),
                                                  SpreadHighPairs(insideOrdered), colour));
      return;
    }
    const __m256i colourWords = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFFFFFFFFFF0000ull));
    const __m256i otherColour =
        _mm256_and_si256(_mm256_or_si256(_mm256_xor_si256(bottomFirst, colour), _mm256_xor_si256(bottomSecond, colour)),
                         colourWords);
    if (_mm256_testz_si256(otherColour, otherColour)) {
      _mm256_storeu_si256(first, OntoSameColour16(bottomFirst, SpreadLowPairs(ordered)));
      _mm256_storeu_si256(second, OntoSameColour16(bottomSecond, SpreadHighPairs(ordered)));
      return;
    }
    const __m256i clearFirst = ClearPixels16(bottomFirst), clearSecond = ClearPixels16(bottomSecond);
    const __m256i fitting = _mm256_and_si256(_mm256_or_si256(clearFirst, OfColour16(bottomFirst, colour)),
                                             _mm256_or_si256(clearSecond, OfColour16(bottomSecond, colour)));
    if (_mm256_movemask_epi8(fitting) == -1) {
      const __m256i insideOrdered = _mm256_permute4x64_epi64(insideLanes, _MM_SHUFFLE(3, 1, 2, 0));
      _mm256_storeu_si256(first, OntoClearOrSameColour16<Op>(bottomFirst, clearFirst, SpreadLowPairs(ordered),
                                                             SpreadLowPairs(insideOrdered), colour));
      _mm256_storeu_si256(second, OntoClearOrSameColour16<Op>(bottomSecond, clearSecond, SpreadHighPairs(ordered),
                                                              SpreadHighPairs(insideOrdered), colour));
      return;
    }
    BlendPlanes16<Op>(pixels, weights, insideLanes, flake);
    return;
  }
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), weights);
  BlendLanesLiterally<Pixel16, Op>(pixels, lanes, inside, flake);
}

template <class Op, bool kFaint>
BRIVANE_AVX2 void Blend8(Pixel16* pixels, __m256i weights, unsigned inside, __m256i insideLanes, __m256i colour,
                         Pixel16 flake) {
  __m256i* const first = reinterpret_cast<__m256i*>(pixels);
  __m256i* const second = reinterpret_cast<__m256i*>(pixels + 4);
  const __m256i bottomFirst = _mm256_loadu_si256(first);
  const __m256i bottomSecond = _mm256_loadu_si256(second);
  if (kFaint && OpaqueBelowFlake16(bottomFirst, bottomSecond, colour)) {
    if constexpr (!kIsOver<Op>) return;
    const __m256i ordered = _mm256_permute4x64_epi64(_mm256_slli_epi32(weights, 1), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(first, OverOpaqueBelowFlakeFaint16(bottomFirst, SpreadLowPairs(ordered), colour));
    _mm256_storeu_si256(second, OverOpaqueBelowFlakeFaint16(bottomSecond, SpreadHighPairs(ordered), colour));
    return;
  }
  const Destination16 kind = Classify16(bottomFirst, bottomSecond, colour);
  if (kind != Destination16::kSomeNotOpaque) {
    if constexpr (!kIsOver<Op>) return;
    // Halves of `first` hold pixels 0-1 and 2-3, of `second` 4-5 and 6-7.
    const __m256i ordered = _mm256_permute4x64_epi64(weights, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i weightsFirst = SpreadLowPairs(ordered);
    const __m256i weightsSecond = SpreadHighPairs(ordered);
    if (kind == Destination16::kOpaqueBelowFlake) {
      _mm256_storeu_si256(first, OverOpaqueBelowFlake16(bottomFirst, weightsFirst, colour));
      _mm256_storeu_si256(second, OverOpaqueBelowFlake16(bottomSecond, weightsSecond, colour));
    } else {
      _mm256_storeu_si256(first, OverOpaque16(bottomFirst, weightsFirst, colour));
      _mm256_storeu_si256(second, OverOpaque16(bottomSecond, weightsSecond, colour));
    }
    return;
  }
  BlendNotOpaque8<Op>(pixels, bottomFirst, bottomSecond, weights, inside, insideLanes, colour, flake);
}

// Same steps as the SSE2 OntoClearOrSameColour8, eight pixels a step.
template <class Op>
BRIVANE_AVX2 inline __m256i OntoClearOrSameColour8(__m256i bottom, __m256i clear, __m256i weights,
                                                   __m256i insideLanes, __m256i colourBytes) {
  const __m256i alphaByte = _mm256_set1_epi32(0xFF);
  __m256i take = insideLanes;
  if constexpr (!kIsOver<Op>) take = _mm256_andnot_si256(_mm256_cmpeq_epi32(weights, _mm256_setzero_si256()), take);
  const __m256i ontoClear = _mm256_blendv_epi8(bottom, _mm256_or_si256(colourBytes, weights), take);
  const __m256i ba = _mm256_and_si256(bottom, alphaByte);
  const __m256i product = _mm256_mullo_epi16(weights, ba);
  const __m256i floor255 = _mm256_srli_epi32(_mm256_mulhi_epu16(product, _mm256_set1_epi32(0x8081)), 7);
  const __m256i alpha = _mm256_sub_epi32(_mm256_add_epi32(weights, ba), floor255);
  const __m256i ontoSame = _mm256_or_si256(_mm256_andnot_si256(alphaByte, bottom), alpha);
  return _mm256_blendv_epi8(ontoSame, ontoClear, clear);
}

template <class Op, bool>
BRIVANE_AVX2 void Blend8(Pixel8* pixels, __m256i weights, unsigned inside, __m256i insideLanes, __m256i colour,
                         Pixel8 flake) {
  __m256i* const group = reinterpret_cast<__m256i*>(pixels);
  const __m256i bottom = _mm256_loadu_si256(group);
  if (AllOpaque8(bottom)) {
    if constexpr (!kIsOver<Op>) return;
    // The byte unpacks take pixels 0-1 and 4-5 (low), 2-3 and 6-7 (high),
    // as the weight spreads do.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = OverOpaque8Half(_mm256_unpacklo_epi8(bottom, zero), SpreadLowPairs(weights), colour);
    const __m256i high = OverOpaque8Half(_mm256_unpackhi_epi8(bottom, zero), SpreadHighPairs(weights), colour);
    _mm256_storeu_si256(group, _mm256_packus_epi16(low, high));
    return;
  }
  const __m256i colourBytes = _mm256_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(flake.red) << 8) | (static_cast<uint32_t>(flake.green) << 16) |
      (static_cast<uint32_t>(flake.blue) << 24)));
  const __m256i alphaByte = _mm256_set1_epi32(0xFF);
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(bottom, alphaByte), _mm256_setzero_si256());
  const __m256i same = _mm256_cmpeq_epi32(_mm256_andnot_si256(alphaByte, bottom), colourBytes);
  if (_mm256_movemask_epi8(_mm256_or_si256(clear, same)) == -1) {
    _mm256_storeu_si256(group, OntoClearOrSameColour8<Op>(bottom, clear, weights, insideLanes, colourBytes));
    return;
  }
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), weights);
  BlendLanesLiterally<Pixel8, Op>(pixels, lanes, inside, flake);
}

template <class Pixel, class Op, bool kFaint>
BRIVANE_AVX2 void BlendRowsWide(const SplatRows<Pixel>& rows) {
  // Locals, not reads through `rows`: the pixel stores may alias anything,
  // and would make the compiler read the fields afresh after each of them.
  const __m256 r2 = _mm256_set1_ps(rows.r2);
  const __m256 invR2 = _mm256_set1_ps(rows.invR2);
  const __m256 peakAlpha = _mm256_set1_ps(rows.peakAlpha);
  const Pixel flake = rows.flake;
  const __m256i colour = ColourWords(flake);
  const float* const dxsq = rows.dxsq;
  const int32_t count = rows.count;
  const int32_t reach = rows.reach;
  int32_t y = rows.y0 - 1;
  float dy2;
  while (NextRow(rows, &y, &dy2)) {
    Pixel* const pixels = RowPixels(rows, y);
    const WeightInputs in{_mm256_set1_ps(dy2), r2, invR2, peakAlpha};
    int32_t k = 0;
    for (; k < count && k + 8 <= reach; k += 8) {
      __m256i weights, insideLanes;
      const unsigned inside = Weights8(dxsq + k, in, &weights, &insideLanes);
      if (inside == 0) continue;
      BRIVANE_COUNT_BLENDED(__builtin_popcount(inside));
      Blend8<Op, kFaint>(pixels + k, weights, inside, insideLanes, colour, flake);
    }
    if (k < count) BlendRowTail<Pixel, Op>(rows, pixels, dy2, k);
  }
}

template <class Pixel, class Op>
BRIVANE_AVX2 void BlendRowsPicked(const SplatRows<Pixel>& rows) {
  // Weights never pass the peak alpha, so below full scale they fit 15 bits.
  if (rows.peakAlpha < static_cast<float>(PixelTraits<Pixel>::kFullScale)) {
    BlendRowsWide<Pixel, Op, true>(rows);
  } else {
    BlendRowsWide<Pixel, Op, false>(rows);
  }
}

}  // namespace

// Not itself of the avx2 target, so that no wide instruction runs before the
// call: the caller has checked the processor.
template <class Pixel, class Op>
void BlendRowsAvx2(const SplatRows<Pixel>& rows) {
  BlendRowsPicked<Pixel, Op>(rows);
}

template void BlendRowsAvx2<Pixel16, BlendOver16Op>(const SplatRows<Pixel16>&);
template void BlendRowsAvx2<Pixel16, BlendBehind16Op>(const SplatRows<Pixel16>&);
template void BlendRowsAvx2<Pixel8, BlendOver8Op>(const SplatRows<Pixel8>&);
template void BlendRowsAvx2<Pixel8, BlendBehind8Op>(const SplatRows<Pixel8>&);

}  // namespace brivane
