// The inlined-operator path and the function-pointer path of the rasteriser
// draw the same pixels, and the buffer layout (padding, bottom-up rows)
// changes nothing but where the rows lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixel_buffer.h"
#include "raster/pixel_traits.h"
#include "raster/render_scale.h"
#include "raster/splat_flake.h"

namespace brivane {

namespace {

struct Disc {
  float radius, centreX, centreY;
  bool behind;
  int32_t alpha, red, green, blue;
  int scaleIndex;
};

std::vector<RenderScale> Scales() {
  std::vector<RenderScale> scales;
  const HostRational factors[][3] = {
      {{1, 1}, {1, 1}, {1, 1}},    // full resolution, square
      {{1, 2}, {1, 2}, {2, 1}},    // half resolution, wide pixels
      {{1, 1}, {1, 1}, {10, 11}},  // narrow pixels
      {{1, 3}, {1, 4}, {1, 1}},    // uneven downsampling
  };
  for (const auto& f : factors) {
    HostInput input{};
    input.downsampleX = f[0];
    input.downsampleY = f[1];
    input.pixelAspect = f[2];
    scales.push_back(MakeRenderScale(input));
  }
  return scales;
}

std::vector<Disc> RandomDiscs(int32_t fullScale, int count) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> radius(0.0f, 25.0f);
  std::uniform_real_distribution<float> position(-40.0f, 140.0f);
  std::uniform_int_distribution<int32_t> channel(0, fullScale);
  std::uniform_int_distribution<int> scale(0, 3);
  std::vector<Disc> discs;
  for (int i = 0; i < count; ++i) {
    Disc d;
    // One disc in four under the minimum radius.
    d.radius = i % 4 == 0 ? radius(random) / 18.0f : radius(random);
    d.centreX = position(random);
    d.centreY = position(random);
    d.behind = (random() & 1) != 0;
    d.alpha = channel(random);
    d.red = channel(random);
    d.green = channel(random);
    d.blue = channel(random);
    d.scaleIndex = scale(random);
    discs.push_back(d);
  }
  return discs;
}

template <class Pixel>
void FillRandom(PixelBuffer<Pixel>& buffer, int32_t fullScale) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> channel(0, fullScale);
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) {
      // Some transparent pixels, so the copy cases of the operators are met.
      const int32_t alpha = (x + y) % 5 == 0 ? 0 : channel(random);
      buffer.At(x, y) = Pixel{static_cast<Channel>(alpha), static_cast<Channel>(channel(random)),
                              static_cast<Channel>(channel(random)), static_cast<Channel>(channel(random))};
    }
  }
}

void SplatNamed(const RenderScale& s, float r, float x, float y, Pixel16 p, const PixelWorld& w, BlendFn16 b) {
  SplatFlake16(s, r, x, y, p, w, b);
}
void SplatNamed(const RenderScale& s, float r, float x, float y, Pixel8 p, const PixelWorld& w, BlendFn8 b) {
  SplatFlake8(s, r, x, y, p, w, b);
}

template <class Pixel>
void CheckPathsAgree() {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const std::vector<RenderScale> scales = Scales();
  const std::vector<Disc> discs = RandomDiscs(Traits::kFullScale, 300);

  struct Variant {
    int32_t padPixels;
    RowOrder order;
  };
  const Variant variants[] = {{0, RowOrder::kTopDown}, {5, RowOrder::kTopDown}, {0, RowOrder::kBottomUp},
                              {3, RowOrder::kBottomUp}};

  PixelBuffer<Pixel> reference(97, 83);
  FillRandom(reference, Traits::kFullScale);
  const PixelBuffer<Pixel> original = reference;
  {
    const PixelWorld world = reference.World();
    for (const Disc& d : discs) {
      const Pixel flake{static_cast<Channel>(d.alpha), static_cast<Channel>(d.red),
                        static_cast<Channel>(d.green), static_cast<Channel>(d.blue)};
      if (d.behind) {
        SplatFlake(scales[d.scaleIndex], d.radius, d.centreX, d.centreY, flake, world, typename Traits::Behind());
      } else {
        SplatFlake(scales[d.scaleIndex], d.radius, d.centreX, d.centreY, flake, world, typename Traits::Over());
      }
    }
  }
  ASSERT_FALSE(reference.SamePixelsAs(original)) << "the discs drew nothing";

  for (const Variant& v : variants) {
    SCOPED_TRACE(::testing::Message() << "padding " << v.padPixels
                                      << (v.order == RowOrder::kBottomUp ? ", bottom-up" : ", top-down"));
    PixelBuffer<Pixel> inlined(97, 83, v.padPixels, v.order);
    FillRandom(inlined, Traits::kFullScale);
    PixelBuffer<Pixel> throughPointer = inlined;
    const PixelWorld inlinedWorld = inlined.World();
    const PixelWorld pointerWorld = throughPointer.World();
    for (const Disc& d : discs) {
      const Pixel flake{static_cast<Channel>(d.alpha), static_cast<Channel>(d.red),
                        static_cast<Channel>(d.green), static_cast<Channel>(d.blue)};
      const RenderScale& s = scales[d.scaleIndex];
      if (d.behind) {
        SplatFlake(s, d.radius, d.centreX, d.centreY, flake, inlinedWorld, typename Traits::Behind());
      } else {
        SplatFlake(s, d.radius, d.centreX, d.centreY, flake, inlinedWorld, typename Traits::Over());
      }
      SplatNamed(s, d.radius, d.centreX, d.centreY, flake, pointerWorld, d.behind ? Traits::kBehind : Traits::kOver);
    }
    EXPECT_TRUE(inlined.SamePixelsAs(throughPointer));
    EXPECT_TRUE(inlined.SamePixelsAs(reference));
    EXPECT_TRUE(inlined.PaddingUntouched());
    EXPECT_TRUE(throughPointer.PaddingUntouched());
  }
}

TEST(SplatFlake16, InlinedAndPointerPathsAgree) { CheckPathsAgree<Pixel16>(); }
TEST(SplatFlake8, InlinedAndPointerPathsAgree) { CheckPathsAgree<Pixel8>(); }

}  // namespace

}  // namespace brivane
