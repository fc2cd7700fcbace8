// Flake splats of a few radii in both depths, through the inlined operator
// (the template with a functor type) and through a BlendFn pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "raster/pixel_traits.h"
#include "raster/splat_flake.h"

namespace brivane {

namespace {

constexpr int32_t kSize = 512;
constexpr RenderScale kUnitScale{1.0, 1.0, 1.0f, 1.0f, 1.0f, 1.0f};

template <class Pixel>
struct BenchBuffer {
  std::vector<Pixel> pixels;
  PixelWorld world{};

  BenchBuffer() : pixels(static_cast<size_t>(kSize) * kSize) {
    using Channel = typename PixelTraits<Pixel>::Channel;
    const Channel half = static_cast<Channel>(PixelTraits<Pixel>::kFullScale / 2);
    for (Pixel& p : pixels) p = Pixel{half, half, half, half};
    world.worldFlags = PixelTraits<Pixel>::kDepth.worldFlags;
    world.data = pixels.data();
    world.rowBytes = static_cast<int64_t>(kSize) * static_cast<int64_t>(sizeof(Pixel));
    world.width = kSize;
    world.height = kSize;
  }
};

template <class Pixel>
Pixel Flake() {
  using Channel = typename PixelTraits<Pixel>::Channel;
  const Channel full = static_cast<Channel>(PixelTraits<Pixel>::kFullScale);
  return Pixel{static_cast<Channel>(full / 3), full, full, full};
}

// Small steps of the centre keep every splat slightly different.
float Wobble(int64_t i) { return static_cast<float>(i & 7) * 0.125f; }

template <class Pixel>
void BM_SplatInlined(benchmark::State& state) {
  BenchBuffer<Pixel> buffer;
  const float radius = static_cast<float>(state.range(0));
  const Pixel flake = Flake<Pixel>();
  int64_t i = 0;
  for (auto _ : state) {
    const float c = 256.0f + Wobble(i++);
    SplatFlake(kUnitScale, radius, c, c, flake, buffer.world, typename PixelTraits<Pixel>::Over());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

template <class Pixel>
void SplatThroughPointer(float radius, float c, Pixel flake, const PixelWorld& world);
template <>
void SplatThroughPointer(float radius, float c, Pixel16 flake, const PixelWorld& world) {
  SplatFlake16(kUnitScale, radius, c, c, flake, world, PixelTraits<Pixel16>::kOver);
}
template <>
void SplatThroughPointer(float radius, float c, Pixel8 flake, const PixelWorld& world) {
  SplatFlake8(kUnitScale, radius, c, c, flake, world, PixelTraits<Pixel8>::kOver);
}

template <class Pixel>
void BM_SplatPointer(benchmark::State& state) {
  BenchBuffer<Pixel> buffer;
  const float radius = static_cast<float>(state.range(0));
  const Pixel flake = Flake<Pixel>();
  int64_t i = 0;
  for (auto _ : state) {
    SplatThroughPointer(radius, 256.0f + Wobble(i++), flake, buffer.world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SplatInlined<Pixel16>)->Arg(1)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_SplatPointer<Pixel16>)->Arg(1)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_SplatInlined<Pixel8>)->Arg(1)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_SplatPointer<Pixel8>)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

}  // namespace brivane
