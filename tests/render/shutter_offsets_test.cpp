// How long the shutter stays open in frames of the layer's own time, and how
// far the snow falls and the sway turns meanwhile.
#include "render/shutter_offsets.h"

#include <gtest/gtest.h>

namespace brivane {

namespace {

TEST(ShutterOffsets, TheShutterIsTheAngleTimesTheFrameStepInLayerSteps) {
  struct Case {
    int32_t timeStep, localTimeStep;
    double shutterAngle;
    double shutterValue;
  };
  const Case cases[] = {
      {100, 100, 0.5, 0.5},
      {100, 50, 0.5, 1.0},   // the layer's time runs at half speed: one whole layer frame
      {100, 200, 1.0, 0.5},  // and at double speed
      {0, 100, 0.5, 0.0},    // no frame step: no motion blur
      {100, 100, 0.0, 0.0},
      {-100, 100, 0.5, -0.5},
      {100, -50, 0.5, -1.0},
  };
  for (const Case& c : cases) {
    const FrameTime time{0, 2400, c.timeStep, c.localTimeStep, c.shutterAngle};
    EXPECT_EQ(ShutterValue(time), c.shutterValue) << c.timeStep << " / " << c.localTimeStep;
  }
}

TEST(ShutterOffsets, FallAndTurnAreTheRatesOfOneLayerFrameTimesTheShutter) {
  // Two frames of 50 units at 2560 units a second: 100 units, 1/25.6 s.
  const FrameTime time{0, 2560, 100, 50, 1.0};
  const ShutterOffsets offsets = MakeShutterOffsets(2.0, time, 3.0, 1.0);
  EXPECT_EQ(offsets.fall, 30.0);  // 3 x 256 units a second for 1/25.6 s
  EXPECT_DOUBLE_EQ(offsets.phase, 6.283185307179586 / 25.6);
  const ShutterOffsets rising = MakeShutterOffsets(-2.0, time, 3.0, 1.0);
  EXPECT_EQ(rising.fall, -30.0);
}

}  // namespace

}  // namespace brivane
