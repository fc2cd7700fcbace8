// Inputs the flake loops never produce but the rasteriser must survive:
// non-finite or far-away discs, box bounds past the int32 range, empty
// buffers and infinite scale factors. Under the sanitizer build any stray
// write or undefined conversion here fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "pixel_buffer.h"
#include "raster/render_scale.h"
#include "raster/splat_flake.h"
#include "record_blend.h"

namespace brivane {

namespace {

constexpr RenderScale kUnitScale{1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <class Pixel>
int CountTouched(const PixelBuffer<Pixel>& buffer) {
  int touched = 0;
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) touched += buffer.At(x, y).red;
  }
  return touched;
}

struct Disc {
  const char* name;
  float radius, centreX, centreY;
};

template <class Pixel>
void CheckDrawsNothing() {
  const Disc discs[] = {
      {"NaN radius", kNaN, 50.0f, 50.0f},
      {"infinite radius", kInf, 50.0f, 50.0f},
      {"minus infinite radius", -kInf, 50.0f, 50.0f},
      {"NaN centre x", 3.0f, kNaN, 50.0f},
      {"NaN centre y", 3.0f, 50.0f, kNaN},
      {"infinite centre x", 3.0f, kInf, 50.0f},
      {"minus infinite centre y", 3.0f, 50.0f, -kInf},
      {"far right", 3.0f, 1e30f, 50.0f},
      {"far left", 3.0f, -1e30f, 50.0f},
      {"far below", 3.0f, 50.0f, 1e30f},
      {"far above", 3.0f, 50.0f, -1e30f},
      {"past int32 right", 3.0f, 5e9f, 50.0f},
      {"past int32 above", 3.0f, 50.0f, -5e9f},
      {"huge disc far away", 3e38f, 3.4e38f, 3.4e38f},
  };
  for (const Disc& d : discs) {
    SCOPED_TRACE(d.name);
    PixelBuffer<Pixel> buffer(100, 100, 2, RowOrder::kBottomUp);
    SplatFlake(kUnitScale, d.radius, d.centreX, d.centreY, Pixel{200, 0, 1, 2}, buffer.World(),
               RecordWeightOp<Pixel>());
    EXPECT_EQ(CountTouched(buffer), 0);
    EXPECT_TRUE(buffer.PaddingUntouched());
  }
}

TEST(SplatFlake16, NonFiniteAndFarDiscsDrawNothing) { CheckDrawsNothing<Pixel16>(); }
TEST(SplatFlake8, NonFiniteAndFarDiscsDrawNothing) { CheckDrawsNothing<Pixel8>(); }

// A disc far larger than the buffer (its box far past the int32 range) covers
// every pixel once, at the flake's peak alpha.
TEST(SplatFlake16, HugeDiscCoversTheBuffer) {
  for (const float radius : {1e6f, 3e9f, 1e30f}) {
    SCOPED_TRACE(radius);
    PixelBuffer<Pixel16> buffer(40, 30, 1, RowOrder::kBottomUp);
    SplatFlake(kUnitScale, radius, 20.0f, 15.0f, Pixel16{32768, 0, 1, 2}, buffer.World(),
               RecordWeightOp<Pixel16>());
    EXPECT_EQ(CountTouched(buffer), 40 * 30);
    EXPECT_EQ(buffer.At(0, 0).alpha, 32768);
    EXPECT_EQ(buffer.At(39, 29).alpha, 32768);
    EXPECT_TRUE(buffer.PaddingUntouched());
  }
}

TEST(SplatFlake, EmptyBuffersDrawNothing) {
  struct Size {
    int32_t width, height, padPixels;
  };
  // With padding the zero-width buffer still has storage, so data is not null.
  const Size sizes[] = {{0, 0, 0}, {0, 5, 2}, {5, 0, 0}, {0, 5, 0}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << " pad " << size.padPixels);
    PixelBuffer<Pixel16> deep(size.width, size.height, size.padPixels);
    SplatFlake16(kUnitScale, 3.0f, 0.0f, 0.0f, Pixel16{32768, 1, 2, 3}, deep.World(), RecordWeight<Pixel16>);
    EXPECT_TRUE(deep.PaddingUntouched());
    PixelBuffer<Pixel8> shallow(size.width, size.height, size.padPixels);
    SplatFlake8(kUnitScale, 3.0f, 0.0f, 0.0f, Pixel8{255, 1, 2, 3}, shallow.World(), RecordWeight<Pixel8>);
    EXPECT_TRUE(shallow.PaddingUntouched());
  }
}

// A zero in the host's rationals gives infinite factors; no pixel is drawn.
TEST(SplatFlake, InfiniteScaleDrawsNothing) {
  const HostRational zeroAcross[] = {{0, 1}, {1, 1}, {1, 1}};
  const HostRational zeroAspect[] = {{1, 1}, {1, 1}, {0, 1}};
  const HostRational zeroDown[] = {{1, 1}, {0, 1}, {1, 1}};
  for (const HostRational* f : {zeroAcross, zeroAspect, zeroDown}) {
    HostInput input{};
    input.downsampleX = f[0];
    input.downsampleY = f[1];
    input.pixelAspect = f[2];
    const RenderScale scale = MakeRenderScale(input);
    PixelBuffer<Pixel16> buffer(20, 20);
    SplatFlake16(scale, 3.0f, 0.0f, 5.0f, Pixel16{32768, 0, 0, 0}, buffer.World(), RecordWeight<Pixel16>);
    SplatFlake16(scale, 3.0f, 5.0f, 0.0f, Pixel16{32768, 0, 0, 0}, buffer.World(), RecordWeight<Pixel16>);
    EXPECT_EQ(CountTouched(buffer), 0);
  }
}

}  // namespace

}  // namespace brivane
