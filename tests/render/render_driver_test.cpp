// The render command end to end: each way it can end, how many flakes it
// draws, the progress it reports, the front-or-behind choice and the scene's
// independence from the output resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "render_fixture.h"

namespace brivane {

namespace render_test {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 90;
constexpr std::array<uint16_t, 4> kMarker = {123, 45, 67, 89};

class RenderDriverTest : public RenderFixture {
 protected:
  static FrameTiming Frame(int32_t time) { return Timing(time, 100, 2400); }
};

TEST_F(RenderDriverTest, EachFailureLeavesItsCodeMessageOutputAndCache) {
  enum class Output { kUntouched, kSource, kDrawn };
  enum class CacheState { kNone, kUntouched, kWritten };
  struct Case {
    const char* name;
    std::function<void(RenderDriverTest&, FrameTiming&)> arrange;
    int32_t code;
    const char* message;
    Output output;
    CacheState cache;
    bool abortChecked;
  };
  const Case cases[] = {
      {"no motion cache", [](RenderDriverTest& t, FrameTiming&) { ASSERT_EQ(t.host.SequenceSetdown(), 0); },
       512, "Brivane cache allocation damaged.", Output::kUntouched, CacheState::kNone, false},
      {"copy refused", [](RenderDriverTest& t, FrameTiming&) { t.host.FailCall(Callback::CopyPixels, 1, 9); },
       9, "", Output::kUntouched, CacheState::kUntouched, false},
      {"no flakes", [](RenderDriverTest& t, FrameTiming&) { t.SetValue(kParamIndexAmount, 0.0); },
       0, "", Output::kSource, CacheState::kUntouched, false},
      {"negative Amount", [](RenderDriverTest& t, FrameTiming&) { t.SetValue(kParamIndexAmount, -5.0); },
       0, "", Output::kSource, CacheState::kUntouched, false},
      {"no time scale", [](RenderDriverTest&, FrameTiming& f) { f.timeScale = 0; },
       0, "", Output::kSource, CacheState::kUntouched, false},
      {"no layer step", [](RenderDriverTest&, FrameTiming& f) { f.localTimeStep = 0; },
       0, "", Output::kSource, CacheState::kUntouched, false},
      {"time before the start", [](RenderDriverTest&, FrameTiming& f) { f.currentTime = -1; },
       0, "", Output::kSource, CacheState::kUntouched, false},
      {"cancelled at the abort check", [](RenderDriverTest& t, FrameTiming&) { t.host.FailCall(Callback::CheckAbort, 1, 5); },
       5, "", Output::kSource, CacheState::kUntouched, true},
      {"cancelled by progress", [](RenderDriverTest& t, FrameTiming&) { t.host.FailCall(Callback::ReportProgress, 1, 6); },
       6, "", Output::kDrawn, CacheState::kWritten, true},
      {"success", [](RenderDriverTest&, FrameTiming&) {}, 0, "", Output::kDrawn, CacheState::kWritten, true},
  };
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetValue(kParamIndexAmount, 1000.0);
    PixelBuffer warmUp(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Frame(0), layer, warmUp), 0);  // the cache now holds time 0
    host.ClearCalls();

    FrameTiming frame = Frame(100);
    c.arrange(*this, frame);
    PixelBuffer out(kWidth, kHeight, Depth::k16);
    out.Fill(kMarker);
    PixelBuffer untouched = out;
    EXPECT_EQ(RenderInto(frame, layer, out), c.code);
    EXPECT_STREQ(host.output().message, c.message);
    EXPECT_EQ((host.output().outFlags & kOutFlagShowMessage) != 0, std::strlen(c.message) > 0);
    EXPECT_EQ(host.CountCalls(Callback::CheckAbort), c.abortChecked ? 1u : 0u);
    switch (c.output) {
      case Output::kUntouched: EXPECT_TRUE(out.SamePixels(untouched)); break;
      case Output::kSource: EXPECT_TRUE(out.SamePixels(layer)); break;
      case Output::kDrawn: EXPECT_FALSE(out.SamePixels(layer)); break;
    }
    switch (c.cache) {
      case CacheState::kNone: EXPECT_EQ(host.output().sequenceData, nullptr); break;
      case CacheState::kUntouched: EXPECT_EQ(Cache().cachedTime, 0); break;
      case CacheState::kWritten: EXPECT_EQ(Cache().cachedTime, 100); break;
    }
    host.ClearFailures();
  }
}

TEST_F(RenderDriverTest, AmountGivesTwoAndAHalfFlakesEach) {
  struct Case {
    double amount;
    size_t flakes;  // with sway, one cosine per flake walked
  };
  // 0.4 is not exact in 16.16: its raw value gives just under one flake.
  const Case cases[] = {{1.0, 2}, {0.25, 0}, {0.4, 0}, {1000.0, 2500}};
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k8, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetValue(kParamIndexAmount, c.amount);
    host.ClearCalls();
    PixelBuffer out(kWidth, kHeight, Depth::k8);
    ASSERT_EQ(RenderInto(Frame(300), layer, out), 0);
    EXPECT_EQ(host.CountCalls(Callback::HostCos), c.flakes);
    // Even a count under one flake brings the motion up to this frame.
    EXPECT_EQ(host.CountCalls(Callback::CheckAbort), 1u);
    EXPECT_EQ(Cache().cachedTime, 300);
    if (c.flakes == 0) {
      EXPECT_TRUE(out.SamePixels(layer));
    }
    if (c.flakes > 100) {
      EXPECT_FALSE(out.SamePixels(layer));
    }
  }
}

TEST_F(RenderDriverTest, NoSwayMeansNoCosine) {
  SetValue(kParamIndexAmplitude, 0.0);
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 32768);
  PixelBuffer out(kWidth, kHeight, Depth::k16);
  ASSERT_EQ(RenderInto(Frame(0), layer, out), 0);
  EXPECT_EQ(host.CountCalls(Callback::HostCos), 0u);
  EXPECT_FALSE(out.SamePixels(layer));
}

TEST_F(RenderDriverTest, SourceDepthPutsFlakesBehindOrInFrontOfAnOpaqueSource) {
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 32768);
  struct Case {
    double sourceDepth;
    bool showsSnow;
  };
  // Behind an opaque picture a flake leaves no trace.
  const Case cases[] = {{0.0, false}, {1.0, true}, {0.5, true}};
  // The still loop and the streak loop each make the choice.
  for (int32_t shutter : {0, 0x8000}) {
    PixelBuffer inFront(kWidth, kHeight, Depth::k16);
    FrameTiming timing = Frame(0);
    timing.shutterAngle = shutter;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "Source Depth " << c.sourceDepth << " shutter " << shutter);
      ASSERT_EQ(host.SequenceResetup(), 0);
      SetValue(kParamIndexSourceDepth, c.sourceDepth);
      PixelBuffer out(kWidth, kHeight, Depth::k16);
      ASSERT_EQ(RenderInto(timing, layer, out), 0);
      EXPECT_EQ(!out.SamePixels(layer), c.showsSnow);
      if (c.sourceDepth == 1.0) inFront = out;
      if (c.sourceDepth == 0.5) {
        // Half of the depth range in front: fewer flakes show than at depth 1.
        EXPECT_FALSE(out.SamePixels(inFront));
        int changedHalf = 0, changedFull = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
          for (int32_t x = 0; x < kWidth; ++x) {
            changedHalf += out.Get(x, y) != layer.Get(x, y);
            changedFull += inFront.Get(x, y) != layer.Get(x, y);
          }
        }
        EXPECT_LT(changedHalf, changedFull);
      }
    }
  }
}

TEST_F(RenderDriverTest, BothDepthsDrawTheSameFlakes) {
  // An 8-bit and a 16-bit transparent layer: the covered pixels are the same.
  PixelBuffer layer8(kWidth, kHeight, Depth::k8);
  PixelBuffer layer16(kWidth, kHeight, Depth::k16);
  PixelBuffer out8(kWidth, kHeight, Depth::k8);
  PixelBuffer out16(kWidth, kHeight, Depth::k16);
  SetValue(kParamIndexOpacity, 1.0);
  ASSERT_EQ(RenderInto(Frame(0), layer8, out8), 0);
  ASSERT_EQ(host.SequenceResetup(), 0);
  ASSERT_EQ(RenderInto(Frame(0), layer16, out16), 0);
  int covered = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const auto a8 = out8.Get(x, y)[0];
      const auto a16 = out16.Get(x, y)[0];
      // The 8-bit weights are coarser: a faint rim may truncate to 0 there.
      if (a16 == 0) {
        EXPECT_EQ(a8, 0) << x << ", " << y;
      }
      if (a16 > 2 * 129) {
        EXPECT_GT(a8, 0) << x << ", " << y;
      }
      covered += a16 != 0;
      if (a16 != 0) {
        EXPECT_EQ(out16.Get(x, y)[1], 32768);
      }
      if (a8 != 0) {
        EXPECT_EQ(out8.Get(x, y)[1], 255);
      }
    }
  }
  EXPECT_GT(covered, 100);
}

TEST_F(RenderDriverTest, HalfResolutionIsTheSameSceneSampledMoreCoarsely) {
  constexpr int32_t kFullWidth = 320, kFullHeight = 180;
  PixelBuffer full = PatternLayer(kFullWidth, kFullHeight, Depth::k16, 12000);
  PixelBuffer half(kFullWidth / 2, kFullHeight / 2, Depth::k16);
  for (int32_t y = 0; y < half.height(); ++y) {
    for (int32_t x = 0; x < half.width(); ++x) half.Set(x, y, full.Get(2 * x, 2 * y));
  }
  for (int32_t shutter : {0, 0x8000}) {
    SCOPED_TRACE(shutter);
    FrameTiming timing = Frame(700);
    timing.shutterAngle = shutter;
    ASSERT_EQ(host.SequenceResetup(), 0);
    PixelBuffer fullOut(kFullWidth, kFullHeight, Depth::k16);
    ASSERT_EQ(RenderInto(timing, full, fullOut), 0);

    timing.downsampleX = {1, 2};
    timing.downsampleY = {1, 2};
    ASSERT_EQ(host.SequenceResetup(), 0);
    PixelBuffer halfOut(kFullWidth / 2, kFullHeight / 2, Depth::k16);
    ASSERT_EQ(RenderInto(timing, half, halfOut), 0);

    int differing = 0;
    for (int32_t y = 0; y < halfOut.height(); ++y) {
      for (int32_t x = 0; x < halfOut.width(); ++x) differing += halfOut.Get(x, y) != fullOut.Get(2 * x, 2 * y);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(halfOut.SamePixels(half));
  }
}

}  // namespace
}  // namespace render_test

}  // namespace brivane
