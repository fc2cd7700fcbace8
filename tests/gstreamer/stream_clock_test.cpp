// The element's clock: rates from caps, the frame a stream time falls on, and
// the stream time the effect's earlier host times stand for, against the
// times GStreamer gives frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "stream_clock.h"

namespace brivane_gst {
namespace {

TEST(StreamClock, RateComesFromAPositiveFraction) {
  struct Case {
    int num, den;
    std::optional<FrameRate> rate;
  };
  const Case cases[] = {
      {25, 1, FrameRate{25, 1}},      {30000, 1001, FrameRate{30000, 1001}},
      {1, 5, FrameRate{1, 5}},        {std::numeric_limits<int>::max(), 1, FrameRate{2147483647u, 1}},
      {0, 1, std::nullopt},  // variable
      {-25, 1, std::nullopt},         {25, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RateFromCaps(c.num, c.den), c.rate) << c.num << "/" << c.den;
}

// GStreamer's time of frame k at N/M fps: k x M x 1e9 / N rounded down (the
// sources' rule), or frame durations so rounded summed up (rawvideoparse's,
// which falls behind by up to a nanosecond a frame: half a frame after some
// hours at the highest rates, so it is checked over the first 100000 frames).
uint64_t GstFrameTime(int64_t k, FrameRate rate) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * rate.frameDuration * kNanosecondsPerSecond /
                               rate.timeScale);
}
uint64_t SummedFrameTime(int64_t k, FrameRate rate) {
  return static_cast<uint64_t>(k) * (rate.frameDuration * kNanosecondsPerSecond / rate.timeScale);
}

const FrameRate kRates[] = {{25, 1}, {30000, 1001}, {24000, 1001}, {60000, 1001}, {50, 1}, {1, 1}, {1, 5}, {240, 1}};

TEST(StreamClock, EachFrameTimeGStreamerGivesIsThatFrame) {
  for (const FrameRate rate : kRates) {
    for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{1000}, int64_t{86399},
                            LastPlaceableFrame(rate) / 2, LastPlaceableFrame(rate)}) {
      const uint64_t summed = k <= 100000 ? SummedFrameTime(k, rate) : GstFrameTime(k, rate);
      for (const uint64_t time : {GstFrameTime(k, rate), summed}) {
        const std::optional<FramePlace> place = PlaceStreamTime(time, rate);
        ASSERT_TRUE(place) << k << " at " << rate.timeScale << "/" << rate.frameDuration;
        EXPECT_EQ(place->frame, k) << time << " at " << rate.timeScale << "/" << rate.frameDuration;
        EXPECT_EQ(place->hostTime, k * rate.frameDuration);
      }
    }
  }
}

TEST(StreamClock, ATimeBetweenFramesTakesTheNearestHalvesUp) {
  const FrameRate pal{25, 1};
  struct Case {
    uint64_t time;
    int64_t frame;
  };
  for (const Case c : {Case{19999999, 0}, Case{20000000, 1}, Case{59999999, 1}, Case{60000000, 2},
                       Case{2245686, 0} /* a live source's first buffer */}) {
    ASSERT_TRUE(PlaceStreamTime(c.time, pal));
    EXPECT_EQ(PlaceStreamTime(c.time, pal)->frame, c.frame) << c.time;
  }
}

TEST(StreamClock, FramesPastA32BitHostTimeAreNotPlaced) {
  const FrameRate ntsc{30000, 1001};
  const int64_t last = LastPlaceableFrame(ntsc);
  EXPECT_EQ(last, 2147483647 / 1001);
  EXPECT_TRUE(PlaceStreamTime(GstFrameTime(last, ntsc), ntsc));
  EXPECT_FALSE(PlaceStreamTime(GstFrameTime(last + 1, ntsc), ntsc));
  EXPECT_FALSE(PlaceStreamTime(std::numeric_limits<uint64_t>::max(), ntsc));  // no overflow on the way
  EXPECT_FALSE(PlaceStreamTime(0, FrameRate{0, 1}));
}

// At 25 fps the end of the 32-bit time is 2.7 years away; a frame may sum
// the snow's motion over 16777216 frames (7.8 days) at most, and one beyond
// is not placed either: it would take minutes to draw.
TEST(StreamClock, FramesFurtherThanAFrameMaySumAreNotPlaced) {
  const FrameRate pal{25, 1};
  EXPECT_EQ(LastPlaceableFrame(pal), 16777216);
  EXPECT_TRUE(PlaceStreamTime(GstFrameTime(16777216, pal), pal));
  EXPECT_FALSE(PlaceStreamTime(GstFrameTime(16777217, pal), pal));
}

TEST(StreamClock, AHostTimeIsTheStreamTimeOfItsFrame) {
  for (const FrameRate rate : kRates) {
    for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{12345}, LastPlaceableFrame(rate)}) {
      const auto hostTime = static_cast<int32_t>(k * rate.frameDuration);
      EXPECT_EQ(StreamTimeOfHostTime(hostTime, rate.timeScale), GstFrameTime(k, rate))
          << k << " at " << rate.timeScale << "/" << rate.frameDuration;
    }
  }
  EXPECT_EQ(StreamTimeOfHostTime(-1001, 30000), 0u);
  EXPECT_EQ(StreamTimeOfHostTime(std::numeric_limits<int32_t>::max(), 1), 2147483647ull * kNanosecondsPerSecond);
}

}  // namespace
}  // namespace brivane_gst
