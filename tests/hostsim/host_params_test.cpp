#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host_fixture.h"

namespace hostsim {
namespace {

using ::testing::IsEmpty;

using HostParams = FakeHostTest;

TEST_F(HostParams, ParamSetupKeepsCopiesOfTheDeclaredRecordsInOrder) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  ASSERT_EQ(host_.declaredParams().size(), 7u);
  for (int i = 1; i <= 7; ++i) {
    const ParamRecord& record = host_.declaredParams()[static_cast<size_t>(i - 1)];
    EXPECT_EQ(record.paramId, i);
    EXPECT_EQ(std::string(record.paramName), "P" + std::to_string(i));
    EXPECT_EQ(host_.SliderRawAt(i, 12345), i * 65536);  // the declared default
  }
  EXPECT_EQ(host_.output().paramCount, 8);
  // A second setup declares afresh rather than appending.
  ASSERT_EQ(host_.ParamSetup(), 0);
  EXPECT_EQ(host_.declaredParams().size(), 7u);
}

TEST_F(HostParams, SliderValuesComeFromTracksOrDefaults) {
  EXPECT_THROW(host_.SliderRawAt(2, 0), HostError);  // nothing declared, no track
  host_.SetSlider(2, SliderTrack::Keyframed({{0, 0.0}, {10, 10.0}}, 100));
  EXPECT_EQ(host_.SliderRawAt(2, 500), 5 * 65536);
  ASSERT_EQ(host_.ParamSetup(), 0);
  EXPECT_EQ(host_.SliderRawAt(2, 500), 5 * 65536);  // a set track outlives setup
  EXPECT_EQ(host_.SliderRawAt(3, 500), 3 * 65536);
  EXPECT_THROW(host_.SetSlider(0, SliderTrack::Constant(1)), HostError);
  EXPECT_THROW(host_.SetSlider(kSliderCapacity + 1, SliderTrack::Constant(1)), HostError);
}

TEST_F(HostParams, CheckoutFillsTheRecordForAnyTime) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  host_.SetSlider(4, SliderTrack::Keyframed({{0, 1.0}, {2, 3.0}}, 10));
  ParamRecord record;
  std::memset(&record, 0xEE, sizeof record);
  ASSERT_EQ(interact().CheckoutParam(ref(), 4, 10, 10, 24, &record), 0);
  EXPECT_EQ(record.u.slider.value, 2 * 65536);
  EXPECT_EQ(record.paramId, 4);
  EXPECT_EQ(record.u.slider.defaultValue, 4 * 65536);
  EXPECT_EQ(interact().CheckinParam(ref(), &record), 0);

  // Index 0 is the layer of the current render: none yet, so an empty world.
  ASSERT_EQ(interact().CheckoutParam(ref(), 0, 0, 1, 24, &record), 0);
  EXPECT_EQ(record.u.layer.data, nullptr);
  interact().CheckinParam(ref(), &record);
  EXPECT_EQ(interact().CheckoutParam(ref(), 9, 0, 1, 24, &record), kHostBadCallCode);
  EXPECT_EQ(host_.OutstandingCheckouts(), 0);
}

TEST_F(HostParams, RenderHandsOverTimingLayerSlidersAndSequence) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  ASSERT_EQ(host_.SequenceSetup(), 0);
  host_.SetSlider(1, SliderTrack::Constant(-7));
  host_.SetSlider(2, SliderTrack::Keyframed({{0, 0.0}, {10, 10.0}}, 100));
  PixelBuffer layer(3, 2, Depth::k16, 8, true);
  layer.Set(2, 1, {1, 2, 3, 4});
  PixelBuffer out(3, 2, Depth::k16);
  FrameTiming timing;
  timing.currentTime = 300;
  timing.timeStep = 50;
  timing.localTimeStep = 100;
  timing.timeScale = 2400;
  timing.shutterAngle = 0x8000;
  timing.quality = 0;

  EXPECT_EQ(host_.Render(timing, layer, out), 0);
  // The fake prints what it was handed; "earlier" is slider 2 checked out at
  // currentTime - localTimeStep.
  EXPECT_STREQ(host_.output().message,
               "t=300 step=50 local=100 scale=2400 shutter=32768 q=0 layer=3x2/-32 seq=1 copy=0 "
               "earlier=131072 records=8 values=-7,196608,196608,262144,327680,393216,458752");
  EXPECT_TRUE(out.SamePixels(layer));  // CopyPixels honoured both strides
  EXPECT_TRUE(layer.PaddingIntact());
  EXPECT_EQ(host_.OutstandingCheckouts(), 0);
  EXPECT_EQ(host_.SequenceSetdown(), 0);
  EXPECT_THAT(host_.CheckLeaks(), IsEmpty());
}

// Nothing declared: the layer alone, whatever sources were set.
TEST_F(HostParams, RenderBeforeParamSetupHandsOverTheLayerAlone) {
  host_.SetSlider(1, SliderTrack::Constant(5));
  PixelBuffer layer(1, 1, Depth::k8);
  PixelBuffer out(1, 1, Depth::k8);
  EXPECT_EQ(host_.Render(FrameTiming{}, layer, out), 0);
  EXPECT_THAT(std::string(host_.output().message), ::testing::EndsWith("earlier=0 records=1 values="));
}

}  // namespace
}  // namespace hostsim
