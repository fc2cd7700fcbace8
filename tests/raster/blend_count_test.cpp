// A measurement build counts the pixels the rasteriser blends; the fast form
// must count exactly what the literal form counts, which is one per call of
// the operator. Built with the counting hook on and a counter of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "pixel_buffer.h"
#include "raster/blend_count.h"
#include "raster/pixel_traits.h"
#include "raster/raster_path.h"
#include "raster/render_scale.h"
#include "raster/splat_fast.h"
#include "raster/splat_flake.h"
#include "record_blend.h"

namespace brivane {

#ifndef BRIVANE_COUNT_BLENDS
#error "this test is built with the counting hook on"
#endif

namespace {
thread_local uint64_t counted = 0;
}  // namespace

void blend_count::Add(uint64_t pixels) { counted += pixels; }

namespace {

uint64_t TakeCount() {
  const uint64_t c = counted;
  counted = 0;
  return c;
}

template <class Pixel>
void CheckCounts() {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const RenderScale scales[] = {RenderScale{1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f},
                                RenderScale{0.9090909090909091, 1.0, 1.1f, 1.0f, 0.90909094f, 1.0f}};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<RasterPath> paths = {RasterPath::kSse2};
  if (ProcessorRuns(RasterPath::kAvx2)) paths.push_back(RasterPath::kAvx2);
  uint64_t total = 0;
  for (int i = 0; i < 300; ++i) {
    const float radius = i % 5 == 0 ? unit(random) * 1.4f : unit(random) * (i % 7 == 0 ? 400.0f : 30.0f);
    const float x = unit(random) * 200.0f - 30.0f, y = unit(random) * 120.0f - 20.0f;
    const RenderScale& scale = scales[i % 2];
    const int32_t full = Traits::kFullScale;
    const Pixel flake{static_cast<Channel>(random() % (full + 1)), static_cast<Channel>(full),
                      static_cast<Channel>(full), static_cast<Channel>(full)};
    const Channel destAlpha = static_cast<Channel>(i % 3 == 0 ? full : i % 3 == 1 ? 0 : full / 2);

    PixelBuffer<Pixel> calls(150, 90, 0, RowOrder::kTopDown, Pixel{destAlpha, 0, 0, 0});
    SplatFlake(scale, radius, x, y, flake, calls.World(), RecordWeightOp<Pixel>());
    uint64_t expected = 0;
    for (int32_t row = 0; row < calls.height(); ++row) {
      for (int32_t col = 0; col < calls.width(); ++col) expected += calls.At(col, row).red;
    }
    ASSERT_EQ(TakeCount(), expected) << "literal form, disc " << i;
    total += expected;

    for (const RasterPath path : paths) {
      PixelBuffer<Pixel> buffer(150, 90, 0, RowOrder::kTopDown, Pixel{destAlpha, 1, 2, 3});
      if (i % 2 == 0) {
        SplatFlakeFast(scale, radius, x, y, flake, buffer.World(), typename Traits::Over(), path);
      } else {
        SplatFlakeFast(scale, radius, x, y, flake, buffer.World(), typename Traits::Behind(), path);
      }
      ASSERT_EQ(TakeCount(), expected) << "path " << static_cast<int>(path) << ", disc " << i;
    }
  }
  EXPECT_GT(total, 100000u);
}

TEST(BlendCount16, FastFormCountsWhatTheLiteralFormBlends) { CheckCounts<Pixel16>(); }
TEST(BlendCount8, FastFormCountsWhatTheLiteralFormBlends) { CheckCounts<Pixel8>(); }

}  // namespace

}  // namespace brivane
