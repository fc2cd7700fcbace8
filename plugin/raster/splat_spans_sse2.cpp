// The row blender on SSE2, four pixels a step.
//
// Why it gives the literal loop's bytes:
// - Weights: IEEE single-precision add, sub, mul and compare give the same
//   float in every SSE lane as in scalar code (no contraction: -ffp-contract=off
//   and no FMA target), on the same dx^2 and dy^2, in the same order.
// - Inside the disc t lies in [0, 1] up to a rounding of t to -2^-23 at the
//   rim, where the literal (t * A) * t is below 1 and truncates to 0 as the
//   clamped t does. So the weight lies in [0, peak alpha] and the conversion
//   needs no saturation; t is clamped at 0 in every lane so that no lane, not
//   even one outside the disc, converts a value out of range.
// - Over an opaque destination the operator's division is a shift (see
//   OverOpaque16, OverOpaqueBelowFlake16 and OverOpaque8); behind one the
//   destination is unchanged. Onto a clear destination the operator copies,
//   and onto one of the flake's own colour only the alpha changes (OntoClear16,
//   OntoSameColour16); a group of pixels each one or the other takes each
//   pixel's result (OntoClearOrSameColour16, OntoClearOrSameColour8). Every
//   other destination, and every one with a channel past full scale, goes to
//   the literal operator (the AVX2 blender does the divisions of the 16-bit
//   one in lanes, raster/exact_quotient.h).
// - A pixel outside the disc (weight 0, outside lane) comes back unchanged
//   from every path, so a row's last group may run over columns past the
//   piece (raster/splat_fast.cpp says which).
#include <emmintrin.h>

#include "raster/splat_spans.h"

namespace brivane {

namespace {

struct WeightInputs {
  __m128 dy2, r2, invR2, peakAlpha;
};

// The weights of four columns, 0 outside the disc; returns the columns inside
// (bit j for column j).
inline unsigned Weights4(const float* dxsq, const WeightInputs& in, __m128i* weights, __m128i* insideLanes) {
  const __m128 d2 = _mm_add_ps(_mm_loadu_ps(dxsq), in.dy2);
  const __m128 inside = _mm_cmplt_ps(d2, in.r2);
  *insideLanes = _mm_castps_si128(inside);
  const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(inside));
  if (mask == 0) return 0;
  // max returns its second operand for a NaN first one: 0 again.
  const __m128 t = _mm_max_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(d2, in.invR2)), _mm_setzero_ps());
  const __m128 weight = _mm_mul_ps(_mm_mul_ps(t, in.peakAlpha), t);
  *weights = _mm_and_si128(_mm_cvttps_epi32(weight), _mm_castps_si128(inside));
  return mask;
}

// Each of two pixels' 32-bit weights in all four 16-bit words of its pixel.
inline __m128i SpreadWeightsLow(__m128i weights) {
  const __m128i pairs = _mm_unpacklo_epi32(weights, weights);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0), 0);
}
inline __m128i SpreadWeightsHigh(__m128i weights) {
  const __m128i pairs = _mm_unpackhi_epi32(weights, weights);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0), 0);
}

// 16 bits, destination alpha 32768, weight w <= 32768: the bottom weight is
// ((32768 - w) * 32768) >> 15 = 32768 - w, so the divisor bw + w is 32768 and
// each channel is (B (32768 - w) + F w) >> 15, below 2^31 for any 16-bit B.
// The alpha stays 32768: the colour vector carries 32768 in the alpha word, so
// that word is (32768 (32768 - w) + 32768 w) >> 15. With w = 0 (a column
// outside the disc, or the copy case) every word comes back unchanged.
inline __m128i OverOpaque16(__m128i bottom, __m128i weights, __m128i colour) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(-32768)), weights);
  const __m128i bottomLow = _mm_mullo_epi16(bottom, inverse);
  const __m128i bottomHigh = _mm_mulhi_epu16(bottom, inverse);
  const __m128i topLow = _mm_mullo_epi16(colour, weights);
  const __m128i topHigh = _mm_mulhi_epu16(colour, weights);
  const __m128i first = _mm_srli_epi32(
      _mm_add_epi32(_mm_unpacklo_epi16(bottomLow, bottomHigh), _mm_unpacklo_epi16(topLow, topHigh)), 15);
  const __m128i second = _mm_srli_epi32(
      _mm_add_epi32(_mm_unpackhi_epi16(bottomLow, bottomHigh), _mm_unpackhi_epi16(topLow, topHigh)), 15);
  // Results lie in [0, 65535]; the signed pack needs them shifted by 32768.
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(first, bias), _mm_sub_epi32(second, bias));
  return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(-32768)));
}

// Over an opaque destination whose every channel is at most the flake's (a
// white flake over any valid pixel): B (32768 - w) + F w = 32768 B + (F - B) w
// with F - B >= 0, so the channel is B + floor((F - B) w / 2^15), taken from
// the two halves of the 16-bit product as (high << 1) | (low >> 15). Nothing
// overflows: (F - B) w <= 2^30, high <= 16384, and the sum is at most F.
inline __m128i OverOpaqueBelowFlake16(__m128i bottom, __m128i weights, __m128i colour) {
  const __m128i rise = _mm_sub_epi16(colour, bottom);
  const __m128i high = _mm_mulhi_epu16(rise, weights);
  const __m128i low = _mm_mullo_epi16(rise, weights);
  return _mm_add_epi16(bottom, _mm_or_si128(_mm_slli_epi16(high, 1), _mm_srli_epi16(low, 15)));
}

// 8 bits, destination alpha 255, weight w <= 255: both weights keep the factor
// 255, so the channel is floor(255 X / 65025) = floor(X / 255) with
// X = B (255 - w) + F w <= 65025, and floor(X / 255) = (X * 0x8081) >> 23 on
// that range (the 16-bit high product, then >> 7). w = 255 gives F, as the
// copy case does; the alpha word of the colour is 255, so alpha stays 255.
inline __m128i OverOpaque8Half(__m128i bottomWords, __m128i weights, __m128i colour) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), weights);
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(bottomWords, inverse), _mm_mullo_epi16(colour, weights));
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

inline __m128i OverOpaque8(__m128i bottom, __m128i weights, __m128i colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = OverOpaque8Half(_mm_unpacklo_epi8(bottom, zero), SpreadWeightsLow(weights), colour);
  const __m128i high = OverOpaque8Half(_mm_unpackhi_epi8(bottom, zero), SpreadWeightsHigh(weights), colour);
  return _mm_packus_epi16(low, high);
}

// The flake's colour, two pixels' worth in 16-bit words, full scale in alpha.
inline __m128i ColourWords(const Pixel16& f) {
  return _mm_set_epi16(static_cast<short>(f.blue), static_cast<short>(f.green), static_cast<short>(f.red),
                       static_cast<short>(-32768), static_cast<short>(f.blue), static_cast<short>(f.green),
                       static_cast<short>(f.red), static_cast<short>(-32768));
}
inline __m128i ColourWords(const Pixel8& f) {
  return _mm_set_epi16(f.blue, f.green, f.red, 255, f.blue, f.green, f.red, 255);
}

enum class Destination16 { kSomeNotOpaque, kOpaqueBelowFlake, kOpaque };

inline bool AllZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

inline Destination16 Classify16(__m128i first, __m128i second, __m128i colour) {
  const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i opaque = _mm_set_epi16(0, 0, 0, static_cast<short>(-32768), 0, 0, 0, static_cast<short>(-32768));
  const __m128i notOpaque = _mm_or_si128(_mm_xor_si128(_mm_and_si128(first, alphaWords), opaque),
                                         _mm_xor_si128(_mm_and_si128(second, alphaWords), opaque));
  if (!AllZero(notOpaque)) return Destination16::kSomeNotOpaque;
  // The colour's alpha word is 32768, the destinations' too: only the colour
  // words can lie above the flake's.
  const __m128i above = _mm_or_si128(_mm_subs_epu16(first, colour), _mm_subs_epu16(second, colour));
  return AllZero(above) ? Destination16::kOpaqueBelowFlake : Destination16::kOpaque;
}

inline bool AllOpaque8(__m128i pixels) {
  const __m128i alpha = _mm_set1_epi32(0xFF);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alpha), alpha)) == 0xFFFF;
}

// Opaque destinations whose every channel is at most the flake's, in one test:
// B <= F in every word (the flake's alpha word is 32768) and 32768 <= B in the
// alpha word.
inline bool OpaqueBelowFlake16(__m128i first, __m128i second, __m128i colour) {
  const __m128i opaqueAlpha = _mm_set_epi16(0, 0, 0, static_cast<short>(-32768), 0, 0, 0, static_cast<short>(-32768));
  const __m128i off = _mm_or_si128(_mm_or_si128(_mm_subs_epu16(first, colour), _mm_subs_epu16(opaqueAlpha, first)),
                                   _mm_or_si128(_mm_subs_epu16(second, colour), _mm_subs_epu16(opaqueAlpha, second)));
  return AllZero(off);
}

// As OverOpaqueBelowFlake16, for weights below 32768 (a flake whose peak
// alpha is below full scale): floor((F - B) w / 2^15) is the high half of the
// 16-bit product (F - B) (2 w), since 2 w fits 16 bits.
inline __m128i OverOpaqueBelowFlakeFaint16(__m128i bottom, __m128i doubledWeights, __m128i colour) {
  return _mm_add_epi16(bottom, _mm_mulhi_epu16(_mm_sub_epi16(colour, bottom), doubledWeights));
}

// Destinations all of alpha 0 (a clear layer, before any flake): over them
// the operator copies the top, the flake at its weight (weight 0 included);
// behind a flake they copy the flake where its weight is not 0 and stay as
// they are where it is. Lanes outside the disc keep the destination.
template <class Op>
inline __m128i OntoClear16(__m128i bottom, __m128i weights, __m128i insideWords, __m128i colour) {
  const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i flake = _mm_or_si128(_mm_andnot_si128(alphaWords, colour), _mm_and_si128(alphaWords, weights));
  __m128i take = insideWords;
  if constexpr (!kIsOver<Op>) take = _mm_andnot_si128(_mm_cmpeq_epi16(weights, _mm_setzero_si128()), take);
  return _mm_or_si128(_mm_andnot_si128(take, bottom), _mm_and_si128(take, flake));
}

// Destinations of the flake's very colour and alpha within full scale: every
// case of the operator, over or behind, gives the colour itself (the copy
// cases copy it, and the division is of C (bw + ta) by bw + ta) and the alpha
// ta + ba - ((ta ba) >> 15), which the copy cases give too (one alpha is 0).
// The product's shift comes from its 16-bit halves; the sum wraps 16 bits
// only where the exact result, at most 32768, is what is left. A weight of 0
// (outside the disc) leaves the pixel as it is.
inline __m128i OntoSameColour16(__m128i bottom, __m128i weights) {
  const __m128i high = _mm_mulhi_epu16(weights, bottom);
  const __m128i low = _mm_mullo_epi16(weights, bottom);
  const __m128i shifted = _mm_or_si128(_mm_slli_epi16(high, 1), _mm_srli_epi16(low, 15));
  const __m128i alpha = _mm_sub_epi16(_mm_add_epi16(weights, bottom), shifted);
  const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  return _mm_or_si128(_mm_andnot_si128(alphaWords, bottom), _mm_and_si128(alphaWords, alpha));
}

// All four words of each pixel set where its alpha is 0.
inline __m128i ClearPixels16(__m128i pixels) {
  const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(pixels, alphaWords), _mm_setzero_si128());
  return _mm_shuffle_epi32(zero, _MM_SHUFFLE(2, 2, 0, 0));
}

// All four words of each pixel set where its colour words are the flake's.
inline __m128i OfColour16(__m128i pixels, __m128i colour) {
  const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i same = _mm_cmpeq_epi32(_mm_andnot_si128(alphaWords, _mm_xor_si128(pixels, colour)), _mm_setzero_si128());
  return _mm_and_si128(same, _mm_shuffle_epi32(same, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Destinations each either clear or of the flake's colour (a clear layer once
// flakes have begun to cover it: the rim of a flake lies over both), all
// channels within full scale: each pixel takes the result OntoClear16 or
// OntoSameColour16 gives it, as the operator does pixel by pixel. A pixel
// both clear and of the flake's colour gets the same bytes from either: over,
// the flake at its weight; behind, that too, or itself where the weight is 0.
template <class Op>
inline __m128i OntoClearOrSameColour16(__m128i bottom, __m128i clear, __m128i weights, __m128i insideWords,
                                       __m128i colour) {
  return _mm_or_si128(_mm_andnot_si128(clear, OntoSameColour16(bottom, weights)),
                      _mm_and_si128(clear, OntoClear16<Op>(bottom, weights, insideWords, colour)));
}

// Groups with a destination pixel that is not opaque: out of line, so that
// the opaque path stays small where it is inlined.
template <class Op>
__attribute__((noinline)) void BlendNotOpaque4(Pixel16* pixels, __m128i bottomFirst, __m128i bottomSecond,
                                               __m128i weights, unsigned inside, __m128i insideLanes,
                                               __m128i colour, Pixel16 flake) {
  __m128i* const first = reinterpret_cast<__m128i*>(pixels);
  __m128i* const second = reinterpret_cast<__m128i*>(pixels + 2);
  const __m128i full = _mm_set1_epi16(static_cast<short>(-32768));
  if (AllZero(_mm_or_si128(_mm_subs_epu16(bottomFirst, full), _mm_subs_epu16(bottomSecond, full)))) {
    const __m128i alphaWords = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    if (AllZero(_mm_and_si128(_mm_or_si128(bottomFirst, bottomSecond), alphaWords))) {
      _mm_storeu_si128(first, OntoClear16<Op>(bottomFirst, SpreadWeightsLow(weights), SpreadWeightsLow(insideLanes),
                                              colour));
      _mm_storeu_si128(second, OntoClear16<Op>(bottomSecond, SpreadWeightsHigh(weights),
                                               SpreadWeightsHigh(insideLanes), colour));
      return;
    }
    const __m128i otherColour =
        _mm_andnot_si128(alphaWords, _mm_or_si128(_mm_xor_si128(bottomFirst, colour), _mm_xor_si128(bottomSecond, colour)));
    if (AllZero(otherColour)) {
      _mm_storeu_si128(first, OntoSameColour16(bottomFirst, SpreadWeightsLow(weights)));
      _mm_storeu_si128(second, OntoSameColour16(bottomSecond, SpreadWeightsHigh(weights)));
      return;
    }
    const __m128i clearFirst = ClearPixels16(bottomFirst), clearSecond = ClearPixels16(bottomSecond);
    const __m128i fitting = _mm_and_si128(_mm_or_si128(clearFirst, OfColour16(bottomFirst, colour)),
                                          _mm_or_si128(clearSecond, OfColour16(bottomSecond, colour)));
    if (_mm_movemask_epi8(fitting) == 0xFFFF) {
      _mm_storeu_si128(first, OntoClearOrSameColour16<Op>(bottomFirst, clearFirst, SpreadWeightsLow(weights),
                                                          SpreadWeightsLow(insideLanes), colour));
      _mm_storeu_si128(second, OntoClearOrSameColour16<Op>(bottomSecond, clearSecond, SpreadWeightsHigh(weights),
                                                           SpreadWeightsHigh(insideLanes), colour));
      return;
    }
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weights);
  BlendLanesLiterally<Pixel16, Op>(pixels, lanes, inside, flake);
}

template <class Op, bool kFaint>
void Blend4(Pixel16* pixels, __m128i weights, unsigned inside, __m128i insideLanes, __m128i colour, Pixel16 flake) {
  __m128i* const first = reinterpret_cast<__m128i*>(pixels);
  __m128i* const second = reinterpret_cast<__m128i*>(pixels + 2);
  const __m128i bottomFirst = _mm_loadu_si128(first);
  const __m128i bottomSecond = _mm_loadu_si128(second);
  if (kFaint && OpaqueBelowFlake16(bottomFirst, bottomSecond, colour)) {
    if constexpr (!kIsOver<Op>) return;
    const __m128i doubled = _mm_slli_epi32(weights, 1);
    _mm_storeu_si128(first, OverOpaqueBelowFlakeFaint16(bottomFirst, SpreadWeightsLow(doubled), colour));
    _mm_storeu_si128(second, OverOpaqueBelowFlakeFaint16(bottomSecond, SpreadWeightsHigh(doubled), colour));
    return;
  }
  const Destination16 kind = Classify16(bottomFirst, bottomSecond, colour);
  if (kind != Destination16::kSomeNotOpaque) {
    // Behind an opaque pixel a flake leaves no trace.
    if constexpr (!kIsOver<Op>) return;
    const __m128i weightsFirst = SpreadWeightsLow(weights);
    const __m128i weightsSecond = SpreadWeightsHigh(weights);
    if (kind == Destination16::kOpaqueBelowFlake) {
      _mm_storeu_si128(first, OverOpaqueBelowFlake16(bottomFirst, weightsFirst, colour));
      _mm_storeu_si128(second, OverOpaqueBelowFlake16(bottomSecond, weightsSecond, colour));
    } else {
      _mm_storeu_si128(first, OverOpaque16(bottomFirst, weightsFirst, colour));
      _mm_storeu_si128(second, OverOpaque16(bottomSecond, weightsSecond, colour));
    }
    return;
  }
  BlendNotOpaque4<Op>(pixels, bottomFirst, bottomSecond, weights, inside, insideLanes, colour, flake);
}

// The flake's colour in the colour bytes of every 32-bit pixel, alpha byte 0.
inline __m128i ColourBytes(const Pixel8& f) {
  return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(f.red) << 8) | (static_cast<uint32_t>(f.green) << 16) |
                                         (static_cast<uint32_t>(f.blue) << 24)));
}

// The 8-bit forms of OntoClear16 and OntoSameColour16, a pixel a 32-bit lane,
// for groups whose pixels are each clear or of the flake's colour (an 8-bit
// channel is always within full scale). Onto a clear pixel the operator
// copies the flake at its weight w (behind, only where w is not 0); onto one
// of the flake's colour it keeps the colour, and its alpha, in every case of
// the operator, is w + ba - floor(w ba / 255) with w ba <= 65025, where the
// floor is (X * 0x8081) >> 23 (the 16-bit high product, then >> 7), as over
// an opaque pixel. A weight of 0 leaves a pixel of the flake's colour as it is.
template <class Op>
inline __m128i OntoClearOrSameColour8(__m128i bottom, __m128i clear, __m128i weights, __m128i insideLanes,
                                      __m128i colourBytes) {
  const __m128i alphaByte = _mm_set1_epi32(0xFF);
  __m128i take = insideLanes;
  if constexpr (!kIsOver<Op>) take = _mm_andnot_si128(_mm_cmpeq_epi32(weights, _mm_setzero_si128()), take);
  const __m128i ontoClear =
      _mm_or_si128(_mm_andnot_si128(take, bottom), _mm_and_si128(take, _mm_or_si128(colourBytes, weights)));
  const __m128i ba = _mm_and_si128(bottom, alphaByte);
  const __m128i product = _mm_mullo_epi16(weights, ba);  // the low word of each lane: w ba <= 65025
  const __m128i floor255 = _mm_srli_epi32(_mm_mulhi_epu16(product, _mm_set1_epi32(0x8081)), 7);
  const __m128i alpha = _mm_sub_epi32(_mm_add_epi32(weights, ba), floor255);
  const __m128i ontoSame = _mm_or_si128(_mm_andnot_si128(alphaByte, bottom), alpha);
  return _mm_or_si128(_mm_andnot_si128(clear, ontoSame), _mm_and_si128(clear, ontoClear));
}

template <class Op, bool>
void Blend4(Pixel8* pixels, __m128i weights, unsigned inside, __m128i insideLanes, __m128i colour, Pixel8 flake) {
  __m128i* const group = reinterpret_cast<__m128i*>(pixels);
  const __m128i bottom = _mm_loadu_si128(group);
  if (AllOpaque8(bottom)) {
    if constexpr (!kIsOver<Op>) return;
    _mm_storeu_si128(group, OverOpaque8(bottom, weights, colour));
    return;
  }
  const __m128i colourBytes = ColourBytes(flake);
  const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(bottom, _mm_set1_epi32(0xFF)), _mm_setzero_si128());
  const __m128i same = _mm_cmpeq_epi32(_mm_andnot_si128(_mm_set1_epi32(0xFF), bottom), colourBytes);
  if (_mm_movemask_epi8(_mm_or_si128(clear, same)) == 0xFFFF) {
    _mm_storeu_si128(group, OntoClearOrSameColour8<Op>(bottom, clear, weights, insideLanes, colourBytes));
    return;
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weights);
  BlendLanesLiterally<Pixel8, Op>(pixels, lanes, inside, flake);
}

}  // namespace

namespace {

template <class Pixel, class Op, bool kFaint>
void BlendRowsNarrowly(const SplatRows<Pixel>& rows) {
  // Locals, not reads through `rows`: the pixel stores may alias anything,
  // and would make the compiler read the fields afresh after each of them.
  const __m128 r2 = _mm_set1_ps(rows.r2);
  const __m128 invR2 = _mm_set1_ps(rows.invR2);
  const __m128 peakAlpha = _mm_set1_ps(rows.peakAlpha);
  const Pixel flake = rows.flake;
  const __m128i colour = ColourWords(flake);
  const float* const dxsq = rows.dxsq;
  const int32_t count = rows.count;
  const int32_t reach = rows.reach;
  int32_t y = rows.y0 - 1;
  float dy2;
  while (NextRow(rows, &y, &dy2)) {
    Pixel* const pixels = RowPixels(rows, y);
    const WeightInputs in{_mm_set1_ps(dy2), r2, invR2, peakAlpha};
    int32_t k = 0;
    for (; k < count && k + 4 <= reach; k += 4) {
      __m128i weights, insideLanes;
      const unsigned inside = Weights4(dxsq + k, in, &weights, &insideLanes);
      if (inside == 0) continue;
      BRIVANE_COUNT_BLENDED(__builtin_popcount(inside));
      Blend4<Op, kFaint>(pixels + k, weights, inside, insideLanes, colour, flake);
    }
    if (k < count) BlendRowTail<Pixel, Op>(rows, pixels, dy2, k);
  }
}

}  // namespace

template <class Pixel, class Op>
void BlendRowsSse2(const SplatRows<Pixel>& rows) {
  // Weights never pass the peak alpha, so below full scale they fit 15 bits.
  if (rows.peakAlpha < static_cast<float>(PixelTraits<Pixel>::kFullScale)) {
    BlendRowsNarrowly<Pixel, Op, true>(rows);
  } else {
    BlendRowsNarrowly<Pixel, Op, false>(rows);
  }
}

template void BlendRowsSse2<Pixel16, BlendOver16Op>(const SplatRows<Pixel16>&);
template void BlendRowsSse2<Pixel16, BlendBehind16Op>(const SplatRows<Pixel16>&);
template void BlendRowsSse2<Pixel8, BlendOver8Op>(const SplatRows<Pixel8>&);
template void BlendRowsSse2<Pixel8, BlendBehind8Op>(const SplatRows<Pixel8>&);

}  // namespace brivane
