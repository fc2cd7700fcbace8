// The frei0r filter's update of a 1920 x 1080 frame, loaded by path and driven
// through its entry points as ffmpeg drives it: frames in order, default
// sliders, still and with a 180 degree shutter, over an opaque plate. Beside
// it the copy of one frame, the floor of any pass over its bytes: the two
// RGBA <-> ARGB shuffles cost at least two of these however they are written.
// BM_RenderStill8 and BM_RenderMotionBlur8 (render_bench) are the effect's
// own share of the update.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace {

constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;
constexpr size_t kPixels = size_t{kWidth} * kHeight;
constexpr int kShutterIndex = 7;

template <class Fn>
Fn Entry(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("the filter does not export ") + name);
  Fn function;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

void UpdateFrames(benchmark::State& state, double shutter) {
  // This process is no host the filter knows: say that its rows are packed.
  setenv("BRIVANE_FREI0R_ROW_ALIGN", "1", 1);
  void* library = dlopen(BRIVANE_FREI0R_FILTER_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    state.SkipWithError(dlerror());
    return;
  }
  const auto init = Entry<int (*)()>(library, "f0r_init");
  const auto deinit = Entry<void (*)()>(library, "f0r_deinit");
  const auto construct = Entry<f0r_instance_t (*)(unsigned, unsigned)>(library, "f0r_construct");
  const auto destruct = Entry<void (*)(f0r_instance_t)>(library, "f0r_destruct");
  const auto setParam = Entry<void (*)(f0r_instance_t, f0r_param_t, int)>(library, "f0r_set_param_value");
  const auto update = Entry<void (*)(f0r_instance_t, double, const uint32_t*, uint32_t*)>(library, "f0r_update");
  init();
  f0r_instance_t instance = construct(kWidth, kHeight);
  setParam(instance, &shutter, kShutterIndex);
  char rate[] = "25";
  char* rateValue = rate;
  setParam(instance, &rateValue, kShutterIndex + 2);

  const std::vector<uint32_t> in(kPixels, 0xFF333333u);  // opaque grey, as R, G, B, A bytes
  std::vector<uint32_t> out(kPixels);
  // Seconds, as a host other than ffmpeg counts them.
  int frame = 0;
  for (auto _ : state) {
    update(instance, frame / 25.0, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    ++frame;
  }
  state.SetItemsProcessed(state.iterations());
  destruct(instance);
  deinit();
  dlclose(library);
  unsetenv("BRIVANE_FREI0R_ROW_ALIGN");
}

void BM_Frei0rUpdateStill(benchmark::State& state) { UpdateFrames(state, 0.0); }
void BM_Frei0rUpdateMotionBlur(benchmark::State& state) { UpdateFrames(state, 0.5); }

void BM_CopyOneFrame(benchmark::State& state) {
  const std::vector<uint32_t> in(kPixels, 0xFF333333u);
  std::vector<uint32_t> out(kPixels);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kPixels * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Frei0rUpdateStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frei0rUpdateMotionBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
