// The performance table: seven scenes rendered through the library's export
// by the production host, the one the command and the adapters render on
// (opaque grey source unless the scene says transparent, frames in order),
// each beside a bare memcpy of the same frame in the same run. Google
// Benchmark interleaves the repetitions of all of them, so a drift of the
// machine's speed touches copy and render alike; the medians make the table.
// Blended pixels per frame come from the counting build of the library, the
// times from the shipped one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "brivane_host/host.h"

namespace {

// Frames 0 .. kCycle - 1 over and over, in order; the counts are the mean
// over the same frames.
constexpr int32_t kCycle = 24;

struct Scene {
  const char* name;
  const char* what;
  int32_t width;
  int32_t height;
  brivane_host::Depth depth;
  int32_t shutterAngle;  // 16.16 share of a whole frame: 1 << 16 is 360 degrees
  int32_t quality;       // 1 high, 0 draft
  double amount;         // 0: the declared default
  double flakeSize;      // 0: the declared default
  bool transparent;
};

const std::vector<Scene>& Scenes() {
  using brivane_host::Depth;
  static const std::vector<Scene> scenes = {
      {"S1", "1920×1080 8-bit, default sliders", 1920, 1080, Depth::k8, 0, 1, 0, 0, false},
      {"S2", "1920×1080 16-bit, default sliders", 1920, 1080, Depth::k16, 0, 1, 0, 0, false},
      {"S3", "S2 with shutter angle 180, high quality", 1920, 1080, Depth::k16, 1 << 15, 1, 0, 0, false},
      {"S4", "3840×2160 16-bit, Amount 4000, Flake Size 20", 3840, 2160, Depth::k16, 0, 1, 4000, 20, false},
      {"S5", "S4 with shutter angle 360, high quality", 3840, 2160, Depth::k16, 1 << 16, 1, 4000, 20, false},
      {"S6", "S2 over a fully transparent layer", 1920, 1080, Depth::k16, 0, 1, 0, 0, true},
      {"S7", "S4 over a fully transparent layer", 3840, 2160, Depth::k16, 0, 1, 4000, 20, true},
  };
  return scenes;
}

int SliderIndex(const brivane_host::Host& host, const char* name) {
  const std::vector<ParamRecord>& declared = host.declaredParams();
  for (size_t i = 0; i < declared.size(); ++i)
    if (std::strncmp(declared[i].paramName, name, sizeof declared[i].paramName) == 0) return static_cast<int>(i + 1);
  throw std::runtime_error(std::string("the plug-in declares no slider '") + name + "'");
}

void Check(int32_t code, const char* what) {
  if (code != 0) throw std::runtime_error(std::string(what) + " failed with code " + std::to_string(code));
}

// One instance of the effect on one scene, with its buffers; it lives for the
// whole run, so the frames keep going in order across repetitions.
class SceneRun {
 public:
  SceneRun(brivane_host::PluginLibrary& library, const Scene& scene)
      : scene_(scene),
        host_(library),
        layer_(scene.width, scene.height, scene.depth),
        out_(scene.width, scene.height, scene.depth) {
    Check(host_.GlobalSetup(), "global setup");
    Check(host_.ParamSetup(), "parameter setup");
    if (scene.amount != 0) host_.SetSlider(SliderIndex(host_, "Amount"), Raw(scene.amount));
    if (scene.flakeSize != 0) host_.SetSlider(SliderIndex(host_, "Flake Size"), Raw(scene.flakeSize));
    Check(host_.SequenceSetup(), "sequence setup");
    const uint16_t full = brivane_host::FullScale(scene.depth);
    const uint16_t grey = static_cast<uint16_t>(full / 5);
    if (scene.transparent) layer_.Fill({0, 0, 0, 0});
    else layer_.Fill({full, grey, grey, grey});
    timing_.shutterAngle = scene.shutterAngle;
    timing_.quality = scene.quality;
  }
  ~SceneRun() { host_.SequenceSetdown(); }

  void RenderNextFrame() {
    Check(host_.Render(timing_, layer_, out_), "render");
    timing_.currentTime = (timing_.currentTime + 1) % kCycle;
  }

  void Copy() {
    const PixelWorld& from = layer_.world();
    PixelWorld& to = out_.world();
    std::memcpy(to.data, from.data, static_cast<size_t>(from.rowBytes) * static_cast<size_t>(from.height));
  }

  void* pixels() { return out_.world().data; }

 private:
  static brivane_host::SliderTrack Raw(double value) {
    return brivane_host::SliderTrack::Constant(static_cast<int32_t>(value * 65536.0));
  }

  Scene scene_;
  brivane_host::Host host_;
  brivane_host::PixelBuffer layer_;
  brivane_host::PixelBuffer out_;
  brivane_host::FrameTiming timing_;
};

// The mean number of pixels blended per frame over the frames of one cycle,
// by the counting library.
double BlendedPerFrame(brivane_host::PluginLibrary& counting, uint64_t (*takeCount)(), const Scene& scene) {
  SceneRun run(counting, scene);
  takeCount();
  for (int32_t frame = 0; frame < kCycle; ++frame) run.RenderNextFrame();
  return static_cast<double>(takeCount()) / kCycle;
}

// Collects the median of every benchmark while the console shows the runs.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medianMs_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Median wall time per iteration in milliseconds, or a negative value.
  double MedianMs(const std::string& name) const {
    const auto found = medianMs_.find(name);
    return found == medianMs_.end() ? -1.0 : found->second;
  }

 private:
  std::map<std::string, double> medianMs_;
};

std::string Count(double pixels) {
  char text[32];
  if (pixels >= 1e6) std::snprintf(text, sizeof text, "%.1f M", pixels / 1e6);
  else if (pixels >= 1e3) std::snprintf(text, sizeof text, "%.1f K", pixels / 1e3);
  else std::snprintf(text, sizeof text, "%.0f", pixels);
  return text;
}

std::string Fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Three significant digits or so, as a table wants them.
std::string Milliseconds(double ms) { return Fixed(ms, ms < 1 ? 3 : ms < 10 ? 2 : ms < 100 ? 1 : 0) + " ms"; }

}  // namespace

int main(int argc, char** argv) {
  // Defaults first, so that flags given on the command line override them.
  std::vector<char*> args = {argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=12", "--benchmark_enable_random_interleaving=true",
                            "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.1"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  try {
    brivane_host::PluginLibrary shipped(BRIVANE_PLUGIN_PATH);
    brivane_host::PluginLibrary counting(BRIVANE_COUNTING_PLUGIN_PATH);
    // The counter's export, from the handle the host already holds open.
    void* handle = dlopen(BRIVANE_COUNTING_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto* takeCount = handle ? reinterpret_cast<uint64_t (*)()>(dlsym(handle, "BrivaneTakeBlendCount")) : nullptr;
    if (takeCount == nullptr) throw std::runtime_error("the counting library has no BrivaneTakeBlendCount");

    std::map<std::string, double> blended;
    std::vector<std::unique_ptr<SceneRun>> runs;
    for (const Scene& scene : Scenes()) {
      blended[scene.name] = BlendedPerFrame(counting, takeCount, scene);
      runs.push_back(std::make_unique<SceneRun>(shipped, scene));
      SceneRun* run = runs.back().get();
      benchmark::RegisterBenchmark((std::string(scene.name) + "/copy").c_str(), [run](benchmark::State& state) {
        for (auto _ : state) {
          run->Copy();
          benchmark::DoNotOptimize(run->pixels());
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMillisecond)->UseRealTime();
      benchmark::RegisterBenchmark((std::string(scene.name) + "/render").c_str(), [run](benchmark::State& state) {
        for (auto _ : state) {
          run->RenderNextFrame();
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n| scene | what | copy | render | × copy | blended px/frame | ns per blended px |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Scene& scene : Scenes()) {
      const double copyMs = reporter.MedianMs(std::string(scene.name) + "/copy");
      const double renderMs = reporter.MedianMs(std::string(scene.name) + "/render");
      if (copyMs < 0 || renderMs < 0) continue;  // filtered out
      const double pixels = blended[scene.name];
      const std::string perPixel =
          pixels > 0 ? Fixed((renderMs - copyMs) * 1e6 / pixels, 2) : std::string("–");
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", scene.name, scene.what, Milliseconds(copyMs).c_str(),
                  Milliseconds(renderMs).c_str(), Fixed(renderMs / copyMs, 2).c_str(), Count(pixels).c_str(),
                  perPixel.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "scenes_table: %s\n", error.what());
    return 1;
  }
  return 0;
}
