// The still and the streak loop through the real render: the pixels of single
// flakes and streaks, the progress cadence and totals, and the stop after a
// refused progress report.
#include <gtest/gtest.h>

#include <vector>

#include "flake_oracle.h"
#include "raster/blend.h"
#include "raster/render_scale.h"
#include "raster/splat_flake.h"
#include "render/streak_discs.h"
#include "render_fixture.h"

namespace brivane {

namespace render_test {
namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

RenderScale UnitScale() { return RenderScale{1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f}; }

class FlakeLoopTest : public RenderFixture {
 protected:
  static FrameTiming Frame(int32_t shutterAngle, int32_t quality = 0) {
    FrameTiming timing = Timing(0, 100, 2400);
    timing.shutterAngle = shutterAngle;
    timing.quality = quality;
    return timing;
  }

  // The first flake that shows: the ones before it lie outside the frame, so
  // a render of exactly this many flakes draws it alone.
  static OracleFlake FirstVisible(const OracleScene& scene) {
    for (const OracleFlake& flake : OracleFlakes(scene, 200)) {
      if (flake.visible) return flake;
    }
    ADD_FAILURE() << "no visible flake";
    return OracleFlake{};
  }

  std::vector<std::pair<int32_t, int32_t>> ExpectedProgress(const OracleScene& scene, int32_t count,
                                                            int32_t interval) {
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (const OracleFlake& flake : OracleFlakes(scene, count)) {
      if (flake.visible && flake.index % interval == 1) expected.emplace_back(flake.index, count);
    }
    return expected;
  }
};

TEST_F(FlakeLoopTest, AStillFlakeIsOneSoftDiscInFrontOrBehind) {
  const OracleFlake flake = FirstVisible({kWidth, kHeight, 2.0, 2.0});
  SetRaw(kParamIndexAmount, AmountRawFor(flake.index));
  struct Case {
    double sourceDepth;
    bool inFront;
  };
  const Case cases[] = {{1.0, true}, {0.0, false}};
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 16000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceDepth);
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetValue(kParamIndexSourceDepth, c.sourceDepth);
    PixelBuffer out(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Frame(0), layer, out), 0);

    PixelBuffer expected = layer;
    SplatFlake16(UnitScale(), static_cast<float>(flake.r), static_cast<float>(flake.startX),
                 static_cast<float>(flake.startY), Pixel16{16384, 32768, 32768, 32768}, expected.world(),
                 c.inFront ? &BlendOver16 : &BlendBehind16);
    EXPECT_TRUE(out.SamePixels(expected));
    EXPECT_FALSE(out.SamePixels(layer));
  }
}

TEST_F(FlakeLoopTest, ALaterFrameShowsTheFlakeFallenAndSwayed) {
  struct Case {
    const char* name;
    int32_t time;  // frames of 100 units at 2400 units a second
    double speed;
  };
  const Case cases[] = {
      {"one frame on: 32 units down", 100, 3.0},
      {"ten frames on: past a whole wrap period", 1000, 3.0},
      {"rising snow", 300, -3.0},
  };
  SetValue(kParamIndexFrequency, 3.0);
  SetValue(kParamIndexSourceDepth, 1.0);
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 16000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetValue(kParamIndexSpeed, c.speed);
    // Constant sliders: the sums are the values times the frames, exactly.
    const double frames = c.time / 100;
    OracleScene scene{kWidth, kHeight, 2.0, 2.0};
    scene.fallOffset = (((c.speed * frames) * 256.0) * 100.0) / 2400.0;
    scene.swayPhase = (((3.0 * frames) * 6.283185307179586) * 100.0) / 2400.0;
    const OracleFlake flake = FirstVisible(scene);
    const OracleFlake atRest = OracleFlakes({kWidth, kHeight, 2.0, 2.0}, flake.index).back();
    ASSERT_NE(flake.startX, atRest.startX);
    ASSERT_NE(flake.startY, atRest.startY);
    ASSERT_LT(flake.z, kWidth);  // in front
    SetRaw(kParamIndexAmount, AmountRawFor(flake.index));

    PixelBuffer out(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Timing(c.time, 100, 2400), layer, out), 0);
    PixelBuffer expected = layer;
    SplatFlake16(UnitScale(), static_cast<float>(flake.r), static_cast<float>(flake.startX),
                 static_cast<float>(flake.startY), Pixel16{16384, 32768, 32768, 32768}, expected.world(),
                 &BlendOver16);
    EXPECT_TRUE(out.SamePixels(expected));
  }
}

TEST_F(FlakeLoopTest, AStreakIsDiscsFromTheStartTowardsTheEnd) {
  struct Case {
    const char* name;
    double speed;
    double amplitude;
    int32_t shutterAngle;
    int32_t quality;
  };
  const Case cases[] = {
      {"still flake under the shutter: three discs on one spot", 0.0, 0.0, 0x8000, 0},
      {"falling", 3.0, 0.0, 0x8000, 0},
      {"falling, high quality", 3.0, 0.0, 0x8000, 1},
      {"rising through a negative shutter", 3.0, 0.0, -0x10000, 0},
      {"swaying and falling", 1.0, 4.0, 0x18000, 0},
      // 160 units, most of the 240-unit wrap period: the ends are not wrapped
      // back, so a flake below the frame draws no streak across it.
      {"a long fall past the wrap edge", 10.0, 0.0, 0x18000, 0},
  };
  SetValue(kParamIndexFrequency, 3.0);
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k8, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetValue(kParamIndexSpeed, c.speed);
    SetValue(kParamIndexAmplitude, c.amplitude);
    const double shutterValue = c.shutterAngle / 65536.0;
    OracleScene scene{kWidth, kHeight, c.amplitude, 2.0};
    scene.shutterFall = (((shutterValue * 256.0) * 100.0) / 2400.0) * c.speed;
    scene.shutterPhase = (((shutterValue * 6.283185307179586) * 100.0) / 2400.0) * 3.0;
    const OracleFlake flake = FirstVisible(scene);
    SetRaw(kParamIndexAmount, AmountRawFor(flake.index));
    host.ClearCalls();
    PixelBuffer out(kWidth, kHeight, Depth::k8);
    ASSERT_EQ(RenderInto(Frame(c.shutterAngle, c.quality), layer, out), 0);

    const double dx = flake.endX - flake.startX, dy = flake.endY - flake.startY;
    const double steps = StreakSteps(std::sqrt(dy * dy + dx * dx), flake.r, c.quality == 1);
    const double fraction = 1.0 / (steps + 1.0);
    const int32_t stepAlpha = TruncateToInt32(127 * fraction);
    ASSERT_LT(flake.z, kWidth);  // Source Depth 1: in front
    PixelBuffer expected = layer;
    int discs = 0;
    for (int j = 0; j <= steps; ++j, ++discs) {
      const double t = j * fraction;
      const double x = dx * t + flake.startX, y = dy * t + flake.startY;
      if (!TouchesFrame(x, y, flake.r, OracleGeometry(scene))) continue;
      SplatFlake8(UnitScale(), static_cast<float>(flake.r), static_cast<float>(x), static_cast<float>(y),
                  Pixel8{static_cast<uint8_t>(stepAlpha), 255, 255, 255}, expected.world(), &BlendOver8);
    }
    EXPECT_TRUE(out.SamePixels(expected)) << discs << " discs";
    EXPECT_EQ(host.CountCalls(Callback::HostSqrt), 1u);
    // Two cosines for every flake walked, visible or not.
    EXPECT_EQ(host.CountCalls(Callback::HostCos), c.amplitude > 0.0 ? 2u * flake.index : 0u);
    if (c.speed == 0.0) {
      EXPECT_EQ(discs, 3);
      EXPECT_EQ(stepAlpha, 42);
    }
  }
}

TEST_F(FlakeLoopTest, NoShutterMeansTheStillLoop) {
  SetValue(kParamIndexSpeed, 2.0);
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 16000);
  struct Case {
    int32_t timeStep;
    int32_t shutterAngle;
    bool streaks;
  };
  const Case cases[] = {{100, 0, false}, {0, 0x8000, false}, {100, 0x8000, true}, {100, -0x8000, true}, {-100, 0x8000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeStep);
    ASSERT_EQ(host.SequenceResetup(), 0);
    host.ClearCalls();
    FrameTiming timing = Frame(c.shutterAngle);
    timing.timeStep = c.timeStep;
    PixelBuffer out(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(timing, layer, out), 0);
    EXPECT_EQ(host.CountCalls(Callback::HostSqrt) > 0, c.streaks);
    EXPECT_EQ(host.CountCalls(Callback::HostCos), c.streaks ? 5000u : 2500u);
  }
}

TEST_F(FlakeLoopTest, ProgressFollowsTheDrawnFlakesOnEachLoopsCadence) {
  SetValue(kParamIndexAmplitude, 0.0);
  SetValue(kParamIndexSpeed, 0.0);
  const OracleScene scene{kWidth, kHeight, 0.0, 2.0};
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 16000);
  struct Case {
    int32_t shutterAngle;
    int32_t interval;
  };
  // 2500.625 flakes: 2500 are walked, and that is the total reported.
  SetValue(kParamIndexAmount, 1000.25);
  for (const Case c : {Case{0, 128}, Case{0x8000, 32}}) {
    SCOPED_TRACE(c.interval);
    ASSERT_EQ(host.SequenceResetup(), 0);
    host.ClearCalls();
    PixelBuffer out(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Frame(c.shutterAngle), layer, out), 0);
    const auto expected = ExpectedProgress(scene, 2500, c.interval);
    EXPECT_EQ(ProgressCalls(), expected);
    // Some flakes on the cadence lie outside the frame and report nothing.
    EXPECT_LT(expected.size(), static_cast<size_t>((2500 + c.interval - 1) / c.interval));
    EXPECT_GE(expected.size(), 3u);
  }
}

TEST_F(FlakeLoopTest, RefusedProgressStopsAfterTheReportingFlake) {
  SetValue(kParamIndexAmplitude, 0.0);
  const OracleScene scene{kWidth, kHeight, 0.0, 2.0};
  PixelBuffer layer = PatternLayer(kWidth, kHeight, Depth::k16, 16000);
  for (const auto& [shutterAngle, interval] : {std::pair{0, 128}, std::pair{0x8000, 32}}) {
    SCOPED_TRACE(interval);
    const auto reports = ExpectedProgress(scene, 2500, interval);
    ASSERT_GE(reports.size(), 2u);
    const int32_t stopsAt = reports[1].first;

    ASSERT_EQ(host.SequenceResetup(), 0);
    host.ClearCalls();
    host.FailCall(Callback::ReportProgress, 2, 77);
    PixelBuffer stopped(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Frame(shutterAngle), layer, stopped), 77);
    EXPECT_EQ(host.CountCalls(Callback::ReportProgress), 2u);
    EXPECT_EQ(Cache().cachedTime, 0);

    // The same picture as a render that has exactly the flakes up to it.
    ASSERT_EQ(host.SequenceResetup(), 0);
    SetRaw(kParamIndexAmount, AmountRawFor(stopsAt));
    PixelBuffer upTo(kWidth, kHeight, Depth::k16);
    ASSERT_EQ(RenderInto(Frame(shutterAngle), layer, upTo), 0);
    EXPECT_TRUE(stopped.SamePixels(upTo));
    SetValue(kParamIndexAmount, 1000.0);
  }
}

}  // namespace
}  // namespace render_test

}  // namespace brivane
