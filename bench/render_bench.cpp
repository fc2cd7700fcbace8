// A 1920 x 1080 frame at the default sliders, still and with motion blur, in
// both depths, rendered through the library's export by the production host,
// frames in order so the motion cache continues, as in playback.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "brivane_host/host.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void RenderFrames(benchmark::State& state, brivane_host::Depth depth, int32_t shutterAngle) {
  brivane_host::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  brivane_host::Host host(library);
  host.GlobalSetup();
  host.ParamSetup();
  host.SequenceSetup();

  // An opaque grey source: the flakes in front show, the ones behind do not.
  const uint16_t full = brivane_host::FullScale(depth);
  brivane_host::PixelBuffer layer(kWidth, kHeight, depth);
  brivane_host::PixelBuffer out(kWidth, kHeight, depth);
  layer.Fill({full, static_cast<uint16_t>(full / 5), static_cast<uint16_t>(full / 5), static_cast<uint16_t>(full / 5)});

  brivane_host::FrameTiming timing;
  timing.shutterAngle = shutterAngle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.Render(timing, layer, out));
    ++timing.currentTime;
  }
  state.SetItemsProcessed(state.iterations());
  host.SequenceSetdown();
}

void BM_RenderStill16(benchmark::State& state) { RenderFrames(state, brivane_host::Depth::k16, 0); }
void BM_RenderStill8(benchmark::State& state) { RenderFrames(state, brivane_host::Depth::k8, 0); }
void BM_RenderMotionBlur16(benchmark::State& state) { RenderFrames(state, brivane_host::Depth::k16, 1 << 15); }
void BM_RenderMotionBlur8(benchmark::State& state) { RenderFrames(state, brivane_host::Depth::k8, 1 << 15); }

BENCHMARK(BM_RenderStill16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStill8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMotionBlur16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMotionBlur8)->Unit(benchmark::kMillisecond);

}  // namespace
