// The 16-bit conversions of one 1920 x 1080 frame of A,R,G,B words, in place
// as the GStreamer element runs them around every ARGB64 render: into the
// effect's scale and back, in each form (the element takes the widest).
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

void BM_IntoEffectScale(benchmark::State& state, brivane_host::SampleScaleForm form) {
  if (!brivane_host::HasSampleScaleForm(form)) return state.SkipWithError("not on this processor");
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    brivane_host::HostWordsFromSamples16(form, words.data(), words.data(), words.size());
    benchmark::ClobberMemory();
  }
}

void BM_OutOfEffectScale(benchmark::State& state, brivane_host::SampleScaleForm form) {
  if (!brivane_host::HasSampleScaleForm(form)) return state.SkipWithError("not on this processor");
  std::vector<uint16_t> words = Frame();
  for (auto _ : state) {
    brivane_host::Samples16FromHostWords(form, words.data(), words.data(), words.size());
    benchmark::ClobberMemory();
  }
}

}  // namespace

using brivane_host::SampleScaleForm;
BENCHMARK_CAPTURE(BM_IntoEffectScale, avx2, SampleScaleForm::kAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IntoEffectScale, sse2, SampleScaleForm::kSse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IntoEffectScale, word_by_word, SampleScaleForm::kWordByWord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OutOfEffectScale, avx2, SampleScaleForm::kAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OutOfEffectScale, sse2, SampleScaleForm::kSse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OutOfEffectScale, word_by_word, SampleScaleForm::kWordByWord)->Unit(benchmark::kMillisecond);
