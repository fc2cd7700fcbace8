// Values a host can send that lie far outside the sliders' ranges or the
// usual sizes: the render must end with a code and leave sound pixels, and the
// sanitizer build must find nothing.
#include <gtest/gtest.h>

#include <functional>

#include "render_fixture.h"

namespace brivane {

namespace render_test {
namespace {

class ExtremeValuesTest : public RenderFixture {};

TEST_F(ExtremeValuesTest, SlidersAtTheEndsOfTheInt32Range) {
  struct Case {
    const char* name;
    int index;
    int32_t raw;
  };
  const Case cases[] = {
      {"Amount huge", kParamIndexAmount, INT32_MAX},
      {"Speed huge", kParamIndexSpeed, INT32_MAX},
      {"Speed lowest", kParamIndexSpeed, INT32_MIN},
      {"Amplitude huge", kParamIndexAmplitude, INT32_MAX},
      {"Amplitude negative", kParamIndexAmplitude, INT32_MIN},
      {"Frequency huge", kParamIndexFrequency, INT32_MAX},
      {"Frequency negative", kParamIndexFrequency, INT32_MIN},
      {"Flake Size huge", kParamIndexFlakeSize, INT32_MAX},  // every disc covers the layer
      {"Flake Size negative", kParamIndexFlakeSize, INT32_MIN},
      {"Source Depth huge", kParamIndexSourceDepth, INT32_MAX},
      {"Source Depth negative", kParamIndexSourceDepth, INT32_MIN},
      {"Opacity huge", kParamIndexOpacity, INT32_MAX},
      {"Opacity negative", kParamIndexOpacity, INT32_MIN},
  };
  PixelBuffer layer8 = PatternLayer(64, 48, Depth::k8, 128);
  PixelBuffer layer16 = PatternLayer(64, 48, Depth::k16, 16384);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.ParamSetup(), 0);  // back to the defaults
    SetRaw(c.index, c.raw);
    // Discs at the 320 cap cover the whole layer: fewer of them keep it quick.
    if (c.index == kParamIndexFlakeSize && c.raw > 0) SetValue(kParamIndexAmount, 20.0);
    for (int32_t shutter : {0, 0x10000}) {
      FrameTiming timing = Timing(7, 1, 24);
      timing.shutterAngle = shutter;
      PixelBuffer out8(64, 48, Depth::k8);
      PixelBuffer out16(64, 48, Depth::k16);
      EXPECT_EQ(RenderInto(timing, layer8, out8), 0);
      EXPECT_EQ(RenderInto(timing, layer16, out16), 0);
      for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
          for (uint16_t channel : out16.Get(x, y)) ASSERT_LE(channel, 32768) << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(ExtremeValuesTest, OpacityOutsideItsRangeIsHeldToTheAlphaChannel) {
  // A transparent layer: every covered pixel becomes the flake's own pixel,
  // so the flake's alpha shows directly.
  PixelBuffer layer(64, 48, Depth::k16);
  PixelBuffer atOne(64, 48, Depth::k16), above(64, 48, Depth::k16), below(64, 48, Depth::k16);
  SetValue(kParamIndexOpacity, 1.0);
  ASSERT_EQ(RenderInto(Timing(0), layer, atOne), 0);
  ASSERT_EQ(host.SequenceResetup(), 0);
  SetValue(kParamIndexOpacity, 3.0);
  ASSERT_EQ(RenderInto(Timing(0), layer, above), 0);
  EXPECT_TRUE(above.SamePixels(atOne));
  ASSERT_EQ(host.SequenceResetup(), 0);
  SetValue(kParamIndexOpacity, -2.0);
  ASSERT_EQ(RenderInto(Timing(0), layer, below), 0);
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(below.Get(x, y)[0], 0);
  }
}

TEST_F(ExtremeValuesTest, TimesNearTheInt32Limits) {
  struct Case {
    int32_t currentTime, timeStep, localTimeStep;
    uint32_t timeScale;
    int32_t shutterAngle;
  };
  const Case cases[] = {
      {INT32_MAX, INT32_MAX, INT32_MAX, 1, 0x10000},
      {INT32_MAX, 1, 1 << 30, 0xFFFFFFFFu, 0x10000},
      {INT32_MAX, INT32_MIN, INT32_MIN, 1, INT32_MAX},
      {INT32_MAX, INT32_MAX, -1 << 30, 1, INT32_MIN},
      {0, INT32_MIN, 1, 1, INT32_MAX},
      {1 << 30, 1, INT32_MAX, 1, 0},
  };
  PixelBuffer layer = PatternLayer(64, 48, Depth::k16, 30000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localTimeStep);
    FrameTiming timing = Timing(c.currentTime, c.localTimeStep, c.timeScale);
    timing.timeStep = c.timeStep;
    timing.shutterAngle = c.shutterAngle;
    PixelBuffer out(64, 48, Depth::k16);
    EXPECT_EQ(RenderInto(timing, layer, out), 0);
    EXPECT_EQ(Cache().cachedTime, c.currentTime);
    // Rendered again right after: the cache continues or sums afresh, alike.
    timing.currentTime = static_cast<int32_t>(static_cast<uint32_t>(c.currentTime) + static_cast<uint32_t>(c.localTimeStep));
    if (timing.currentTime >= 0) {
      EXPECT_EQ(RenderInto(timing, layer, out), 0);
    }
  }
}

TEST_F(ExtremeValuesTest, SnowThatHasFallenForAVeryLongTimeStillShows) {
  // One frame of 2^31 - 1 units at one unit a second and the top Speed: the
  // fall is about 2^54 scene units, 2^47 wrap periods of this layer.
  SetRaw(kParamIndexSpeed, INT32_MAX);
  SetValue(kParamIndexAmplitude, 0.0);
  PixelBuffer layer(64, 48, Depth::k16);
  PixelBuffer out(64, 48, Depth::k16);
  ASSERT_EQ(RenderInto(Timing(INT32_MAX, INT32_MAX, 1), layer, out), 0);
  int covered = 0;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) covered += out.Get(x, y)[0] != 0;
  }
  // The flakes spread over the frame as at any other time.
  EXPECT_GT(covered, 64 * 48 / 10);
}

TEST_F(ExtremeValuesTest, TinyLayersPaddedOrBottomUp) {
  struct Case {
    int32_t width, height, padding;
    bool bottomUp;
  };
  const Case cases[] = {{0, 0, 0, false}, {1, 1, 0, false}, {0, 50, 0, false}, {50, 0, 0, false},
                        {1, 300, 12, true}, {300, 1, 4, false}, {37, 23, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    for (Depth depth : {Depth::k8, Depth::k16}) {
      PixelBuffer layer(c.width, c.height, depth, c.padding, c.bottomUp);
      PixelBuffer out(c.width, c.height, depth, c.padding, c.bottomUp);
      for (int32_t shutter : {0, 0x8000}) {
        FrameTiming timing = Timing(3);
        timing.shutterAngle = shutter;
        EXPECT_EQ(RenderInto(timing, layer, out), 0);
        EXPECT_TRUE(out.PaddingIntact());
      }
    }
  }
}

TEST_F(ExtremeValuesTest, OddDownsampleAndPixelAspectRationals) {
  struct Case {
    HostRational downsampleX, downsampleY, pixelAspect;
  };
  const Case cases[] = {
      {{1, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {1, 1}},          // enormous scene
      {{INT32_MAX, 1}, {INT32_MAX, 1}, {1, 1}},              // microscopic scene
      {{1, 1}, {1, 1}, {1, 0xFFFFFFFFu}},                    // extreme aspect
      {{1, 1}, {1, 1}, {INT32_MIN, 1}},                      // negative aspect
      {{-1, 2}, {-3, 4}, {10, 11}},                          // negative factors
      {{0, 1}, {0, 1}, {1, 1}},                              // zero factors
      {{1, 0}, {1, 0}, {0, 0}},                              // zero denominators
      {{1, 0x80000000u}, {1, 0x80000001u}, {1, 0x80000000u}},
  };
  PixelBuffer layer = PatternLayer(48, 32, Depth::k16, 20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.downsampleX.num << "/" << c.downsampleX.den << " aspect "
                                      << c.pixelAspect.num << "/" << c.pixelAspect.den);
    for (int32_t shutter : {0, 0x8000}) {
      FrameTiming timing = Timing(11);
      timing.shutterAngle = shutter;
      timing.downsampleX = c.downsampleX;
      timing.downsampleY = c.downsampleY;
      timing.pixelAspect = c.pixelAspect;
      PixelBuffer out(48, 32, Depth::k16);
      EXPECT_EQ(RenderInto(timing, layer, out), 0);
    }
  }
}

}  // namespace
}  // namespace render_test

}  // namespace brivane
