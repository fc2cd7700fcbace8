#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brivane_host/keyframes.h"

namespace brivane_host {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(RawFromValue, RoundsToNearestAndSaturates) {
  struct Case {
    double value;
    int32_t raw;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.0, 65536},
      {-30.0, static_cast<int32_t>(0xFFE20000u)},
      {0.2, 13107},               // 13107.2 rounds down
      {0.5 / 65536, 1},           // exactly half: away from zero
      {-0.5 / 65536, -1},
      {32767.99998, kMax},        // 2147483646.7 rounds to the top value
      {32768.0, kMax},            // 2^31 does not fit
      {-32768.0, kMin},           // exactly the bottom value
      {-32768.1, kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {inf, kMax},
      {-inf, kMin},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RawFromValue(c.value), c.raw);
  }
}

TEST(SliderTrack, KeyframedInterpolatesAndHoldsAtTheEnds) {
  // Keys at frames 2, 4 and 8 with values 1, 3, -1; 100 time units a frame.
  const SliderTrack track = SliderTrack::Keyframed({{2, 1.0}, {4, 3.0}, {8, -1.0}}, 100);
  struct Case {
    const char* name;
    int32_t time;
    int32_t raw;
  };
  const Case cases[] = {
      {"long before the first key", -100000, 65536},
      {"before the first key", 100, 65536},
      {"on the first key", 200, 65536},
      {"a quarter into the first span", 250, 65536 + 32768},
      {"between frames", 301, 131727},  // 2.01 x 65536 = 131727.36
      {"on a middle key", 400, 3 * 65536},
      {"in the second span", 600, 65536},
      {"on the last key", 800, -65536},
      {"after the last key", 900, -65536},
      {"long after the last key", kMax, -65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(track.RawAt(c.time), c.raw);
  }
}

TEST(SliderTrack, RepeatedFrameJumpsWithoutDividingByZero) {
  const SliderTrack track = SliderTrack::Keyframed({{0, 0.0}, {1, 1.0}, {1, 5.0}, {2, 5.0}}, 1);
  EXPECT_EQ(track.RawAt(1), 65536);  // the span that ends at the repeated frame
  EXPECT_EQ(track.RawAt(2), 5 * 65536);
  const SliderTrack single = SliderTrack::Keyframed({{3, 0.25}, {3, 0.75}}, 10);
  EXPECT_EQ(single.RawAt(30), 16384);
  EXPECT_EQ(single.RawAt(31), 49152);
}

TEST(SliderTrack, HugeValuesSaturateInsteadOfOverflowing) {
  const SliderTrack track = SliderTrack::Keyframed({{0, -1e12}, {10, 1e12}}, 1);
  EXPECT_EQ(track.RawAt(0), kMin);
  EXPECT_EQ(track.RawAt(5), 0);
  EXPECT_EQ(track.RawAt(6), kMax);
  EXPECT_EQ(track.RawAt(10), kMax);
}

TEST(SliderTrack, ConstantIgnoresTime) {
  const SliderTrack track = SliderTrack::Constant(0x3333);
  EXPECT_TRUE(track.isConstant());
  EXPECT_EQ(track.RawAt(kMin), 0x3333);
  EXPECT_EQ(track.RawAt(kMax), 0x3333);
}

TEST(SliderTrack, RejectsUnusableKeyframes) {
  const double nan = std::nan("");
  EXPECT_THROW(SliderTrack::Keyframed({}, 1), HostError);
  EXPECT_THROW(SliderTrack::Keyframed({{0, 1}}, 0), HostError);
  EXPECT_THROW(SliderTrack::Keyframed({{0, 1}}, -5), HostError);
  EXPECT_THROW(SliderTrack::Keyframed({{2, 1}, {1, 1}}, 1), HostError);
  EXPECT_THROW(SliderTrack::Keyframed({{nan, 1}}, 1), HostError);
  EXPECT_THROW(SliderTrack::Keyframed({{0, 1}, {std::numeric_limits<double>::infinity(), 2}}, 1),
               HostError);
}

}  // namespace
}  // namespace brivane_host
