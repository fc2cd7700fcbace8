// The fast form of the rasteriser against the literal one: the same bytes for
// random discs of every kind (tiny, huge, wider than the dx^2 table, off the
// buffer, under any scale), over every kind of destination (opaque,
// transparent, partly covered, channels past full scale), in padded and
// bottom-up buffers, at every instruction-set level this processor runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixel_buffer.h"
#include "raster/pixel_traits.h"
#include "raster/raster_path.h"
#include "raster/render_scale.h"
#include "raster/splat_fast.h"
#include "raster/splat_flake.h"
#include "scale_of.h"

namespace brivane {

namespace {

std::vector<RasterPath> VectorPathsHere() {
  std::vector<RasterPath> paths;
  for (RasterPath path : {RasterPath::kSse2, RasterPath::kAvx2}) {
    if (ProcessorRuns(path)) paths.push_back(path);
  }
  return paths;
}

const char* Name(RasterPath path) {
  switch (path) {
    case RasterPath::kReference: return "reference";
    case RasterPath::kSse2: return "SSE2";
    case RasterPath::kAvx2: return "AVX2";
  }
  return "?";
}

std::vector<RenderScale> Scales() {
  return {ScaleOf({1, 1}, {1, 1}, {1, 1}), ScaleOf({1, 2}, {1, 2}, {2, 1}), ScaleOf({1, 1}, {1, 1}, {10, 11}),
          ScaleOf({1, 3}, {1, 4}, {1, 1}), ScaleOf({2, 3}, {3, 11}, {1, 1}), ScaleOf({1, 1}, {1, 1}, {1, 3})};
}

enum class Destination { kOpaque, kTransparent, kPartial, kMixed, kPastFullScale };

const char* Name(Destination d) {
  switch (d) {
    case Destination::kOpaque: return "opaque";
    case Destination::kTransparent: return "transparent";
    case Destination::kPartial: return "partial";
    case Destination::kMixed: return "mixed";
    case Destination::kPastFullScale: return "past full scale";
  }
  return "?";
}

// Past full scale exists only in 16 bits, where a channel can hold up to 65535.
template <class Pixel>
std::vector<Destination> DestinationsOf() {
  std::vector<Destination> kinds = {Destination::kOpaque, Destination::kTransparent, Destination::kPartial,
                                    Destination::kMixed};
  if (sizeof(Pixel) == 8) kinds.push_back(Destination::kPastFullScale);
  return kinds;
}

template <class Pixel>
void Fill(PixelBuffer<Pixel>& buffer, Destination kind, uint32_t seed) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  const int32_t full = PixelTraits<Pixel>::kFullScale;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> channel(0, full);
  std::uniform_int_distribution<int32_t> wide(0, 65535);
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) {
      int32_t alpha = full;
      int32_t r = channel(random), g = channel(random), b = channel(random);
      switch (kind) {
        case Destination::kOpaque: break;
        case Destination::kTransparent: alpha = 0; break;
        case Destination::kPartial: alpha = 1 + channel(random) % full; break;
        case Destination::kMixed: {
          // Runs of one kind with edges inside the vector groups.
          const int32_t pick = (x / 3 + y) % 4;
          alpha = pick == 0 ? 0 : pick == 1 ? channel(random) : full;
          break;
        }
        case Destination::kPastFullScale:
          alpha = (x + y) % 3 == 0 ? wide(random) : full;
          r = wide(random);
          g = wide(random);
          b = (x % 2 == 0) ? 65535 : wide(random);
          break;
      }
      buffer.At(x, y) = Pixel{static_cast<Channel>(alpha), static_cast<Channel>(r), static_cast<Channel>(g),
                              static_cast<Channel>(b)};
    }
  }
}

struct Disc {
  float radius, centreX, centreY;
  bool behind;
  int32_t alpha, red, green, blue;
  int scaleIndex;
};

// Radii from sub-pixel to wider than the buffer and the dx^2 table, centres
// inside, at the edges and off the buffer; a few flakes with a channel past
// full scale, which the fast form must draw as the literal one does.
std::vector<Disc> RandomDiscs(int32_t fullScale, int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> position(-60.0f, 360.0f);
  std::uniform_int_distribution<int32_t> channel(0, fullScale);
  std::uniform_int_distribution<int> scale(0, static_cast<int>(Scales().size()) - 1);
  std::vector<Disc> discs;
  for (int i = 0; i < count; ++i) {
    Disc d;
    const int kind = i % 8;
    if (kind == 0) d.radius = unit(random) * 1.4f;            // drawn at 1.4, fainter
    else if (kind == 1) d.radius = 150.0f + unit(random) * 300.0f;  // wider than the table
    else if (kind == 2) d.radius = unit(random) * 4.0f;
    else d.radius = 1.4f + unit(random) * 40.0f;
    d.centreX = position(random);
    d.centreY = position(random) * 0.5f;
    d.behind = (random() & 1) != 0;
    d.alpha = kind == 3 ? fullScale : channel(random);
    d.red = channel(random);
    d.green = channel(random);
    d.blue = channel(random);
    // White, as the render draws them: every valid channel lies below it.
    if (i % 3 == 0) d.red = d.green = d.blue = fullScale;
    if (fullScale == 32768 && i % 29 == 5) d.alpha = 32769 + static_cast<int32_t>(random() % 32767);
    if (fullScale == 32768 && i % 31 == 7) d.green = 40000;
    d.scaleIndex = scale(random);
    discs.push_back(d);
  }
  return discs;
}

template <class Pixel>
Pixel FlakeOf(const Disc& d) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  return Pixel{static_cast<Channel>(d.alpha), static_cast<Channel>(d.red), static_cast<Channel>(d.green),
               static_cast<Channel>(d.blue)};
}

// Draws the discs, one after another, with the literal form (path kReference
// through SplatFlake itself) or with the fast form at `path`.
template <class Pixel>
void Draw(const std::vector<Disc>& discs, const PixelWorld& world, bool literal, RasterPath path) {
  using Traits = PixelTraits<Pixel>;
  const std::vector<RenderScale> scales = Scales();
  for (const Disc& d : discs) {
    const RenderScale& s = scales[d.scaleIndex];
    const Pixel flake = FlakeOf<Pixel>(d);
    if (literal && d.behind) {
      SplatFlake(s, d.radius, d.centreX, d.centreY, flake, world, typename Traits::Behind());
    } else if (literal) {
      SplatFlake(s, d.radius, d.centreX, d.centreY, flake, world, typename Traits::Over());
    } else if (d.behind) {
      SplatFlakeFast(s, d.radius, d.centreX, d.centreY, flake, world, typename Traits::Behind(), path);
    } else {
      SplatFlakeFast(s, d.radius, d.centreX, d.centreY, flake, world, typename Traits::Over(), path);
    }
  }
}

template <class Pixel>
void CheckFastMatchesLiteral() {
  using Traits = PixelTraits<Pixel>;
  struct Layout {
    int32_t width, height, padPixels;
    RowOrder order;
  };
  // Widths that leave every remainder of the four- and eight-pixel groups.
  const Layout layouts[] = {{301, 157, 0, RowOrder::kTopDown},
                            {300, 160, 5, RowOrder::kTopDown},
                            {299, 150, 0, RowOrder::kBottomUp},
                            {7, 9, 3, RowOrder::kBottomUp}};
  const std::vector<RasterPath> paths = VectorPathsHere();
  ASSERT_FALSE(paths.empty());
  uint32_t seed = 1;
  for (const Destination kind : DestinationsOf<Pixel>()) {
    for (const Layout& l : layouts) {
      ++seed;
      SCOPED_TRACE(::testing::Message() << Name(kind) << ", " << l.width << " x " << l.height << " pad "
                                        << l.padPixels << (l.order == RowOrder::kBottomUp ? " bottom-up" : ""));
      // Few discs per buffer on an opaque or transparent one, so that most of
      // them meet the kind of destination the case names.
      const int count = kind == Destination::kOpaque || kind == Destination::kTransparent ? 40 : 160;
      const std::vector<Disc> discs = RandomDiscs(Traits::kFullScale, count, seed * 7919u);
      PixelBuffer<Pixel> literal(l.width, l.height, l.padPixels, l.order);
      Fill(literal, kind, seed);
      const PixelBuffer<Pixel> original = literal;
      Draw<Pixel>(discs, literal.World(), true, RasterPath::kReference);
      ASSERT_FALSE(literal.SamePixelsAs(original) && l.width > 10) << "the discs drew nothing";
      for (const RasterPath path : paths) {
        SCOPED_TRACE(Name(path));
        PixelBuffer<Pixel> fast = original;
        Draw<Pixel>(discs, fast.World(), false, path);
        EXPECT_TRUE(fast.SamePixelsAs(literal));
        EXPECT_TRUE(fast.PaddingUntouched());
      }
    }
  }
}

TEST(SplatFlakeFast16, SameBytesAsTheLiteralForm) { CheckFastMatchesLiteral<Pixel16>(); }
TEST(SplatFlakeFast8, SameBytesAsTheLiteralForm) { CheckFastMatchesLiteral<Pixel8>(); }

// One disc at a time, so that a difference names the disc that made it.
template <class Pixel>
void CheckDiscByDisc() {
  using Traits = PixelTraits<Pixel>;
  const std::vector<Disc> discs = RandomDiscs(Traits::kFullScale, 400, 4242);
  for (const RasterPath path : VectorPathsHere()) {
    SCOPED_TRACE(Name(path));
    for (size_t i = 0; i < discs.size(); ++i) {
      const std::vector<Disc> one = {discs[i]};
      PixelBuffer<Pixel> literal(97, 61, 1, RowOrder::kBottomUp);
      Fill(literal, Destination::kMixed, static_cast<uint32_t>(i));
      PixelBuffer<Pixel> fast = literal;
      Draw<Pixel>(one, literal.World(), true, RasterPath::kReference);
      Draw<Pixel>(one, fast.World(), false, path);
      ASSERT_TRUE(fast.SamePixelsAs(literal)) << "disc " << i << ": radius " << discs[i].radius << " at ("
                                              << discs[i].centreX << ", " << discs[i].centreY << ")";
    }
  }
}

TEST(SplatFlakeFast16, EachDiscAlone) { CheckDiscByDisc<Pixel16>(); }
TEST(SplatFlakeFast8, EachDiscAlone) { CheckDiscByDisc<Pixel8>(); }

// A flake at full alpha centred exactly on a pixel gives that pixel the full
// weight (t = 1), the one weight that does not fit 15 bits; random centres
// almost never meet it.
template <class Pixel>
void CheckFullWeightAtExactCentres() {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const Channel full = static_cast<Channel>(Traits::kFullScale);
  const RenderScale unit = ScaleOf({1, 1}, {1, 1}, {1, 1});
  const Pixel flakes[] = {Pixel{full, full, full, full}, Pixel{full, full, Channel(full / 3), 0}};
  for (const RasterPath path : VectorPathsHere()) {
    SCOPED_TRACE(Name(path));
    for (const Destination kind : DestinationsOf<Pixel>()) {
      SCOPED_TRACE(Name(kind));
      for (const Pixel& flake : flakes) {
        for (const float radius : {3.0f, 7.5f, 20.0f}) {
          PixelBuffer<Pixel> literal(64, 48);
          Fill(literal, kind, 17);
          PixelBuffer<Pixel> fast = literal;
          SplatFlake(unit, radius, 24.0f, 20.0f, flake, literal.World(), typename Traits::Over());
          SplatFlakeFast(unit, radius, 24.0f, 20.0f, flake, fast.World(), typename Traits::Over(), path);
          SplatFlake(unit, radius, 41.0f, 30.0f, flake, literal.World(), typename Traits::Behind());
          SplatFlakeFast(unit, radius, 41.0f, 30.0f, flake, fast.World(), typename Traits::Behind(), path);
          EXPECT_TRUE(fast.SamePixelsAs(literal)) << radius;
        }
      }
    }
  }
}

TEST(SplatFlakeFast16, FullWeightAtExactCentres) { CheckFullWeightAtExactCentres<Pixel16>(); }
TEST(SplatFlakeFast8, FullWeightAtExactCentres) { CheckFullWeightAtExactCentres<Pixel8>(); }

// A clear layer under flakes of one colour, as a render over a transparent
// layer draws it: once the first flakes have landed, a vector group holds
// clear pixels beside pixels of the flake's colour at many alphas, and is
// blended pixel by pixel as clear or as of that colour. The clear pixels carry
// black, the flake's own colour or another, so that a lane that took the wrong
// of the two results would show.
template <class Pixel>
void CheckOneColourOnAClearLayer() {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const int32_t full = Traits::kFullScale;
  for (const RasterPath path : VectorPathsHere()) {
    SCOPED_TRACE(Name(path));
    for (const int32_t red : {full, full / 3}) {
      SCOPED_TRACE(red);
      std::vector<Disc> discs = RandomDiscs(full, 300, static_cast<uint32_t>(red) + 11u);
      for (Disc& d : discs) {
        d.red = red;
        d.green = d.blue = full;
        if (d.alpha > full) d.alpha = full;
      }
      PixelBuffer<Pixel> literal(203, 131, 2, RowOrder::kTopDown);
      std::mt19937 random(7);
      for (int32_t y = 0; y < literal.height(); ++y) {
        for (int32_t x = 0; x < literal.width(); ++x) {
          const int32_t pick = static_cast<int32_t>(random() % 4);
          const Channel c = static_cast<Channel>(pick == 0 ? 0 : pick == 1 ? full : random() % (full + 1));
          literal.At(x, y) = pick == 1 ? Pixel{0, static_cast<Channel>(red), c, c} : Pixel{0, c, c, c};
        }
      }
      PixelBuffer<Pixel> fast = literal;
      Draw<Pixel>(discs, literal.World(), true, RasterPath::kReference);
      Draw<Pixel>(discs, fast.World(), false, path);
      EXPECT_TRUE(fast.SamePixelsAs(literal));
      EXPECT_TRUE(fast.PaddingUntouched());
    }
  }
}

TEST(SplatFlakeFast16, OneColourOnAClearLayer) { CheckOneColourOnAClearLayer<Pixel16>(); }
TEST(SplatFlakeFast8, OneColourOnAClearLayer) { CheckOneColourOnAClearLayer<Pixel8>(); }

// The reference path of the fast form is the literal form itself.
TEST(SplatFlakeFast, ReferencePathIsTheLiteralForm) {
  const std::vector<Disc> discs = RandomDiscs(32768, 60, 99);
  PixelBuffer<Pixel16> literal(120, 80);
  Fill(literal, Destination::kPartial, 3);
  PixelBuffer<Pixel16> throughFast = literal;
  Draw<Pixel16>(discs, literal.World(), true, RasterPath::kReference);
  Draw<Pixel16>(discs, throughFast.World(), false, RasterPath::kReference);
  EXPECT_TRUE(throughFast.SamePixelsAs(literal));
}

// A disc whose box spans many pieces of the dx^2 table, under a horizontal
// factor that makes every step of the running difference round: a piece that
// restarted dx, or formed it afresh from the column, would move its weights.
TEST(SplatFlakeFast, WideDiscsCarryTheRunningDifferenceAcrossTablePieces) {
  const RenderScale scale = ScaleOf({1, 1}, {1, 1}, {10, 11});
  for (const RasterPath path : VectorPathsHere()) {
    SCOPED_TRACE(Name(path));
    for (const float radius : {300.0f, 517.3f, 1e6f}) {
      SCOPED_TRACE(radius);
      PixelBuffer<Pixel16> literal(1100, 12, 0);
      Fill(literal, Destination::kOpaque, 5);
      PixelBuffer<Pixel16> fast = literal;
      const Pixel16 flake{30001, 32768, 32768, 32768};
      SplatFlake(scale, radius, 470.3f, 6.0f, flake, literal.World(), BlendOver16Op());
      SplatFlakeFast(scale, radius, 470.3f, 6.0f, flake, fast.World(), BlendOver16Op(), path);
      EXPECT_TRUE(fast.SamePixelsAs(literal));
    }
  }
}

// The 8-bit shortcut over an opaque destination, for every weight, every
// destination channel and every flake channel: the operator's two divisions
// become floor(X / 255) with X <= 65025, taken as (X * 0x8081) >> 23.
TEST(OpaqueShortcut8, EqualsTheOperatorEverywhere) {
  for (uint32_t x = 0; x <= 65025; ++x) ASSERT_EQ(x / 255u, (x * 0x8081u) >> 23) << x;
  for (uint32_t w = 0; w <= 255; ++w) {
    for (uint32_t b = 0; b <= 255; ++b) {
      for (uint32_t f = 0; f <= 255; ++f) {
        const Pixel8 top{static_cast<uint8_t>(w), static_cast<uint8_t>(f), 0, 255};
        Pixel8 pixel{255, static_cast<uint8_t>(b), 255, 0};
        BlendOver8Inline(&top, &pixel, &pixel);
        const uint32_t x = b * (255u - w) + f * w;
        ASSERT_EQ(pixel.alpha, 255) << w << " " << b << " " << f;
        ASSERT_EQ(pixel.red, (x * 0x8081u) >> 23) << w << " " << b << " " << f;
      }
    }
  }
}

// The 16-bit shortcut over an opaque destination: for every weight and a
// spread of channels up to 65535, the division is (B (32768 - w) + F w) >> 15,
// which for B <= F is B + ((F - B) w >> 15) (for w < 32768 the high half of
// (F - B) (2 w)), and the alpha stays 32768; behind
// an opaque destination nothing changes.
TEST(OpaqueShortcut16, EqualsTheOperatorForEveryWeight) {
  const uint32_t channels[] = {0, 1, 2, 255, 12345, 16384, 32767, 32768, 32769, 50000, 65534, 65535};
  for (uint32_t w = 0; w <= 32768; ++w) {
    for (const uint32_t b : channels) {
      for (const uint32_t f : {0u, 1u, 16384u, 32767u, 32768u}) {
        const Pixel16 top{static_cast<uint16_t>(w), static_cast<uint16_t>(f), 0, 32768};
        const Pixel16 bottom{32768, static_cast<uint16_t>(b), 65535, static_cast<uint16_t>(b)};
        Pixel16 over = bottom;
        BlendOver16Inline(&top, &over, &over);
        ASSERT_EQ(over.alpha, 32768) << w << " " << b << " " << f;
        ASSERT_EQ(over.red, (b * (32768u - w) + f * w) >> 15) << w << " " << b << " " << f;
        if (b <= f) {
          // The form for channels below the flake's, from the two 16-bit
          // halves of the product (f - b) w.
          const uint32_t product = (f - b) * w;
          const uint32_t high = product >> 16, low = product & 0xFFFFu;
          ASSERT_EQ(over.red, b + (((high << 1) & 0xFFFFu) | (low >> 15))) << w << " " << b << " " << f;
          // Below full weight, the high half of (f - b) (2 w) alone.
          if (w < 32768) {
            ASSERT_EQ(over.red, b + (((f - b) * (2 * w)) >> 16)) << w << " " << b << " " << f;
          }
        }
        Pixel16 behind = bottom;
        BlendBehind16Inline(&top, &behind, &behind);
        ASSERT_EQ(std::memcmp(&behind, &bottom, sizeof bottom), 0) << w << " " << b << " " << f;
      }
    }
  }
}

}  // namespace

}  // namespace brivane
