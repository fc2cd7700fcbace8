// The time snapshot and the test that refuses unusable frame times.
#include "params/frame_time.h"

#include <gtest/gtest.h>

#include "params/wrapping_time.h"

namespace brivane {

namespace {

TEST(FrameTime, SnapshotCopiesTheHostTimesAndReadsTheShutterAsFrames) {
  HostInput input{};
  input.currentTime = 250;
  input.timeScale = 0xFFFFFFF0u;
  input.timeStep = -7;
  input.localTimeStep = 100;
  struct Case {
    int32_t raw;
    double angle;
  };
  const Case cases[] = {{0x00008000, 0.5}, {0, 0.0}, {0x00010000, 1.0}, {-0x00018000, -1.5}};
  for (const Case& c : cases) {
    input.shutterAngle = c.raw;
    const FrameTime time = ReadFrameTime(input);
    EXPECT_EQ(time.currentTime, 250);
    EXPECT_EQ(time.timeScale, 0xFFFFFFF0u);
    EXPECT_EQ(time.timeStep, -7);
    EXPECT_EQ(time.localTimeStep, 100);
    EXPECT_EQ(time.shutterAngle, c.angle) << c.raw;
  }
}

TEST(FrameTime, TimeTestRefusesNoScaleNoStepAndTimesBeforeTheStart) {
  struct Case {
    int32_t currentTime;
    uint32_t timeScale;
    int32_t timeStep;
    int32_t localTimeStep;
    bool usable;
  };
  const Case cases[] = {
      {0, 24, 1, 1, true},
      {100, 0, 1, 1, false},
      {100, 24, 1, 0, false},
      {-1, 24, 1, 1, false},
      {INT32_MIN, 24, 1, 1, false},
      {100, 24, 0, 1, true},    // a zero frame step only turns motion blur off
      {100, 24, 1, -100, true},  // a backward layer step is integrated
      {INT32_MAX, 0xFFFFFFFFu, 1, INT32_MIN, true},
  };
  for (const Case& c : cases) {
    const FrameTime time{c.currentTime, c.timeScale, c.timeStep, c.localTimeStep, 0.0};
    EXPECT_EQ(IsUsableTime(time), c.usable) << c.currentTime << " / " << c.timeScale << " / " << c.localTimeStep;
  }
}

TEST(FrameTime, TimeArithmeticWrapsInsteadOfOverflowing) {
  EXPECT_EQ(WrappingSubtract(0, 1), -1);
  EXPECT_EQ(WrappingSubtract(INT32_MAX, INT32_MIN), -1);
  EXPECT_EQ(WrappingSubtract(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(WrappingAdd(1 << 30, 1 << 30), INT32_MIN);
  EXPECT_EQ(WrappingAdd(INT32_MIN, -1), INT32_MAX);
}

}  // namespace

}  // namespace brivane
