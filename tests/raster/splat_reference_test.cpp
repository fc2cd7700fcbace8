// Discs under non-square and downsampled scales, checked against totals worked
// out independently from the single-precision steps of the rasteriser (an
// offline model rounding every operation to float). The spot weights are ones
// where forming dx afresh from x, instead of by the running difference, would
// give a different value.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixel_buffer.h"
#include "raster/render_scale.h"
#include "raster/splat_flake.h"
#include "record_blend.h"
#include "scale_of.h"

namespace brivane {

namespace {

enum ScaleId { kAspect10By11, kHalfWide, kUneven };

RenderScale Scale(ScaleId id) {
  switch (id) {
    case kAspect10By11: return ScaleOf({1, 1}, {1, 1}, {10, 11});
    case kHalfWide: return ScaleOf({1, 2}, {1, 2}, {2, 1});
    case kUneven: return ScaleOf({1, 3}, {1, 4}, {1, 1});
  }
  return {};
}

struct Spot {
  int32_t x, y, weight;
};

struct ReferenceDisc {
  const char* name;
  ScaleId scale;
  float radius, centreX, centreY;
  int touched;
  int64_t weightSum16, weightSum8;  // at peak alpha 32768 and 255
  int32_t minX, minY, maxX, maxY;
  std::vector<Spot> spots16;
};

template <class Pixel>
void Measure(const ReferenceDisc& d, Pixel flake, int* touched, int64_t* sum, PixelBuffer<Pixel>& buffer) {
  SplatFlake(Scale(d.scale), d.radius, d.centreX, d.centreY, flake, buffer.World(), RecordWeightOp<Pixel>());
  *touched = 0;
  *sum = 0;
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) {
      const Pixel& p = buffer.At(x, y);
      if (p.red == 0) continue;
      ++*touched;
      *sum += p.alpha;
      EXPECT_TRUE(x >= d.minX && x <= d.maxX && y >= d.minY && y <= d.maxY) << x << ", " << y;
    }
  }
}

TEST(SplatFlake, ReferenceDiscs) {
  const ReferenceDisc discs[] = {
      {"aspect 10/11, radius 11", kAspect10By11, 11.0f, 30.25f, 20.0f, 414, 4567180, 35328, 22, 10, 45, 30,
       {{31, 19, 29972}, {31, 21, 29972}}},
      {"aspect 10/11, radius 5.5", kAspect10By11, 5.5f, 50.75f, 30.25f, 105, 1141777, 8840, 50, 25, 61, 35,
       {{53, 29, 17477}}},
      {"aspect 10/11, radius 0.9", kAspect10By11, 0.9f, 70.3f, 40.6f, 6, 48745, 376, 76, 40, 78, 41, {}},
      {"half resolution, wide pixels", kHalfWide, 17.25f, 130.5f, 41.25f, 114, 1276961, 9881, 29, 13, 36, 29, {}},
      {"half resolution, clipped at the corner", kHalfWide, 30.0f, 470.0f, 10.0f, 165, 2421269, 18764, 111, 0, 119,
       19, {}},
      {"uneven downsampling", kUneven, 13.0f, 200.7f, 120.2f, 47, 481990, 3731, 63, 27, 71, 33, {}},
      {"uneven downsampling, clipped left", kUneven, 8.0f, -3.0f, 100.0f, 6, 57112, 440, 0, 24, 1, 26, {}},
  };
  for (const ReferenceDisc& d : discs) {
    SCOPED_TRACE(d.name);
    int touched = 0;
    int64_t sum = 0;
    PixelBuffer<Pixel16> deep(120, 60, 1, RowOrder::kBottomUp);
    Measure(d, Pixel16{32768, 0, 0, 0}, &touched, &sum, deep);
    EXPECT_EQ(touched, d.touched);
    EXPECT_EQ(sum, d.weightSum16);
    for (const Spot& s : d.spots16) EXPECT_EQ(deep.At(s.x, s.y).alpha, s.weight) << s.x << ", " << s.y;

    PixelBuffer<Pixel8> shallow(120, 60, 2);
    Measure(d, Pixel8{255, 0, 0, 0}, &touched, &sum, shallow);
    EXPECT_EQ(touched, d.touched);
    EXPECT_EQ(sum, d.weightSum8);
  }
}

// Discs whose spot weights change with the order or precision of one step:
// (t * A) * t against (t * t) * A, the distance and t in double instead of
// single precision, dy as (py - y) * isy against py * isy - y * isy, and the
// inverse factor rounded from the double against 1 / scaleYF.
TEST(SplatFlake16, WeightsFollowTheSinglePrecisionSteps) {
  const struct {
    const char* name;
    RenderScale scale;
    float radius, centreX, centreY;
    uint16_t alpha;
    int touched;
    int64_t weightSum;
    std::vector<Spot> spots;
  } discs[] = {
      {"aspect 10/11, alpha 30001", Scale(kAspect10By11), 6.635f, 49.59f, 36.4f, 30001, 151, 1521519,
       {{58, 35, 16070}}},
      {"across 2/3, down 3/11, alpha 30001", ScaleOf({2, 3}, {3, 11}, {1, 1}), 8.516f, 31.3f, 48.79f, 30001, 40,
       415271, {{17, 12, 1448}}},
  };
  for (const auto& d : discs) {
    SCOPED_TRACE(d.name);
    PixelBuffer<Pixel16> buffer(120, 60);
    SplatFlake(d.scale, d.radius, d.centreX, d.centreY, Pixel16{d.alpha, 0, 0, 0}, buffer.World(),
               RecordWeightOp<Pixel16>());
    int touched = 0;
    int64_t sum = 0;
    for (int32_t y = 0; y < buffer.height(); ++y) {
      for (int32_t x = 0; x < buffer.width(); ++x) {
        if (buffer.At(x, y).red == 0) continue;
        ++touched;
        sum += buffer.At(x, y).alpha;
      }
    }
    EXPECT_EQ(touched, d.touched);
    EXPECT_EQ(sum, d.weightSum);
    for (const Spot& s : d.spots) EXPECT_EQ(buffer.At(s.x, s.y).alpha, s.weight) << s.x << ", " << s.y;
  }
}

}  // namespace

}  // namespace brivane
