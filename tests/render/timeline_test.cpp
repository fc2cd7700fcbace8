// Fall and sway integration over time: the cache test, the summation from
// time 0 with its sample order and weighted partial frame, the one abort
// check, and the frame-order independence of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "params/integrate_motion.h"
#include "params/slider_value.h"
#include "render_fixture.h"

namespace brivane {

namespace render_test {
namespace {

using SampleList = std::vector<std::pair<int32_t, int32_t>>;

class TimelineTest : public RenderFixture {
 protected:
  // Speed = t / 100 and Frequency = 2 + t / 100 at host time t (t <= 100000),
  // both exact in 16.16 at every multiple of 50.
  void SetUp() override {
    RenderFixture::SetUp();
    host.SetSlider(kParamIndexSpeed, SliderTrack::Keyframed({{0.0, 0.0}, {100000.0, 1000.0}}, 1));
    host.SetSlider(kParamIndexFrequency, SliderTrack::Keyframed({{0.0, 2.0}, {100000.0, 1002.0}}, 1));
  }

  static double Speed(int32_t t) { return t / 100.0; }
  static double Frequency(int32_t t) { return 2.0 + t / 100.0; }

  // One integration at T, with the current values a render would pass.
  int32_t Integrate(int32_t currentTime, int32_t step, uint32_t scale, MotionValues& motion) {
    const FrameTime time{currentTime, scale, step, step, 0.0};
    const double speed = FixedToDouble(host.SliderRawAt(kParamIndexSpeed, currentTime));
    const double frequency = FixedToDouble(host.SliderRawAt(kParamIndexFrequency, currentTime));
    return IntegrateMotion(time, speed, frequency, host.input(), host.output(), motion);
  }
};

TEST_F(TimelineTest, CacheTestAndSummationFromTimeZero) {
  struct Case {
    const char* name;
    int32_t step;
    std::vector<int32_t> earlierRenders;
    int32_t currentTime;
    SampleList samples;  // (index, time) in order
    double speedSum;
    double frequencySum;
  };
  const Case cases[] = {
      {"fresh cache at 0", 100, {}, 0, {}, 0.0, 0.0},
      // An empty cache never continues, even where T - L is its empty time.
      {"fresh cache at 0 with step 1", 1, {}, 0, {}, 0.0, 0.0},
      {"in order from 0", 100, {0, 100, 200}, 300, {}, 1.0 + 2.0 + 3.0, 3.0 + 4.0 + 5.0},
      {"jump from 200 to 500",
       100,
       {0, 100, 200},
       500,
       {{2, 100}, {4, 100}, {2, 200}, {4, 200}, {2, 300}, {4, 300}, {2, 400}, {4, 400}, {2, 500}, {4, 500}},
       1.0 + 2.0 + 3.0 + 4.0 + 5.0,
       3.0 + 4.0 + 5.0 + 6.0 + 7.0},
      {"half frame at 250",
       100,
       {},
       250,
       {{2, 100}, {4, 100}, {2, 200}, {4, 200}, {2, 300}, {4, 300}},
       1.0 + 2.0 + 3.0 * 0.5,
       3.0 + 4.0 + 5.0 * 0.5},
      {"repeat of the same frame", 100, {200}, 200, {{2, 100}, {4, 100}, {2, 200}, {4, 200}}, 3.0, 7.0},
      {"step backwards", 100, {300}, 200, {{2, 100}, {4, 100}, {2, 200}, {4, 200}}, 3.0, 7.0},
      // q = -2.5: no whole frame, one half-weighted sample at L itself.
      {"negative step", -100, {}, 250, {{2, -100}, {4, -100}}, 0.0 * 0.5, 2.0 * 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.SequenceResetup(), 0);
    MotionValues motion{};
    for (int32_t earlier : c.earlierRenders) ASSERT_EQ(Integrate(earlier, c.step, 2400, motion), 0);
    host.ClearCalls();

    ASSERT_EQ(Integrate(c.currentTime, c.step, 2400, motion), 0);
    EXPECT_EQ(Samples(), c.samples);
    EXPECT_EQ(host.CountCalls(Callback::CheckinParam), c.samples.size());
    EXPECT_EQ(host.CountCalls(Callback::CheckAbort), 1u);
    const MotionCache cache = Cache();
    EXPECT_EQ(cache.cachedTime, c.currentTime);
    EXPECT_EQ(cache.speedSum, c.speedSum);
    EXPECT_EQ(cache.frequencySum, c.frequencySum);
    EXPECT_EQ(motion.fallOffset, ((c.speedSum * 256.0) * c.step) / 2400.0);
    EXPECT_EQ(motion.swayPhase, ((c.frequencySum * 6.283185307179586) * c.step) / 2400.0);
  }
}

// A layer whose own time runs at half the composition's: its frames of 50
// units, not the composition's 100, are the ones summed and continued.
TEST_F(TimelineTest, TheLayersOwnStepDrivesTheSummationAndTheCache) {
  MotionValues motion{};
  const FrameTime at200{200, 2400, 100, 50, 0.0};
  ASSERT_EQ(IntegrateMotion(at200, Speed(200), Frequency(200), host.input(), host.output(), motion), 0);
  EXPECT_EQ(Samples(), (SampleList{{2, 50}, {4, 50}, {2, 100}, {4, 100}, {2, 150}, {4, 150}, {2, 200}, {4, 200}}));
  EXPECT_EQ(Cache().speedSum, 0.5 + 1.0 + 1.5 + 2.0);
  EXPECT_EQ(motion.fallOffset, ((5.0 * 256.0) * 50.0) / 2400.0);
  EXPECT_EQ(motion.swayPhase, ((13.0 * 6.283185307179586) * 50.0) / 2400.0);

  host.ClearCalls();
  const FrameTime at250{250, 2400, 100, 50, 0.0};
  ASSERT_EQ(IntegrateMotion(at250, Speed(250), Frequency(250), host.input(), host.output(), motion), 0);
  EXPECT_TRUE(Samples().empty());
  EXPECT_EQ(Cache().speedSum, 5.0 + 2.5);
}

TEST_F(TimelineTest, EverySampleChecksItsRecordOutThenBackInWithTheStepAndScale) {
  MotionValues motion{};
  ASSERT_EQ(Integrate(300, 100, 2400, motion), 0);
  const auto& calls = host.calls();
  std::vector<std::string> lines;
  for (const auto& call : calls) lines.push_back(call.ToString());
  ASSERT_EQ(calls.size(), 13u) << ::testing::PrintToString(lines);
  for (size_t i = 0; i + 1 < calls.size(); i += 2) {
    EXPECT_EQ(calls[i].callback, Callback::CheckoutParam);
    EXPECT_EQ(calls[i].args[2], 100);   // the time step
    EXPECT_EQ(calls[i].args[3], 2400);  // the time scale
    EXPECT_EQ(calls[i + 1].callback, Callback::CheckinParam);
    EXPECT_EQ(calls[i + 1].args[0], calls[i].args[0]);
  }
  EXPECT_EQ(calls.back().callback, Callback::CheckAbort);
}

TEST_F(TimelineTest, SamplesReadSixteenSixteenValuesAndARefusedCheckoutAsZero) {
  SetRaw(kParamIndexSpeed, static_cast<int32_t>(0xFFE20000u));
  SetRaw(kParamIndexFrequency, 0x00003333);
  MotionValues motion{};
  ASSERT_EQ(Integrate(100, 100, 2400, motion), 0);
  EXPECT_EQ(Cache().speedSum, -30.0);
  EXPECT_EQ(Cache().frequencySum, 0.1999969482421875);
  EXPECT_LT(motion.fallOffset, 0.0);  // the snow rises

  host.FailCall(Callback::CheckoutParam, 1, 3);
  ASSERT_EQ(Integrate(100, 100, 2400, motion), 0);
  EXPECT_EQ(Cache().speedSum, 0.0);
  EXPECT_EQ(Cache().frequencySum, 0.1999969482421875);
  EXPECT_TRUE(host.Problems().empty()) << ::testing::PrintToString(host.Problems());
}

TEST_F(TimelineTest, ConstantRatesGiveTheirDistanceAndAngle) {
  SetValue(kParamIndexSpeed, 1.0);
  SetValue(kParamIndexFrequency, 1.0);
  MotionValues motion{};
  ASSERT_EQ(Integrate(60, 1, 30, motion), 0);
  EXPECT_EQ(motion.fallOffset, 512.0);
  ASSERT_EQ(Integrate(24, 1, 24, motion), 0);
  EXPECT_EQ(motion.swayPhase, 6.283185307179586);
}

TEST_F(TimelineTest, RefusedAbortCheckLeavesTheCacheAndTheNextRenderTakesTheSamePath) {
  MotionValues motion{};
  ASSERT_EQ(Integrate(0, 100, 2400, motion), 0);
  ASSERT_EQ(Integrate(100, 100, 2400, motion), 0);
  const MotionCache before = Cache();
  host.ClearCalls();

  host.FailCall(Callback::CheckAbort, 1, 42);
  EXPECT_EQ(Integrate(300, 100, 2400, motion), 42);
  const SampleList refused = Samples();
  EXPECT_EQ(Cache().cachedTime, before.cachedTime);
  EXPECT_EQ(Cache().speedSum, before.speedSum);
  EXPECT_EQ(Cache().frequencySum, before.frequencySum);

  host.ClearCalls();
  ASSERT_EQ(Integrate(300, 100, 2400, motion), 0);
  EXPECT_EQ(Samples(), refused);
  EXPECT_EQ(Cache().cachedTime, 300);
}

TEST_F(TimelineTest, TimesAtTheInt32LimitsSampleWithoutOverflow) {
  struct Case {
    int32_t currentTime;
    int32_t step;
    SampleList samples;
  };
  const Case cases[] = {
      // q just under 2: one whole frame at 2^30, the partial one at 2^31,
      // which wraps to the lowest time.
      {INT32_MAX, 1 << 30, {{2, 1 << 30}, {4, 1 << 30}, {2, INT32_MIN}, {4, INT32_MIN}}},
      // T - L wraps to -1, the empty time; q just above -1.
      {INT32_MAX, INT32_MIN, {{2, INT32_MIN}, {4, INT32_MIN}}},
      {INT32_MAX, INT32_MAX, {{2, INT32_MAX}, {4, INT32_MAX}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ASSERT_EQ(host.SequenceResetup(), 0);
    host.ClearCalls();
    MotionValues motion{};
    ASSERT_EQ(Integrate(c.currentTime, c.step, 0xFFFFFFFFu, motion), 0);
    EXPECT_EQ(Samples(), c.samples);
    EXPECT_EQ(Cache().cachedTime, c.currentTime);
  }
  // After the render at INT32_MAX: T - L is INT32_MAX, so the cache continues.
  MotionValues motion{};
  host.ClearCalls();
  ASSERT_EQ(Integrate(0, INT32_MIN + 1, 24, motion), 0);
  EXPECT_TRUE(Samples().empty());
  // 5 - INT32_MIN passes the int32 range and wraps: no match, one sample.
  host.ClearCalls();
  ASSERT_EQ(Integrate(5, INT32_MIN, 24, motion), 0);
  EXPECT_EQ(Samples(), (SampleList{{2, INT32_MIN}, {4, INT32_MIN}}));
}

// Frames rendered alone, in order, or shuffled show the snow in one place.
class FrameOrderTest : public RenderFixture, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FrameOrderTest, AFrameLooksTheSameAloneInOrderAndShuffled) {
  const int32_t step = GetParam();
  host.SetSlider(kParamIndexSpeed, SliderTrack::Keyframed({{0.0, 0.5}, {3.0, 6.0}, {6.0, 2.0}}, step));
  host.SetSlider(kParamIndexFrequency, SliderTrack::Keyframed({{0.0, 1.0}, {6.0, 3.0}}, step));
  SetValue(kParamIndexAmount, 40.0);
  PixelBuffer layer = PatternLayer(96, 64, Depth::k16, 20000);
  constexpr int32_t kFrames = 6;

  std::vector<PixelBuffer> inOrder;
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    PixelBuffer out(96, 64, Depth::k16);
    ASSERT_EQ(RenderInto(Timing(frame * step, step), layer, out), 0);
    inOrder.push_back(out);
  }
  EXPECT_FALSE(inOrder[1].SamePixels(inOrder[kFrames - 1])) << "the snow should move";

  for (int32_t frame = 0; frame < kFrames; ++frame) {
    ASSERT_EQ(host.SequenceResetup(), 0);
    PixelBuffer alone(96, 64, Depth::k16);
    ASSERT_EQ(RenderInto(Timing(frame * step, step), layer, alone), 0);
    EXPECT_TRUE(alone.SamePixels(inOrder[frame])) << "frame " << frame << " rendered alone";
  }

  ASSERT_EQ(host.SequenceResetup(), 0);
  for (int32_t frame : {3, 4, 0, 1, 5, 2, 3}) {
    PixelBuffer shuffled(96, 64, Depth::k16);
    ASSERT_EQ(RenderInto(Timing(frame * step, step), layer, shuffled), 0);
    EXPECT_TRUE(shuffled.SamePixels(inOrder[frame])) << "frame " << frame << " out of order";
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameOrderTest, ::testing::Values(1, 100));

}  // namespace
}  // namespace render_test

}  // namespace brivane
