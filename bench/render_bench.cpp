// A 1920 x 1080 frame at the default sliders, still and with motion blur, in
// both depths, rendered through the driver by a host in miniature.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host_abi.h"
#include "render/render_snow.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// The sliders' defaults, raw 16.16: Amount 1000, Speed 1, Amplitude 2,
// Frequency 1, Flake Size 2, Source Depth 1, Opacity 0.5.
constexpr int32_t kDefaults[8] = {0, 1000 << 16, 1 << 16, 2 << 16, 1 << 16, 2 << 16, 1 << 16, 1 << 15};

struct BenchHost {
  void* slot = nullptr;
  alignas(8) unsigned char block[24] = {};
};

int32_t GoOn(void*) { return 0; }
int32_t ReportProgress(void*, int32_t, int32_t) { return 0; }
int32_t CheckoutParam(void*, int32_t index, int32_t, int32_t, uint32_t, ParamRecord* record) {
  record->u.slider.value = kDefaults[index];
  return 0;
}
int32_t CheckinParam(void*, ParamRecord*) { return 0; }
int32_t CopyPixels(void*, const PixelWorld* source, PixelWorld* destination, const HostRect*, const HostRect*) {
  const size_t pixelBytes = (source->worldFlags & kWorldFlagDeep) ? 8 : 4;
  for (int32_t y = 0; y < source->height; ++y) {
    std::memcpy(static_cast<char*>(destination->data) + y * destination->rowBytes,
                static_cast<const char*>(source->data) + y * source->rowBytes, pixelBytes * source->width);
  }
  return 0;
}
MemHandle NoHandle(uint64_t) { return nullptr; }
void* LockHandle(MemHandle handle) { return *handle; }
void UnlockHandle(MemHandle) {}
void DisposeHandle(MemHandle) {}
double HostCos(double value) { return std::cos(value); }
double HostSqrt(double value) { return std::sqrt(value); }
int32_t HostSprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, 256, format, args);
  va_end(args);
  return written;
}
char* HostStrcpy(char* buffer, const char* text) { return std::strcpy(buffer, text); }

const HostUtilities kUtilities = {CopyPixels, NoHandle, LockHandle, UnlockHandle, DisposeHandle,
                                  HostCos,    HostSqrt, HostSprintf, HostStrcpy};

void RenderFrame(benchmark::State& state, bool deep, int32_t shutterAngle) {
  BenchHost host;
  host.slot = host.block;
  int32_t serviceBroker = 0;
  HostInput input{};
  input.interact = {nullptr, GoOn, ReportProgress, CheckoutParam, CheckinParam};
  input.utils = &kUtilities;
  input.effectRef = &host;
  input.quality = 1;
  input.timeStep = input.localTimeStep = 1;
  input.timeScale = 24;
  input.shutterAngle = shutterAngle;
  input.downsampleX = input.downsampleY = input.pixelAspect = {1, 1};
  input.serviceBroker = &serviceBroker;
  HostOutput output{};
  output.sequenceData = &host.slot;
  input.sequenceData = output.sequenceData;

  const int64_t rowBytes = int64_t{kWidth} * (deep ? 8 : 4);
  // An opaque grey source: the flakes in front show, the ones behind do not.
  std::vector<unsigned char> layerPixels(rowBytes * kHeight), outPixels(rowBytes * kHeight);
  for (size_t i = 0; i < layerPixels.size(); ++i) layerPixels[i] = (i % (deep ? 8 : 4)) < (deep ? 2 : 1) ? 0xFF : 0x30;
  std::vector<ParamRecord> records(8);
  std::vector<ParamRecord*> params(8);
  for (int i = 0; i < 8; ++i) {
    records[i].u.slider.value = kDefaults[i];
    params[i] = &records[i];
  }
  records[0].u.layer = PixelWorld{deep ? 1 : 0, 0, layerPixels.data(), rowBytes, kWidth, kHeight};
  PixelWorld out{deep ? 1 : 0, 0, outPixels.data(), rowBytes, kWidth, kHeight};
  const RenderJob job{&input, &output, params.data(), &out, true};

  int32_t time = 0;
  for (auto _ : state) {
    input.currentTime = time++;  // frames in order: the cache continues
    benchmark::DoNotOptimize(RenderSnow(job));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RenderStill16(benchmark::State& state) { RenderFrame(state, true, 0); }
void BM_RenderStill8(benchmark::State& state) { RenderFrame(state, false, 0); }
void BM_RenderMotionBlur16(benchmark::State& state) { RenderFrame(state, true, 1 << 15); }
void BM_RenderMotionBlur8(benchmark::State& state) { RenderFrame(state, false, 1 << 15); }

BENCHMARK(BM_RenderStill16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStill8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMotionBlur16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMotionBlur8)->Unit(benchmark::kMillisecond);

}  // namespace
