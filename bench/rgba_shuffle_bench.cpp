// The channel shuffle of the 8-bit RGBA hosts (frei0r, MLT) over one 1080p
// frame, each way: the byte-by-byte reference beside the vector forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "brivane_adapters/rgba_shuffle.h"

namespace {

constexpr size_t kPixels = size_t{1920} * 1080;

using Shuffle = void (*)(const uint8_t*, uint8_t*, size_t);

void Run(benchmark::State& state, Shuffle shuffle, bool inPlace) {
  std::vector<uint8_t> from(kPixels * 4), to(kPixels * 4);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 131u);
  uint8_t* target = inPlace ? from.data() : to.data();
  for (auto _ : state) {
    shuffle(from.data(), target, kPixels);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels * 4));
}

void RequireAvx2(benchmark::State& state) {
  if (!brivane_adapters::AvxShuffleAvailable()) state.SkipWithError("no AVX2 on this processor");
}

void BM_RgbaToArgb_1080p_Scalar(benchmark::State& state) { Run(state, brivane_adapters::RgbaToArgbScalar, false); }
void BM_RgbaToArgb_1080p_Sse2(benchmark::State& state) { Run(state, brivane_adapters::RgbaToArgbSse2, false); }
void BM_RgbaToArgb_1080p_Avx2(benchmark::State& state) {
  RequireAvx2(state);
  if (brivane_adapters::AvxShuffleAvailable()) Run(state, brivane_adapters::RgbaToArgbAvx2, false);
}
void BM_RgbaToArgb_1080p_Chosen(benchmark::State& state) { Run(state, brivane_adapters::RgbaToArgb, false); }
void BM_ArgbToRgba_1080p_InPlace_Scalar(benchmark::State& state) {
  Run(state, brivane_adapters::ArgbToRgbaScalar, true);
}
void BM_ArgbToRgba_1080p_InPlace_Chosen(benchmark::State& state) { Run(state, brivane_adapters::ArgbToRgba, true); }

}  // namespace

BENCHMARK(BM_RgbaToArgb_1080p_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaToArgb_1080p_Sse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaToArgb_1080p_Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaToArgb_1080p_Chosen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgbToRgba_1080p_InPlace_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgbToRgba_1080p_InPlace_Chosen)->Unit(benchmark::kMicrosecond);
