// A stand-in host with the plug-in loaded, its sliders declared and its motion
// cache set up, plus the few helpers that the renderer's tests share.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "params/motion_cache.h"
#include "params/slider_table.h"

namespace brivane {

namespace render_test {

using hostsim::Callback;
using hostsim::Depth;
using hostsim::FrameTiming;
using hostsim::PixelBuffer;
using hostsim::SliderTrack;

inline hostsim::PluginLibrary& Library() {
  static hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  return library;
}

// A layer whose colours vary across and down, at one alpha, so that a flake
// shows against it and a misplaced copy does not go unnoticed.
inline PixelBuffer PatternLayer(int32_t width, int32_t height, Depth depth, uint16_t alpha) {
  PixelBuffer layer(width, height, depth);
  const uint32_t full = hostsim::FullScale(depth);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto red = static_cast<uint16_t>(full * static_cast<uint32_t>(x % 7) / 8);
      const auto green = static_cast<uint16_t>(full * static_cast<uint32_t>(y % 5) / 8);
      layer.Set(x, y, {alpha, red, green, static_cast<uint16_t>(full / 4)});
    }
  }
  return layer;
}

// Public members: table-driven tests hand the fixture to their rows' lambdas.
class RenderFixture : public ::testing::Test {
 public:
  RenderFixture() : host(Library()) {}

  void SetUp() override {
    ASSERT_EQ(host.ParamSetup(), 0);
    ASSERT_EQ(host.SequenceSetup(), 0);
    host.ClearCalls();
  }

  void TearDown() override {
    EXPECT_EQ(host.OutstandingCheckouts(), 0);
    EXPECT_EQ(host.SequenceSetdown(), 0);
    EXPECT_TRUE(host.CheckLeaks().empty()) << ::testing::PrintToString(host.Problems());
  }

  void SetValue(int index, double value) {
    host.SetSlider(index, SliderTrack::Constant(hostsim::RawFromValue(value)));
  }
  void SetRaw(int index, int32_t raw) { host.SetSlider(index, SliderTrack::Constant(raw)); }

  // The cache block as the host holds it; fails the test when there is none.
  MotionCache Cache() const {
    const void* block = host.BlockOf(host.output().sequenceData);
    EXPECT_NE(block, nullptr);
    return block ? *static_cast<const MotionCache*>(block) : MotionCache{-2, -2.0, -2.0};
  }

  // Renders `timing` over `layer` into a fresh output of the same size.
  int32_t RenderInto(const FrameTiming& timing, PixelBuffer& layer, PixelBuffer& out) {
    return host.Render(timing, layer, out);
  }

  std::vector<std::pair<int32_t, int32_t>> ProgressCalls() const {
    std::vector<std::pair<int32_t, int32_t>> progress;
    for (const hostsim::CallEntry& call : host.calls()) {
      if (call.callback == Callback::ReportProgress) {
        progress.emplace_back(static_cast<int32_t>(call.args[0]), static_cast<int32_t>(call.args[1]));
      }
    }
    return progress;
  }

  // (index, time) of every checkout, in order.
  std::vector<std::pair<int32_t, int32_t>> Samples() const {
    std::vector<std::pair<int32_t, int32_t>> samples;
    for (const hostsim::CallEntry& call : host.calls()) {
      if (call.callback == Callback::CheckoutParam) {
        samples.emplace_back(static_cast<int32_t>(call.args[0]), static_cast<int32_t>(call.args[1]));
      }
    }
    return samples;
  }

  static FrameTiming Timing(int32_t currentTime, int32_t localTimeStep = 1, uint32_t timeScale = 24) {
    FrameTiming timing;
    timing.currentTime = currentTime;
    timing.timeStep = localTimeStep;
    timing.localTimeStep = localTimeStep;
    timing.timeScale = timeScale;
    return timing;
  }

  hostsim::Host host;
  // Tests that call the plug-in's own functions with host.input() make its
  // callbacks from this thread, outside any command: they go to `host` too.
  brivane_host::CallbackScope callbacks{host};
};

}  // namespace render_test

}  // namespace brivane
