// The production host and the stand-in host answer the plug-in alike. The
// behaviours the two used to differ on (the untold time scale, how many
// sliders a host keeps, a callback made outside any command, what a new
// memory block holds) are decided once, in host/; each case runs through both
// faces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "host_fixture.h"

namespace hostsim {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

template <class Face>
class HostFaces : public ::testing::Test {
 protected:
  HostFaces() : library_(HOSTSIM_FAKE_PLUGIN_PATH), host_(library_) {
    if constexpr (std::is_same_v<Face, Host>) host_.SetReportOnDestruction(false);
  }

  // The fake's report of what a render was handed.
  std::string RenderReport(const FrameTiming& timing) {
    PixelBuffer layer(2, 2, Depth::k8);
    PixelBuffer out(2, 2, Depth::k8);
    EXPECT_EQ(host_.Render(timing, layer, out), 0);
    return host_.output().message;
  }

  PluginLibrary library_;
  Face host_;
};

using Faces = ::testing::Types<brivane_host::Host, Host>;
TYPED_TEST_SUITE(HostFaces, Faces);

// Until told otherwise a host describes frame 0 of a 24 fps clip: what
// `brivane render` renders by default.
TYPED_TEST(HostFaces, UntoldTimingIsFrameZeroAt24PerSecond) {
  EXPECT_EQ(this->host_.input().timeScale, 24u);
  EXPECT_EQ(FrameTiming{}.timeScale, 24u);
  ASSERT_EQ(this->host_.ParamSetup(), 0);
  EXPECT_THAT(this->RenderReport(FrameTiming{}), StartsWith("t=0 step=1 local=1 scale=24 shutter=0 q=1 "));
}

TYPED_TEST(HostFaces, KeepsAtMostTheSliderCapacityAndHandsOverWhatWasDeclared) {
  ASSERT_EQ(this->host_.Send(kFakeDeclareMany), 0);
  EXPECT_STREQ(this->host_.output().message,
               ("declared=" + std::to_string(kSliderCapacity) + " code=" + std::to_string(kHostBadCallCode)).c_str());
  EXPECT_EQ(this->host_.declaredParams().size(), static_cast<size_t>(kSliderCapacity));
  this->host_.SetSlider(kSliderCapacity, SliderTrack::Constant(1));
  EXPECT_THROW(this->host_.SetSlider(kSliderCapacity + 1, SliderTrack::Constant(1)), HostError);
  EXPECT_THAT(this->RenderReport(FrameTiming{}), HasSubstr(" records=" + std::to_string(kSliderCapacity + 1) + " "));

  ASSERT_EQ(this->host_.ParamSetup(), 0);
  EXPECT_THAT(this->RenderReport(FrameTiming{}), HasSubstr(" records=8 "));
}

TYPED_TEST(HostFaces, CallsOutsideACommandFindNoHost) {
  const HostUtilities& utils = *this->host_.input().utils;
  const HostInteract& interact = this->host_.input().interact;
  EXPECT_EQ(utils.NewHandle(8), nullptr);
  EXPECT_EQ(this->host_.LiveHandles(), 0u);
  void* slot = nullptr;
  EXPECT_EQ(utils.LockHandle(&slot), nullptr);
  utils.DisposeHandle(&slot);
  EXPECT_EQ(interact.CheckAbort(this->host_.input().effectRef), kHostBadCallCode);
  ParamRecord record{};
  EXPECT_EQ(interact.CheckoutParam(this->host_.input().effectRef, 0, 0, 1, 24, &record), kHostBadCallCode);
  // The maths and text helpers need no host.
  EXPECT_EQ(utils.HostCos(0.0), 1.0);
  EXPECT_EQ(utils.HostSqrt(9.0), 3.0);
  char text[8] = "";
  EXPECT_EQ(utils.HostSprintf(text, "%d", 42), 2);
  EXPECT_STREQ(text, "42");
  if constexpr (std::is_same_v<TypeParam, Host>) {
    EXPECT_EQ(this->host_.CountCalls(Callback::NewHandle), 0u);
    EXPECT_TRUE(this->host_.Problems().empty());
  }
}

TYPED_TEST(HostFaces, NewBlocksStartAtZero) {
  ASSERT_EQ(this->host_.SequenceSetup(), 0);
  const auto* block = static_cast<const uint8_t*>(this->host_.BlockOf(this->host_.output().sequenceData));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 24), std::vector<uint8_t>(24, 0));
  EXPECT_EQ(this->host_.SequenceSetdown(), 0);
}

// The slot of a disposed handle stays known and reads null, so a later use
// is refused instead of touching freed memory.
TYPED_TEST(HostFaces, ADisposedHandleReadsNullAndIsRefused) {
  brivane_host::CallbackScope scope(this->host_);
  const HostUtilities& utils = *this->host_.input().utils;
  MemHandle handle = utils.NewHandle(16);
  ASSERT_NE(handle, nullptr);
  utils.DisposeHandle(handle);
  EXPECT_EQ(*handle, nullptr);
  EXPECT_EQ(utils.LockHandle(handle), nullptr);
  EXPECT_EQ(this->host_.BlockOf(handle), nullptr);
  EXPECT_EQ(this->host_.LiveHandles(), 0u);
}

}  // namespace
}  // namespace hostsim
