// The production host takes nothing from the heap per frame, whatever the
// sliders' sources: the test binary replaces the allocation functions with
// counting ones (the loaded plug-in allocates through them too) and renders
// the real effect with a constant set again before every frame, a keyframe
// track and an adapter's sampler, with motion blur, in order and after jumps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "brivane_host/host.h"

#include "support/counting_allocator.h"

namespace brivane_host {
namespace {

// The effect's slider indexes.
constexpr int kAmount = 1, kSpeed = 2, kFrequency = 4;

TEST(HostAllocation, FramesTakeNothingFromTheHeap) {
#if !defined(BRIVANE_COUNT_ALLOCATIONS)
  GTEST_SKIP() << "the sanitizer owns the allocation functions in this build";
#else
  const PluginLibrary library(BRIVANE_PLUGIN_PATH);
  Host host(library);
  ASSERT_EQ(host.GlobalSetup(), 0);
  ASSERT_EQ(host.ParamSetup(), 0);
  host.SetSlider(kSpeed, SliderTrack::Keyframed({{0, 1.0}, {40, 4.0}}, 1));
  int samples = 0;
  host.SetSlider(kFrequency, SliderSource::Sampled([&samples](int32_t time, uint32_t) {
    ++samples;
    return 65536 + time * 512;
  }));
  std::atomic<bool> cancelled{false};
  host.SetCancelFlag(&cancelled, 1);
  int reports = 0;
  host.SetProgressObserver([&reports](int32_t, int32_t) { ++reports; });
  ASSERT_EQ(host.SequenceSetup(), 0);

  for (const Depth depth : {Depth::k8, Depth::k16}) {
    SCOPED_TRACE(depth == Depth::k8 ? "8-bit" : "16-bit");
    PixelBuffer layer(96, 64, depth);
    layer.Fill({FullScale(depth), 40, 50, 60});
    PixelBuffer out(96, 64, depth);
    FrameTiming timing;
    timing.shutterAngle = 1 << 15;
    ASSERT_EQ(host.Render(timing, layer, out), 0);  // the first frame of the run

    gAllocations = 0;
    gCounting = true;
    for (int32_t frame = 1; frame <= 30; ++frame) {
      host.SetSliderRaw(kAmount, (200 + frame) << 16);
      timing.currentTime = frame % 9 == 0 ? 100 + frame : frame;
      timing.shutterAngle = frame % 2 == 0 ? 1 << 15 : 0;
      if (host.Render(timing, layer, out) != 0) break;
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
  }
  EXPECT_GT(samples, 60);  // read at earlier times too, not only at each frame's
  EXPECT_GT(reports, 0);
  EXPECT_EQ(host.SequenceSetdown(), 0);

  EXPECT_TRUE(CounterSeesAnAllocation());
#endif
}

}  // namespace
}  // namespace brivane_host
