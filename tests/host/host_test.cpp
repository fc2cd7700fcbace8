// The production host on the fake plug-in: where slider values come from at
// the times the plug-in asks for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "brivane_host/host.h"

namespace brivane_host {
namespace {

using ::testing::EndsWith;

class HostSliders : public ::testing::Test {
 protected:
  HostSliders() : library_(HOST_FAKE_PLUGIN_PATH), host_(library_) {}

  // The fake reports its earlier checkout (slider 2 at currentTime -
  // localTimeStep) and the values of sliders 1..7 as the render received them.
  std::string RenderReport() {
    FrameTiming timing;
    timing.currentTime = 300;
    timing.localTimeStep = 100;
    timing.timeScale = 2400;
    PixelBuffer layer(1, 1, Depth::k8);
    PixelBuffer out(1, 1, Depth::k8);
    EXPECT_EQ(host_.Render(timing, layer, out), 0);
    return host_.output().message;
  }

  PluginLibrary library_;
  Host host_;
};

TEST_F(HostSliders, ASampledSourceIsAskedAtEveryTimeThePlugInAsksFor) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  host_.SetSlider(2, SliderSource::Sampled([](int32_t time, uint32_t timeScale) {
    return time * 10 + static_cast<int32_t>(timeScale);
  }));
  EXPECT_THAT(RenderReport(), EndsWith("earlier=4400 records=8 values=65536,5400,196608,262144,327680,393216,458752"));
}

TEST_F(HostSliders, SourcesOutliveParamSetupAndDeclaredDefaultsFillTheRest) {
  host_.SetSliderRaw(3, -7);
  host_.SetSlider(2, SliderTrack::Keyframed({{0, 0.0}, {10, 10.0}}, 100));
  EXPECT_THROW(host_.SliderRawAt(4, 0), HostError);  // neither declared nor given a source
  EXPECT_EQ(host_.SliderRawAt(3, 0), -7);
  ASSERT_EQ(host_.ParamSetup(), 0);
  EXPECT_THAT(RenderReport(), EndsWith("earlier=131072 records=8 values=65536,196608,-7,262144,327680,393216,458752"));
  host_.SetSlider(3, SliderSource{});  // back to the declared default
  EXPECT_EQ(host_.SliderRawAt(3, 0), 3 * 65536);
  EXPECT_THROW(host_.SliderRawAt(8, 0), HostError);
  EXPECT_THROW(host_.SetSliderRaw(0, 1), HostError);
}

TEST_F(HostSliders, ASamplerThatThrowsRefusesThatCheckoutAlone) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  host_.SetSlider(2, SliderSource::Sampled([](int32_t time, uint32_t) -> int32_t {
    if (time != 300) throw std::runtime_error("no value there");
    return 11;
  }));
  // The refused checkout leaves the fake's zeroed record.
  EXPECT_THAT(RenderReport(), EndsWith("earlier=0 records=8 values=65536,11,196608,262144,327680,393216,458752"));
}

}  // namespace
}  // namespace brivane_host
