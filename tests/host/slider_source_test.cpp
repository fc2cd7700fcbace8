#include <gtest/gtest.h>

#include <vector>

#include "brivane_host/slider_source.h"

namespace brivane_host {
namespace {

TEST(SliderSource, EachKindAnswersAtAnyTime) {
  const SliderTrack track = SliderTrack::Keyframed({{0, 1.0}, {4, 3.0}}, 10);
  std::vector<std::pair<int32_t, uint32_t>> asked;
  const SliderSource sampled = SliderSource::Sampled([&](int32_t time, uint32_t timeScale) {
    asked.emplace_back(time, timeScale);
    return -time;
  });
  for (const int32_t time : {-5, 0, 20, 40, 1000}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(SliderSource::Constant(77).RawAt(time, 24), 77);
    EXPECT_EQ(SliderSource(track).RawAt(time, 24), track.RawAt(time));
    EXPECT_EQ(SliderSource(SliderTrack::Constant(-3)).RawAt(time, 24), -3);
    EXPECT_EQ(sampled.RawAt(time, 600), -time);
  }
  EXPECT_EQ(asked.front(), (std::pair<int32_t, uint32_t>{-5, 600}));
  EXPECT_EQ(asked.size(), 5u);
}

TEST(SliderSource, EmptyUntilGivenAValue) {
  SliderSource source;
  EXPECT_TRUE(source.empty());
  source = SliderSource::Sampled([](int32_t, uint32_t) { return 5; });
  EXPECT_FALSE(source.empty());
  source.SetConstant(9);
  EXPECT_EQ(source.RawAt(123, 24), 9);
  EXPECT_THROW(SliderSource::Sampled(nullptr), HostError);
}

}  // namespace
}  // namespace brivane_host
