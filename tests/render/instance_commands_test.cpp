// Sequence setup, re-setup and set-down: the cache handle each leaves, the
// refused allocation, and no handle leaked whatever their order.
#include <gtest/gtest.h>

#include <cstring>

#include "render_fixture.h"

namespace brivane {

namespace render_test {
namespace {

class InstanceCommandsTest : public RenderFixture {
 protected:
  void ExpectEmptyCache() {
    ASSERT_NE(host.output().sequenceData, nullptr);
    const MotionCache cache = Cache();
    EXPECT_EQ(cache.cachedTime, -1);
    EXPECT_EQ(cache.speedSum, 0.0);
    EXPECT_EQ(cache.frequencySum, 0.0);
    EXPECT_EQ(host.LiveHandles(), 1u);
  }

  void ExpectOutOfMemory(int32_t code) {
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(host.output().message, "Out of memory.. 1:1");
    EXPECT_NE(host.output().outFlags & kOutFlagShowMessage, 0);
    EXPECT_EQ(host.output().sequenceData, nullptr);
    EXPECT_EQ(host.LiveHandles(), 0u);
  }
};

TEST_F(InstanceCommandsTest, SetupCreatesAnEmptyCacheOfTwentyFourBytes) {
  ExpectEmptyCache();
  ASSERT_EQ(host.SequenceSetdown(), 0);
  host.ClearCalls();
  ASSERT_EQ(host.SequenceSetup(), 0);
  ASSERT_GE(host.calls().size(), 3u);
  EXPECT_EQ(host.calls()[0].ToString(), "NewHandle(24)");
  EXPECT_EQ(host.calls()[1].callback, Callback::LockHandle);
  EXPECT_EQ(host.calls()[2].callback, Callback::UnlockHandle);
  ExpectEmptyCache();
}

TEST_F(InstanceCommandsTest, SetupAndResetupReplaceTheOldCacheWithAnEmptyOne) {
  PixelBuffer layer = PatternLayer(32, 16, Depth::k8, 255);
  PixelBuffer out(32, 16, Depth::k8);
  for (auto command : {&hostsim::Host::SequenceSetup, &hostsim::Host::SequenceResetup}) {
    ASSERT_EQ(RenderInto(Timing(5), layer, out), 0);
    EXPECT_EQ(Cache().cachedTime, 5);
    const MemHandle old = host.output().sequenceData;
    host.ClearCalls();
    ASSERT_EQ((host.*command)(), 0);
    EXPECT_EQ(host.CountCalls(Callback::DisposeHandle), 1u);
    EXPECT_NE(host.output().sequenceData, old);
    ExpectEmptyCache();
  }
  EXPECT_TRUE(host.Problems().empty()) << ::testing::PrintToString(host.Problems());
}

TEST_F(InstanceCommandsTest, SetdownFreesTheCacheAndToleratesNoHandle) {
  ASSERT_EQ(host.SequenceSetdown(), 0);
  EXPECT_EQ(host.output().sequenceData, nullptr);
  EXPECT_EQ(host.LiveHandles(), 0u);
  host.ClearCalls();
  ASSERT_EQ(host.SequenceSetdown(), 0);
  EXPECT_EQ(host.CountCalls(Callback::DisposeHandle), 0u);
  EXPECT_EQ(host.output().sequenceData, nullptr);
  EXPECT_TRUE(host.Problems().empty()) << ::testing::PrintToString(host.Problems());
}

TEST_F(InstanceCommandsTest, RefusedAllocationLeavesNoCacheAndAMessage) {
  host.FailCall(Callback::NewHandle, 1, 0);
  ExpectOutOfMemory(host.SequenceSetup());

  ASSERT_EQ(host.SequenceSetup(), 0);
  host.FailCall(Callback::NewHandle, 1, 0);
  ExpectOutOfMemory(host.SequenceResetup());  // the old cache is already freed

  // A render of an instance without a cache ends with the cache message.
  PixelBuffer layer = PatternLayer(32, 16, Depth::k16, 100);
  PixelBuffer out(32, 16, Depth::k16);
  EXPECT_EQ(RenderInto(Timing(0), layer, out), 512);
  EXPECT_STREQ(host.output().message, "Brivane cache allocation damaged.");
}

TEST_F(InstanceCommandsTest, RefusedLockGivesTheHandleBack) {
  ASSERT_EQ(host.SequenceSetdown(), 0);
  host.FailCall(Callback::LockHandle, 1, 0);
  ExpectOutOfMemory(host.SequenceSetup());
  EXPECT_TRUE(host.Problems().empty()) << ::testing::PrintToString(host.Problems());
}

TEST_F(InstanceCommandsTest, NoSequenceOfCommandsLeaksAHandle) {
  using Command = int32_t (hostsim::Host::*)();
  const Command commands[] = {&hostsim::Host::SequenceSetup, &hostsim::Host::SequenceResetup,
                              &hostsim::Host::SequenceSetdown};
  // Every sequence of three commands, with and without a refused allocation.
  for (int refusal = 0; refusal < 2; ++refusal) {
    for (int sequence = 0; sequence < 27; ++sequence) {
      SCOPED_TRACE(sequence);
      ASSERT_EQ(host.SequenceSetdown(), 0);
      if (refusal) host.FailCall(Callback::NewHandle, 2, 0);
      for (int step = 0, rest = sequence; step < 3; ++step, rest /= 3) (host.*commands[rest % 3])();
      host.ClearFailures();
      EXPECT_LE(host.LiveHandles(), 1u);
      EXPECT_EQ(host.LiveHandles(), host.output().sequenceData != nullptr ? 1u : 0u);
    }
  }
  EXPECT_TRUE(host.Problems().empty()) << ::testing::PrintToString(host.Problems());
}

// The effect writes its cache block before it reads it: a block that starts
// filled renders the frames a block that starts at zero does. The first frame
// is 1, which a cache left at time 0 would continue from.
TEST_F(InstanceCommandsTest, WhatANewBlockHoldsChangesNoFrame) {
  std::vector<std::vector<uint8_t>> frames[2];
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "zero");
    hostsim::Host fresh(Library());
    if (filled) fresh.FillNewBlocks(hostsim::kFreshBlockFill);
    ASSERT_EQ(fresh.ParamSetup(), 0);
    fresh.SetSlider(kParamIndexSpeed, SliderTrack::Keyframed({{0.0, 1.0}, {6.0, 3.0}}, 1));
    ASSERT_EQ(fresh.SequenceSetup(), 0);
    const PixelBuffer layer = PatternLayer(48, 32, Depth::k16, 32768);
    for (const int32_t time : {1, 2, 7, -1, 1, 3}) {
      if (time < 0) {
        ASSERT_EQ(fresh.SequenceResetup(), 0);
        continue;
      }
      FrameTiming timing = Timing(time);
      timing.shutterAngle = 1 << 15;
      PixelBuffer out(48, 32, Depth::k16);
      ASSERT_EQ(fresh.Render(timing, layer, out), 0);
      frames[filled ? 1 : 0].push_back(out.CanonicalBytes());
    }
    EXPECT_EQ(fresh.SequenceSetdown(), 0);
    EXPECT_TRUE(fresh.CheckLeaks().empty());
  }
  EXPECT_EQ(frames[0], frames[1]);
}

}  // namespace
}  // namespace render_test

}  // namespace brivane
