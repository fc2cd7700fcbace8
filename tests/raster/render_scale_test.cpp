// The scale context from the host's downsample factors and pixel aspect ratio.
#include <gtest/gtest.h>

#include <cstdint>

#include "raster/render_scale.h"

namespace brivane {

namespace {

struct ScaleCase {
  const char* name;
  HostRational downsampleX, downsampleY, pixelAspect;
  double invScaleX, invScaleY;
  float scaleXF, scaleYF, invScaleXF, invScaleYF;
};

TEST(RenderScale, FromHostRationals) {
  const ScaleCase cases[] = {
      {"full resolution, square", {1, 1}, {1, 1}, {1, 1}, 1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f},
      {"half resolution, aspect 2/1", {1, 2}, {1, 2}, {2, 1}, 4.0, 2.0, 0.25f, 0.5f, 4.0f, 2.0f},
      // Each float is the double rounded once: 1/1.1 formed in single
      // precision would be 0.90909088 instead.
      {"aspect 10/11", {1, 1}, {1, 1}, {10, 11},
       0.9090909090909091, 1.0, 1.100000023841858f, 1.0f, 0.9090909361839294f, 1.0f},
      // Multiplication before division: 7 * 5 / 3, not 7 * (5 / 3).
      {"aspect 1/5, across 7/3", {7, 3}, {1, 1}, {1, 5},
       0.08571428571428572, 1.0, 11.666666984558105f, 1.0f, 0.08571428805589676f, 1.0f},
      // Denominators of 2^31 and more are unsigned, so every factor stays positive.
      {"denominators past 2^31", {1, 1}, {1, 2147483648u}, {1, 3000000000u},
       1.0 / 3000000000.0, 2147483648.0, 3.0e9f, 1.0f / 2147483648.0f,
       static_cast<float>(1.0 / 3000000000.0), 2147483648.0f},
      {"across denominator past 2^31", {3, 4000000000u}, {1, 1}, {1, 1},
       1333333333.3333333, 1.0, 7.50000006544127e-10f, 1.0f, 1333333376.0f, 1.0f},
      // 1 / 0.27272728f in single precision would be 3.6666665 instead.
      {"down 3/11", {1, 1}, {3, 11}, {1, 1}, 1.0, 3.666666666666667, 1.0f, 0.27272728085517883f, 1.0f,
       3.6666667461395264f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostInput input{};
    input.downsampleX = c.downsampleX;
    input.downsampleY = c.downsampleY;
    input.pixelAspect = c.pixelAspect;
    const RenderScale scale = MakeRenderScale(input);
    EXPECT_EQ(scale.invScaleX, c.invScaleX);
    EXPECT_EQ(scale.invScaleY, c.invScaleY);
    EXPECT_EQ(scale.scaleXF, c.scaleXF);
    EXPECT_EQ(scale.scaleYF, c.scaleYF);
    EXPECT_EQ(scale.invScaleXF, c.invScaleXF);
    EXPECT_EQ(scale.invScaleYF, c.invScaleYF);
  }
}

TEST(RenderScale, LayerSizeInSceneUnits) {
  HostInput half{};
  half.downsampleX = {1, 2};
  half.downsampleY = {1, 2};
  half.pixelAspect = {2, 1};
  const RenderScale halfScale = MakeRenderScale(half);
  EXPECT_EQ(960 * halfScale.invScaleX, 3840.0);
  EXPECT_EQ(540 * halfScale.invScaleY, 1080.0);

  HostInput anamorphic{};
  anamorphic.downsampleX = {1, 1};
  anamorphic.downsampleY = {1, 1};
  anamorphic.pixelAspect = {10, 11};
  EXPECT_NEAR(720 * MakeRenderScale(anamorphic).invScaleX, 654.5454545, 1e-6);
}

}  // namespace

}  // namespace brivane
