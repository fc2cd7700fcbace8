// A host renders several instances on several threads at once: eight
// instances with different settings, one stand-in host per thread over one
// loaded library, must give every frame byte for byte as when each renders
// alone, and every host must have answered exactly its own instance's calls
// (the registration export's callback included).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/host.h"
#include "params/slider_table.h"

namespace {

using hostsim::Callback;
using hostsim::Depth;
using hostsim::FrameTiming;
using hostsim::Host;
using hostsim::PixelBuffer;
using hostsim::SliderTrack;

struct Instance {
  const char* name;
  Depth depth;
  int32_t width, height;
  int32_t padding;
  bool bottomUp;
  double amount, speed, amplitude, frequency, flakeSize, sourceDepth, opacity;
  int32_t shutterAngle;  // 16.16
  HostRational downsample;
  int32_t firstTime, timeStep;
  uint32_t timeScale;
};

constexpr int kFramesPerInstance = 4;

const Instance kInstances[] = {
    {"8-bit defaults", Depth::k8, 96, 64, 0, false, 1000, 1, 2, 1, 2, 1, 0.5, 0, {1, 1}, 0, 1, 24},
    {"16-bit defaults", Depth::k16, 96, 64, 0, false, 1000, 1, 2, 1, 2, 1, 0.5, 0, {1, 1}, 0, 1, 24},
    {"8-bit streaks", Depth::k8, 80, 60, 16, false, 600, 3, 4, 2, 3, 0.5, 1, 0x10000, {1, 1}, 10, 1, 24},
    {"16-bit half shutter", Depth::k16, 64, 80, 0, true, 400, -2, 1, 3, 4, 0.7, 0.8, 0x8000, {1, 1}, 5, 100, 2400},
    {"8-bit downsampled", Depth::k8, 48, 27, 0, true, 1500, 1.5, 2, 1, 2, 1, 0.9, 0, {1, 2}, 3, 1, 30},
    {"16-bit downsampled streaks", Depth::k16, 40, 30, 24, false, 800, 0.5, 3, 0.5, 5, 0.3, 0.6, -0x10000,
     {1, 4}, 0, 1001, 30000},
    {"8-bit big flakes", Depth::k8, 120, 16, 8, false, 50, 2, 0, 1, 40, 1, 1, 0x20000, {1, 1}, 7, 1, 25},
    {"16-bit wide row", Depth::k16, 300, 3, 0, false, 2000, 1, 2, 2, 1, 1, 0.4, 0, {1, 1}, 20, 2, 48},
};

hostsim::PluginLibrary& Library() {
  static hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  return library;
}

struct Series {
  std::vector<int32_t> codes;
  std::vector<std::vector<uint8_t>> frames;  // canonical bytes
  std::array<size_t, hostsim::kCallbackCount> calls{};
  std::vector<std::string> problems;
  std::string registration;  // what the registration export said, and to whom
};

// The instance's whole life on one host: set up, a few frames in order (each
// continuing the motion of the one before) and one that jumps back, set down.
Series RenderSeries(const Instance& instance) {
  Series series;
  Host host(Library());
  host.SetReportOnDestruction(false);
  const hostsim::RegistrationResult registration = hostsim::QueryRegistration(Library(), &host);
  series.registration = registration.last.displayName + " " + registration.last.matchName + " " +
                        std::to_string(registration.callbackCalls) +
                        (registration.last.hostRef == &host ? " to its own host" : " to another host");
  host.SetLogCalls(false);
  host.ParamSetup();
  host.SequenceSetup();
  const double values[] = {instance.amount,     instance.speed,       instance.amplitude, instance.frequency,
                           instance.flakeSize, instance.sourceDepth, instance.opacity};
  for (int index = brivane::kParamIndexAmount; index <= brivane::kParamIndexOpacity; ++index) {
    host.SetSlider(index, SliderTrack::Constant(hostsim::RawFromValue(values[index - 1])));
  }
  // Speed changes over time, so the summed motion depends on every frame.
  host.SetSlider(brivane::kParamIndexSpeed,
                 SliderTrack::Keyframed({{0.0, instance.speed}, {40.0, instance.speed * 3.0}}, instance.timeStep));

  PixelBuffer layer(instance.width, instance.height, instance.depth, instance.padding, instance.bottomUp);
  const uint16_t full = hostsim::FullScale(instance.depth);
  for (int32_t y = 0; y < instance.height; ++y) {
    for (int32_t x = 0; x < instance.width; ++x) {
      layer.Set(x, y, {static_cast<uint16_t>(full / 2), static_cast<uint16_t>(full * (x % 5) / 5),
                       static_cast<uint16_t>(full * (y % 3) / 3), static_cast<uint16_t>(full / 7)});
    }
  }
  for (int frame = 0; frame <= kFramesPerInstance; ++frame) {
    // The last frame goes back to the second one: the motion is summed anew.
    const int32_t number = frame < kFramesPerInstance ? frame : 1;
    FrameTiming timing;
    timing.currentTime = (instance.firstTime + number) * instance.timeStep;
    timing.timeStep = timing.localTimeStep = instance.timeStep;
    timing.timeScale = instance.timeScale;
    timing.shutterAngle = instance.shutterAngle;
    timing.downsampleX = timing.downsampleY = instance.downsample;
    PixelBuffer out(instance.width, instance.height, instance.depth, instance.padding, !instance.bottomUp);
    series.codes.push_back(host.Render(timing, layer, out));
    series.frames.push_back(out.CanonicalBytes());
  }
  host.SequenceSetdown();
  for (size_t c = 0; c < hostsim::kCallbackCount; ++c) {
    series.calls[c] = host.CountCalls(static_cast<Callback>(c));
  }
  series.problems = host.CheckLeaks();
  return series;
}

void ExpectSameSeries(const Series& together, const Series& alone) {
  EXPECT_TRUE(together.problems.empty()) << ::testing::PrintToString(together.problems);
  EXPECT_EQ(together.codes, alone.codes);
  EXPECT_EQ(together.registration, alone.registration);
  ASSERT_EQ(together.frames.size(), alone.frames.size());
  for (size_t frame = 0; frame < alone.frames.size(); ++frame) {
    EXPECT_TRUE(together.frames[frame] == alone.frames[frame]) << "frame " << frame << " differs";
  }
  // A callback answered by another thread's host would show in these counts.
  for (size_t c = 0; c < hostsim::kCallbackCount; ++c) {
    EXPECT_EQ(together.calls[c], alone.calls[c]) << hostsim::CallbackName(static_cast<Callback>(c));
  }
}

TEST(ConcurrentRenderTest, EightInstancesOnEightThreadsRenderAsEachDoesAlone) {
  constexpr size_t kCount = std::size(kInstances);
  std::vector<Series> alone;
  for (const Instance& instance : kInstances) {
    alone.push_back(RenderSeries(instance));
    ASSERT_TRUE(alone.back().problems.empty()) << instance.name << ": "
                                               << ::testing::PrintToString(alone.back().problems);
    for (int32_t code : alone.back().codes) ASSERT_EQ(code, 0) << instance.name;
  }
  // The instances must differ from one another, or a mix-up could not show.
  for (size_t i = 1; i < kCount; ++i) EXPECT_NE(alone[i].frames, alone[i - 1].frames) << kInstances[i].name;

  for (int round = 0; round < 2; ++round) {
    std::vector<Series> together(kCount);
    std::latch start(static_cast<std::ptrdiff_t>(kCount));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kCount; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();  // every thread begins at once
        together[i] = RenderSeries(kInstances[i]);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < kCount; ++i) {
      SCOPED_TRACE(std::string(kInstances[i].name) + ", round " + std::to_string(round));
      ExpectSameSeries(together[i], alone[i]);
    }
  }
}

}  // namespace
