// The flake field's building blocks: the draw sequence, the mapping onto
// [-1, 1], the fall wrap, projection and the visibility test.
#include "render/flake_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace brivane {

namespace {

SceneGeometry Geometry(double width, double height) {
  SceneGeometry scene{};
  scene.sceneWidth = width;
  scene.sceneHeight = height;
  scene.halfWidth = width * 0.5;
  scene.halfHeight = height * 0.5;
  scene.wrapPeriod = height + height;
  scene.depthSpan = width + width;
  scene.sizeScale = 4.0;
  return scene;
}

TEST(FlakeGenerator, FirstTwoFlakesDrawTheKnownSequence) {
  FlakeGenerator generator;
  EXPECT_EQ(generator.state(), 1024u);
  const int32_t first[] = {6457, 24133, 7670, 28769};
  for (int32_t expected : first) EXPECT_EQ(generator.NextDraw(), expected);
  EXPECT_EQ(generator.state(), 4032913452u);
  const int32_t second[] = {4811, 13183, 5113, 17562};
  for (int32_t expected : second) EXPECT_EQ(generator.NextDraw(), expected);
}

TEST(FlakeGenerator, SignedUnitMapsDrawsOntoTheClosedUnitRange) {
  struct Case {
    int32_t draw;
    double expected;
  };
  const Case cases[] = {
      {0, -1.0},
      {32767, 1.0},
      {6457, -0.6058839686269722},
      {24133, 0.4730063783684806},
      {7670, -0.531846064638203},
      {28769, 0.7559739982299265},
  };
  for (const Case& c : cases) EXPECT_EQ(SignedUnit(c.draw), c.expected) << "draw " << c.draw;
}

TEST(FlakeGenerator, PlacementTakesFourDrawsAndWrapsTheFall) {
  SceneGeometry scene = Geometry(1920.0, 1080.0);
  scene.fallOffset = 0.0;
  FlakeGenerator generator;
  const PlacedFlake flake = PlaceNextFlake(generator, scene);
  EXPECT_EQ(generator.state(), 4032913452u);
  EXPECT_EQ(flake.x, -0.6058839686269722 * 1920.0);
  EXPECT_EQ(flake.z, -0.531846064638203 * 1920.0);
  EXPECT_EQ(flake.swayDraw, 28769);
  // y = 0.473 * 1080 lies inside the first period: it only moves up by a
  // scene height.
  EXPECT_EQ(flake.y, 0.4730063783684806 * 1080.0 - 1080.0);
}

TEST(FlakeGenerator, WrapKeepsEveryFallInsideTheRange) {
  const SceneGeometry scene = Geometry(1920.0, 1080.0);
  struct Case {
    double y;
    double expected;
  };
  const Case cases[] = {
      {0.0, -1080.0},
      {100.0, -980.0},
      {2159.0, 1079.0},
      {2160.0, -1080.0},            // one whole period
      {2160.0 * 5 + 100.0, -980.0},  // several periods
      {-100.0, 980.0},               // rising snow wraps the same way
      {-2160.0 * 3 - 100.0, 980.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(WrapFall(c.y, scene), c.expected) << "y " << c.y;
}

// The wrap takes its last step (add a period to a negative remainder) as a
// select of bits rather than a branch: it must give the very bits of the
// plain steps, for either sign of the remainder, a zero of either sign and
// remainders a rounding away from 0 or from a whole period.
TEST(FlakeGenerator, WrapGivesTheBitsOfThePlainSteps) {
  const auto plain = [](double y, const SceneGeometry& scene) {
    const double quotient = y / scene.wrapPeriod;
    y = y - static_cast<double>(TruncateToInt32(quotient)) * scene.wrapPeriod;
    if (y < 0.0) y = y + scene.wrapPeriod;
    return y - scene.sceneHeight;
  };
  const auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> spread(-1.0e7, 1.0e7);
  for (const double height : {1080.0, 0.5, 1.0 / 3.0}) {
    const SceneGeometry scene = Geometry(1920.0, height);
    std::vector<double> ys = {0.0, -0.0, 1e-300, -1e-300, height, -height, 2.0 * height, -2.0 * height,
                              std::nextafter(-2.0 * height, 0.0), std::nextafter(2.0 * height, 0.0)};
    for (int i = 0; i < 20000; ++i) ys.push_back(spread(random) * (i % 2 == 0 ? 1.0 : 1e-4));
    for (const double y : ys) {
      ASSERT_EQ(bits(WrapFall(y, scene)), bits(plain(y, scene))) << "y " << y << ", height " << height;
    }
  }
}

TEST(FlakeGenerator, WrapBeyondTheInt32QuotientStillWrapsAndFalls) {
  const SceneGeometry scene = Geometry(64.0, 32.0);  // period 64
  // Quotients of about 2^40: a saturated quotient would leave y far outside.
  const double base = std::ldexp(1.0, 46);
  for (double offset : {0.0, 1.0, 10.0, 40.0, -base * 2.0}) {
    const double y = base + offset;
    const double wrapped = WrapFall(y, scene);
    EXPECT_GE(wrapped, -32.0) << y;
    EXPECT_LT(wrapped, 32.0) << y;
    EXPECT_EQ(wrapped, std::fmod(std::fmod(y, 64.0) + 64.0, 64.0) - 32.0) << y;
  }
  // Falling a little further moves the flake down by as much.
  EXPECT_EQ(WrapFall(base + 11.0, scene) - WrapFall(base + 1.0, scene), 10.0);
  EXPECT_EQ(WrapFall(-base - 11.0, scene) - WrapFall(-base - 21.0, scene), 10.0);
}

TEST(FlakeGenerator, ProjectionScalesAboutTheCentreAndCapsTheRadius) {
  SceneGeometry scene = Geometry(100.0, 50.0);
  EXPECT_EQ(PerspectiveFactor(-100.0, scene), 2.0);
  EXPECT_EQ(PerspectiveFactor(0.0, scene), 1.0);
  EXPECT_EQ(PerspectiveFactor(100.0, scene), 200.0 / 300.0);
  EXPECT_EQ(ProjectX(2.0, 10.0, scene), 70.0);
  EXPECT_EQ(ProjectY(2.0, -10.0, scene), 5.0);
  EXPECT_EQ(ProjectedRadius(2.0, scene), 8.0);
  scene.sizeScale = 200.0;
  EXPECT_EQ(ProjectedRadius(2.0, scene), 320.0);
  EXPECT_EQ(ProjectedRadius(1.6, scene), 320.0);
}

TEST(FlakeGenerator, TouchesFrameCountsDiscsOnTheEdgeAsVisible) {
  const SceneGeometry scene = Geometry(100.0, 50.0);
  struct Case {
    double px, py, r;
    bool visible;
  };
  const Case cases[] = {
      {50.0, 25.0, 1.0, true},
      {-3.0, 25.0, 3.0, true},  // r + px exactly 0
      {std::nextafter(-3.0, -4.0), 25.0, 3.0, false},
      {50.0, -3.0, 3.0, true},
      {50.0, -3.5, 3.0, false},
      {103.0, 25.0, 3.0, true},  // px - r exactly sceneWidth
      {103.5, 25.0, 3.0, false},
      {50.0, 53.0, 3.0, true},
      {50.0, 53.5, 3.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TouchesFrame(c.px, c.py, c.r, scene), c.visible) << c.px << ", " << c.py << ", r " << c.r;
  }
}

TEST(FlakeGenerator, FlakeAtTheFarthestDepthGoesBehindAtSourceDepthOne) {
  SceneGeometry scene = Geometry(100.0, 50.0);
  scene.depthThreshold = 1.0 * scene.depthSpan - scene.sceneWidth;  // Source Depth 1
  PlacedFlake farthest{0.0, 0.0, SignedUnit(32767) * scene.sceneWidth, 0};
  PlacedFlake nearer{0.0, 0.0, std::nextafter(100.0, 0.0), 0};
  EXPECT_FALSE(InFrontOfSource(farthest, scene));
  EXPECT_TRUE(InFrontOfSource(nearer, scene));
  scene.depthThreshold = 0.5 * scene.depthSpan - scene.sceneWidth;  // Source Depth 0.5
  EXPECT_TRUE(InFrontOfSource(PlacedFlake{0.0, 0.0, -0.5, 0}, scene));
  EXPECT_FALSE(InFrontOfSource(PlacedFlake{0.0, 0.0, 0.0, 0}, scene));
}

}  // namespace

}  // namespace brivane
