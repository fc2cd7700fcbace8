// The render command through the real MainEntry as a host sends it: the
// driver's code comes back unchanged, whatever it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostsim/host.h"
#include "plugin_fixture.h"

namespace {

TEST(RenderRouting, ReturnsTheDriversCodeUnchanged) {
  struct RoutingCase {
    const char* what;
    bool sequenceSetup;
    int failCopyPixelsWith;  // 0: no failure
    int32_t expected;
    const char* message;
  };
  const RoutingCase cases[] = {
      {"a whole instance renders", true, 0, 0, ""},
      {"no motion cache", false, 0, 512, "Brivane cache allocation damaged."},
      {"the host's copy refused", true, 33, 33, ""},
  };
  for (const hostsim::Depth depth : {hostsim::Depth::k8, hostsim::Depth::k16}) {
    for (const RoutingCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (depth == hostsim::Depth::k8 ? ", 8-bit" : ", 16-bit"));
      hostsim::Host host(Plugin());
      ASSERT_EQ(host.GlobalSetup(), 0);
      ASSERT_EQ(host.ParamSetup(), 0);
      if (c.sequenceSetup) {
        ASSERT_EQ(host.SequenceSetup(), 0);
      }
      if (c.failCopyPixelsWith != 0) {
        host.FailCall(hostsim::Callback::CopyPixels, 1, c.failCopyPixelsWith);
      }
      hostsim::PixelBuffer layer(16, 9, depth);
      hostsim::PixelBuffer out(16, 9, depth);
      hostsim::FrameTiming timing;
      timing.currentTime = 3;

      EXPECT_EQ(host.Render(timing, layer, out), c.expected);
      EXPECT_STREQ(host.output().message, c.message);
      EXPECT_EQ(host.SequenceSetdown(), 0);
      EXPECT_TRUE(host.CheckLeaks().empty());
    }
  }
}

}  // namespace
