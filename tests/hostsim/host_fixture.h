// A Host on the fake plug-in, with the plug-in's callback tables at hand:
// calls made through them from the test reach the host as if the plug-in
// made them during a command.
#pragma once

#include <gtest/gtest.h>

#include "hostsim/host.h"

namespace hostsim {

// Commands the fake plug-in understands beyond the host's own.
inline constexpr HostCommand kFakeDisposeTwice = 100;
inline constexpr HostCommand kFakeCheckoutAndKeep = 101;
inline constexpr HostCommand kFakeDeclareMany = 102;

class FakeHostTest : public ::testing::Test {
 protected:
  // Each test asserts the problems it expects, so the closing report would
  // only repeat them.
  FakeHostTest() : library_(HOSTSIM_FAKE_PLUGIN_PATH), host_(library_) {
    host_.SetReportOnDestruction(false);
  }

  const HostUtilities& utils() { return *host_.input().utils; }
  const HostInteract& interact() { return host_.input().interact; }
  void* ref() { return host_.input().effectRef; }

  PluginLibrary library_;
  Host host_;
  brivane_host::CallbackScope scope_{host_};
};

}  // namespace hostsim
