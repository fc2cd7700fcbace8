// How a streak is cut into discs and how faint each disc is, and the flake
// alpha taken from Opacity.
#include "render/streak_discs.h"

#include <gtest/gtest.h>

#include "raster/pixel.h"
#include "render/snow_scene.h"

namespace brivane {

namespace {

int DiscCount(double steps) {
  int discs = 0;
  for (int j = 0; static_cast<double>(j) <= steps; ++j) ++discs;
  return discs;
}

TEST(StreakDiscs, StepsFollowTheLengthInRadiiWithinTwoAndThirtyTwo) {
  struct Case {
    double length, radius;
    bool highQuality;
    double steps;
    int discs;
  };
  const Case cases[] = {
      {0.0, 4.0, false, 2.0, 3},     // a flake that does not move
      {40.0, 4.0, false, 10.0, 11},
      {40.0, 4.0, true, 15.0, 16},
      {160.0, 4.0, false, 32.0, 33},  // 40 radii
      {100.0, 4.0, true, 32.0, 33},   // 25 x 1.5 = 37.5
      {7.5, 1.0, false, 7.5, 8},
      {10.0, 0.25, false, 10.0, 11},  // radii under 1 divide by 1
  };
  for (const Case& c : cases) {
    const double steps = StreakSteps(c.length, c.radius, c.highQuality);
    EXPECT_EQ(steps, c.steps) << c.length << " / " << c.radius;
    EXPECT_EQ(DiscCount(steps), c.discs) << c.length << " / " << c.radius;
  }
}

TEST(StreakDiscs, EachDiscCarriesTheAlphaOverStepsPlusOne) {
  struct Case {
    int32_t baseAlpha;
    double steps;
    int32_t alpha16;
    int32_t alpha8;
  };
  const Case cases[] = {
      {16384, 2.0, 5461, 255},  // past 8-bit full scale: held there
      {127, 2.0, 42, 42},
      {16384, 7.5, 1927, 255},  // 16384 / 8.5 = 1927.5...
      {255, 7.5, 30, 30},
      {32768, 32.0, 992, 255},
      {0, 2.0, 0, 0},
  };
  for (const Case& c : cases) {
    const double fraction = StreakStepFraction(c.steps);
    EXPECT_EQ(StreakStepAlpha<Pixel16>(c.baseAlpha, fraction), c.alpha16) << c.baseAlpha;
    EXPECT_EQ(StreakStepAlpha<Pixel8>(c.baseAlpha, fraction), c.alpha8) << c.baseAlpha;
  }
  EXPECT_EQ(StreakStepFraction(7.5), 1.0 / 8.5);
}

TEST(SnowSceneColour, OpacityGivesAWhiteFlakeWithinTheAlphaChannel) {
  struct Case {
    double opacity;
    int32_t alpha16;
    int32_t alpha8;
  };
  const Case cases[] = {
      {0.5, 16384, 127},
      {1.0, 32768, 255},
      {0.0, 0, 0},
      {32767.99998474121, 32768, 255},  // far above the slider: held at full scale
      {1.5, 32768, 255},
      {-0.25, 0, 0},
      {-32768.0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseAlphaFromOpacity<Pixel16>(c.opacity), c.alpha16) << c.opacity;
    EXPECT_EQ(BaseAlphaFromOpacity<Pixel8>(c.opacity), c.alpha8) << c.opacity;
  }
  const Pixel16 colour16 = WhiteAtAlpha<Pixel16>(16384);
  EXPECT_EQ(colour16.alpha, 16384);
  EXPECT_EQ(colour16.red, 32768);
  EXPECT_EQ(colour16.green, 32768);
  EXPECT_EQ(colour16.blue, 32768);
  const Pixel8 colour8 = WhiteAtAlpha<Pixel8>(127);
  EXPECT_EQ(colour8.alpha, 127);
  EXPECT_EQ(colour8.red, 255);
  EXPECT_EQ(colour8.blue, 255);
}

}  // namespace

}  // namespace brivane
