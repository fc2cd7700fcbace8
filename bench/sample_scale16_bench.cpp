// The 16-bit conversions of one 1920 x 1080 frame of A,R,G,B words, in place
// as the GStreamer element runs them around every ARGB64 render: into the
// effect's scale and back, in the vector form it uses and word by word.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "brivane_host/sample_scale16.h"

namespace {

constexpr size_t kWords = size_t{1920} * 1080 * 4;

std::vector<uint16_t> Frame() {
  std::vector<uint16_t> words(kWords);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 40503u);
  return words;
}

void BM_IntoEffectScale(benchmark::State& state) {
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    brivane_host::HostWordsFromSamples16(words.data(), words.data(), words.size());
    benchmark::ClobberMemory();
  }
}

void BM_OutOfEffectScale(benchmark::State& state) {
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    brivane_host::Samples16FromHostWords(words.data(), words.data(), words.size());
    benchmark::ClobberMemory();
  }
}

void BM_IntoEffectScaleWordByWord(benchmark::State& state) {
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    for (uint16_t& word : words) word = brivane_host::HostWordFromSample16(word);
    benchmark::ClobberMemory();
  }
}

void BM_OutOfEffectScaleWordByWord(benchmark::State& state) {
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    for (uint16_t& word : words) word = brivane_host::Sample16FromHostWord(word);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_IntoEffectScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutOfEffectScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntoEffectScaleWordByWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutOfEffectScaleWordByWord)->Unit(benchmark::kMillisecond);
