// The rasteriser's coverage: which pixels a flake reaches, with which weights,
// at the minimum radius, under a non-square scale and clipped at every edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pixel_buffer.h"
#include "raster/splat_flake.h"
#include "record_blend.h"

namespace brivane {

namespace {

constexpr RenderScale kUnitScale{1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f};
// Half a pixel per scene unit across, full down.
constexpr RenderScale kNarrowScale{2.0, 1.0, 0.5f, 1.0f, 2.0f, 1.0f};

struct Spot {
  int32_t x, y, weight;
};

struct SplatCase {
  const char* name;
  RenderScale scale;
  float radius, centreX, centreY;
  uint16_t alpha16;
  uint8_t alpha8;
  int touched;                         // pixels handed to the operator
  int32_t minX, maxX, minY, maxY;      // their bounding box, when any
  std::vector<Spot> weights16, weights8;
};

const std::vector<SplatCase>& Cases() {
  static const std::vector<SplatCase> cases = {
      {"radius 3", kUnitScale, 3.0f, 10.0f, 10.0f, 32768, 255, 25, 8, 12, 8, 12,
       {{8, 10, 10113}, {9, 10, 25890}, {10, 10, 32768}, {11, 10, 25890}, {12, 10, 10113}},
       {{8, 10, 78}, {9, 10, 201}, {10, 10, 255}, {11, 10, 201}, {12, 10, 78}}},
      {"radius 3, half alpha", kUnitScale, 3.0f, 10.0f, 10.0f, 16384, 128, 25, 8, 12, 8, 12,
       {{8, 10, 5056}, {9, 10, 12945}, {10, 10, 16384}, {11, 10, 12945}, {12, 10, 5056}}, {}},
      {"radius 1.4", kUnitScale, 1.4f, 10.0f, 10.0f, 32768, 255, 5, 9, 11, 9, 11,
       {{10, 10, 32768}, {9, 10, 7861}, {11, 10, 7861}, {10, 9, 7861}, {10, 11, 7861}}, {}},
      {"radius 1.4 off-centre", kUnitScale, 1.4f, 10.5f, 10.0f, 32768, 255, 6, 10, 11, 9, 11,
       {{10, 10, 24941}, {11, 10, 24941}, {10, 9, 4299}, {11, 9, 4299}, {10, 11, 4299}, {11, 11, 4299}},
       {}},
      {"radius 0.7", kUnitScale, 0.7f, 10.0f, 10.0f, 32768, 255, 5, 9, 11, 9, 11,
       {{10, 10, 16384}, {9, 10, 3930}, {11, 10, 3930}, {10, 9, 3930}, {10, 11, 3930}},
       {{10, 10, 127}, {9, 10, 30}, {11, 10, 30}, {10, 9, 30}, {10, 11, 30}}},
      // The scale factor r / 1.4 is formed before it meets A: (A * r) / 1.4
      // would truncate to 26878 here.
      {"radius 1.212", kUnitScale, 1.212013602256775f, 10.0f, 10.0f, 31048, 255, 5, 9, 11, 9, 11,
       {{10, 10, 26879}}, {}},
      // The alpha is scaled by r times the single-precision 1/1.4: r / 1.4
      // would give 152 at the centre in 8 bits.
      {"radius 0.84", kUnitScale, 0.84f, 10.0f, 10.0f, 32768, 255, 5, 9, 11, 9, 11,
       {{10, 10, 19660}, {9, 10, 4716}}, {{10, 10, 153}, {9, 10, 36}}},
      {"radius 0", kUnitScale, 0.0f, 10.0f, 10.0f, 32768, 255, 5, 9, 11, 9, 11,
       {{10, 10, 0}, {9, 10, 0}, {11, 10, 0}, {10, 9, 0}, {10, 11, 0}},
       {{10, 10, 0}, {9, 10, 0}, {11, 10, 0}, {10, 9, 0}, {10, 11, 0}}},
      // Negative radii are drawn as radius 0, never as weights past full scale.
      {"negative radius", kUnitScale, -2.0f, 10.0f, 10.0f, 32768, 255, 5, 9, 11, 9, 11,
       {{10, 10, 0}, {9, 10, 0}, {11, 10, 0}, {10, 9, 0}, {10, 11, 0}},
       {{10, 10, 0}, {9, 10, 0}, {11, 10, 0}, {10, 9, 0}, {10, 11, 0}}},
      {"narrow pixels", kNarrowScale, 4.0f, 10.0f, 10.0f, 32768, 255, 21, 4, 6, 7, 13, {}, {}},
      {"clipped left", kUnitScale, 3.0f, 1.0f, 10.0f, 32768, 255, 20, 0, 3, 8, 12,
       {{0, 10, 25890}, {1, 10, 32768}, {3, 10, 10113}}, {}},
      {"clipped right", kUnitScale, 3.0f, 99.0f, 10.0f, 32768, 255, 15, 97, 99, 8, 12,
       {{97, 10, 10113}, {99, 10, 32768}}, {}},
      {"clipped top", kUnitScale, 3.0f, 10.0f, 1.0f, 32768, 255, 20, 8, 12, 0, 3,
       {{10, 0, 25890}, {10, 1, 32768}}, {}},
      {"clipped bottom", kUnitScale, 3.0f, 10.0f, 99.0f, 32768, 255, 15, 8, 12, 97, 99,
       {{10, 99, 32768}, {10, 97, 10113}}, {}},
      {"box is column 0 alone", kUnitScale, 3.0f, -4.0f, 10.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
      {"box ends left of column 0", kUnitScale, 3.0f, -5.0f, 10.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
      {"box starts past the last column", kUnitScale, 3.0f, 103.0f, 10.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
      {"box is row 0 alone", kUnitScale, 3.0f, 10.0f, -4.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
      {"box ends above row 0", kUnitScale, 3.0f, 10.0f, -5.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
      {"box starts past the last row", kUnitScale, 3.0f, 10.0f, 103.0f, 32768, 255, 0, 0, 0, 0, 0, {}, {}},
  };
  return cases;
}

struct Layout {
  const char* name;
  int32_t padPixels;
  RowOrder order;
};

constexpr Layout kLayouts[] = {
    {"packed", 0, RowOrder::kTopDown},
    {"padded", 3, RowOrder::kTopDown},
    {"bottom-up padded", 2, RowOrder::kBottomUp},
};

template <class Pixel>
void CheckCase(const SplatCase& c, const Layout& layout, Pixel flake, const std::vector<Spot>& weights) {
  PixelBuffer<Pixel> buffer(100, 100, layout.padPixels, layout.order);
  const PixelWorld world = buffer.World();
  SplatFlake(c.scale, c.radius, c.centreX, c.centreY, flake, world, RecordWeightOp<Pixel>());

  int touched = 0;
  int32_t minX = 100, maxX = -1, minY = 100, maxY = -1;
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const Pixel& p = buffer.At(x, y);
      if (p.red == 0) continue;
      ++touched;
      EXPECT_EQ(p.red, 1) << "pixel (" << x << ", " << y << ") blended more than once";
      EXPECT_EQ(p.green, flake.green);
      EXPECT_EQ(p.blue, flake.blue);
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  EXPECT_EQ(touched, c.touched);
  if (c.touched > 0) {
    EXPECT_EQ(minX, c.minX);
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_EQ(minY, c.minY);
    EXPECT_EQ(maxY, c.maxY);
  }
  for (const Spot& s : weights) {
    const Pixel& p = buffer.At(s.x, s.y);
    EXPECT_EQ(p.red, 1) << "pixel (" << s.x << ", " << s.y << ") not blended";
    EXPECT_EQ(p.alpha, s.weight) << "weight at (" << s.x << ", " << s.y << ")";
  }
  EXPECT_TRUE(buffer.PaddingUntouched());
}

TEST(SplatFlake16, CoverageAndWeights) {
  for (const SplatCase& c : Cases()) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(std::string(c.name) + ", " + layout.name);
      CheckCase<Pixel16>(c, layout, Pixel16{c.alpha16, 0, 2000, 3000}, c.weights16);
    }
  }
}

TEST(SplatFlake8, CoverageAndWeights) {
  for (const SplatCase& c : Cases()) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(std::string(c.name) + ", " + layout.name);
      CheckCase<Pixel8>(c, layout, Pixel8{c.alpha8, 0, 20, 30}, c.weights8);
    }
  }
}

// Through the named entry points with the real operators: a flake over an
// opaque black picture and one behind it.
TEST(SplatFlake16, OverAndBehindAnOpaquePicture) {
  PixelBuffer<Pixel16> buffer(20, 20, 0, RowOrder::kTopDown, Pixel16{32768, 0, 0, 0});
  const PixelWorld world = buffer.World();
  SplatFlake16(kUnitScale, 3.0f, 5.0f, 5.0f, Pixel16{32768, 32768, 32768, 32768}, world, BlendOver16);
  // Weight 25890 over opaque black: colour 32768 * 25890 / 32768.
  EXPECT_EQ(buffer.At(4, 5).red, 25890);
  EXPECT_EQ(buffer.At(5, 5).red, 32768);
  EXPECT_EQ(buffer.At(2, 5).red, 0);
  SplatFlake16(kUnitScale, 3.0f, 14.0f, 14.0f, Pixel16{32768, 32768, 32768, 32768}, world, BlendBehind16);
  EXPECT_EQ(buffer.At(14, 14).red, 0);
  EXPECT_EQ(buffer.At(14, 14).alpha, 32768);
}

TEST(SplatFlake8, OverAndBehindAnOpaquePicture) {
  PixelBuffer<Pixel8> buffer(20, 20, 0, RowOrder::kTopDown, Pixel8{255, 0, 0, 0});
  const PixelWorld world = buffer.World();
  SplatFlake8(kUnitScale, 3.0f, 5.0f, 5.0f, Pixel8{255, 255, 255, 255}, world, BlendOver8);
  // Weight 201 over opaque black: colour 255 * (201 * 255) / 65025.
  EXPECT_EQ(buffer.At(4, 5).red, 201);
  EXPECT_EQ(buffer.At(5, 5).red, 255);
  SplatFlake8(kUnitScale, 3.0f, 14.0f, 14.0f, Pixel8{255, 255, 255, 255}, world, BlendBehind8);
  EXPECT_EQ(buffer.At(14, 14).red, 0);
}

}  // namespace

}  // namespace brivane
