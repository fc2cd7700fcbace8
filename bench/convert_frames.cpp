// The command's per-frame pixel conversions at 1920 x 1080: an 8-bit RGB
// input frame into the layer (both depths), and a rendered frame into the
// bytes a video encoder is fed (with and without alpha).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "brivane_host/pixel_buffer.h"
#include "images/image.h"
#include "frames/pixel_convert.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

brivane_cli::Image InputFrame(int channels) {
  brivane_cli::Image image;
  image.Allocate(kWidth, kHeight, channels, brivane_cli::SampleType::kUInt8);
  for (size_t i = 0; i < image.u8.size(); ++i) image.u8[i] = static_cast<uint8_t>(i * 7);
  return image;
}

void BM_FillLayer(benchmark::State& state, brivane_host::Depth depth, int channels) {
  const brivane_cli::Image image = InputFrame(channels);
  brivane_host::PixelBuffer layer(kWidth, kHeight, depth);
  for (auto _ : state) {
    brivane_cli::FillLayer(image, {1, 1}, layer.world());
    benchmark::ClobberMemory();
  }
}

void BM_VideoFrame(benchmark::State& state, brivane_host::Depth depth, bool keepAlpha) {
  brivane_host::PixelBuffer frame(kWidth, kHeight, depth);
  frame.Fill({brivane_host::FullScale(depth), 100, 50, 25});
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    brivane_cli::VideoFrameFromWorld(frame.world(), keepAlpha, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_FillLayer, rgb8_to_8, brivane_host::Depth::k8, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillLayer, rgba8_to_8, brivane_host::Depth::k8, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillLayer, rgb8_to_16, brivane_host::Depth::k16, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoFrame, from8_rgb, brivane_host::Depth::k8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoFrame, from16_rgb, brivane_host::Depth::k16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoFrame, from16_rgba, brivane_host::Depth::k16, true)->Unit(benchmark::kMillisecond);
