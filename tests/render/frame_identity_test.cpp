// Whole frames of random scenes, rendered by the shipped plug-in and by test
// builds of it that force one rasteriser form (the literal reference, SSE2,
// AVX2) for every render: the same bytes, and the same calls to the host in
// the same order (progress reports, cosines, square roots).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "params/slider_table.h"
#include "raster/raster_path.h"

namespace brivane {

namespace {

using hostsim::Depth;
using hostsim::FrameTiming;
using hostsim::PixelBuffer;

struct Build {
  const char* name;
  const char* path;
  RasterPath needs;
};

std::vector<Build> Builds() {
  std::vector<Build> builds = {{"shipped", BRIVANE_PLUGIN_PATH, RasterPath::kSse2},
                               {"reference", BRIVANE_FORCED_REFERENCE_PATH, RasterPath::kReference},
                               {"SSE2", BRIVANE_FORCED_SSE2_PATH, RasterPath::kSse2},
                               {"AVX2", BRIVANE_FORCED_AVX2_PATH, RasterPath::kAvx2}};
  std::vector<Build> here;
  for (const Build& b : builds) {
    if (ProcessorRuns(b.needs)) here.push_back(b);
  }
  return here;
}

enum class Layer { kOpaque, kTransparent, kPartial };

struct Scene {
  int32_t width, height;
  Depth depth;
  Layer layer;
  double sliders[kParamCount];  // index 1..kSliderCount
  FrameTiming timing;
  std::vector<int32_t> frames;
  int failProgressAt;  // 0: progress always answers 0
  std::string Describe() const {
    std::string s = std::to_string(width) + "x" + std::to_string(height) +
                    (depth == Depth::k16 ? " 16-bit" : " 8-bit") +
                    (layer == Layer::kOpaque ? " opaque" : layer == Layer::kTransparent ? " transparent" : " partial");
    for (int i = 1; i < kParamCount; ++i) s += " p" + std::to_string(i) + "=" + std::to_string(sliders[i]);
    s += " shutter=" + std::to_string(timing.shutterAngle) + " quality=" + std::to_string(timing.quality);
    s += " down=" + std::to_string(timing.downsampleX.num) + "/" + std::to_string(timing.downsampleX.den) + "," +
         std::to_string(timing.downsampleY.num) + "/" + std::to_string(timing.downsampleY.den);
    s += " aspect=" + std::to_string(timing.pixelAspect.num) + "/" + std::to_string(timing.pixelAspect.den);
    return s;
  }
};

Scene RandomScene(uint32_t seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  Scene s{};
  s.width = 40 + pick(260);
  s.height = 30 + pick(170);
  s.depth = pick(2) == 0 ? Depth::k8 : Depth::k16;
  s.layer = static_cast<Layer>(pick(3));
  s.sliders[kParamIndexAmount] = pick(4) == 0 ? uniform(0.0, 20.0) : uniform(20.0, 1500.0);
  s.sliders[kParamIndexSpeed] = uniform(-30.0, 30.0);
  s.sliders[kParamIndexAmplitude] = pick(4) == 0 ? 0.0 : uniform(0.0, 50.0);
  s.sliders[kParamIndexFrequency] = uniform(0.0, 10.0);
  s.sliders[kParamIndexFlakeSize] = pick(5) == 0 ? uniform(0.0, 1.0) : uniform(0.0, 30.0);
  s.sliders[kParamIndexSourceDepth] = uniform(0.0, 1.0);
  s.sliders[kParamIndexOpacity] = pick(6) == 0 ? 1.0 : uniform(0.0, 1.0);
  const int32_t shutters[] = {0, 0, 1 << 14, 1 << 15, 1 << 16, -(1 << 15)};
  s.timing.shutterAngle = shutters[pick(6)];
  s.timing.quality = pick(2);
  const HostRational downs[] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}};
  s.timing.downsampleX = downs[pick(4)];
  s.timing.downsampleY = downs[pick(4)];
  const HostRational aspects[] = {{1, 1}, {10, 11}, {2, 1}, {4, 3}};
  s.timing.pixelAspect = aspects[pick(4)];
  s.timing.localTimeStep = s.timing.timeStep = 1 + pick(3);
  s.timing.timeScale = 24;
  s.frames = {0, 1, 2 + pick(40)};
  s.failProgressAt = pick(8) == 0 ? 1 + pick(4) : 0;
  return s;
}

PixelBuffer MakeLayer(const Scene& s) {
  PixelBuffer layer(s.width, s.height, s.depth);
  const uint16_t full = hostsim::FullScale(s.depth);
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      uint16_t alpha = full;
      if (s.layer == Layer::kTransparent) alpha = 0;
      if (s.layer == Layer::kPartial) alpha = static_cast<uint16_t>((x * 7 + y * 3) % 4 == 0 ? 0 : full * ((x + y) % 5) / 4);
      layer.Set(x, y, {alpha, static_cast<uint16_t>(full * (x % 7) / 8), static_cast<uint16_t>(full * (y % 5) / 8),
                       static_cast<uint16_t>(full / 4)});
    }
  }
  return layer;
}

struct Outcome {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int32_t> codes;
  std::vector<std::string> calls;
};

Outcome RenderWith(hostsim::PluginLibrary& library, const Scene& s, const PixelBuffer& source) {
  hostsim::Host host(library);
  host.SetLogMathCalls(true);
  EXPECT_EQ(host.ParamSetup(), 0);
  EXPECT_EQ(host.SequenceSetup(), 0);
  for (int i = 1; i < kParamCount; ++i) host.SetSlider(i, hostsim::SliderTrack::Constant(hostsim::RawFromValue(s.sliders[i])));
  Outcome outcome;
  PixelBuffer layer = source;
  for (const int32_t frame : s.frames) {
    host.ClearCalls();
    if (s.failProgressAt != 0) host.FailCall(hostsim::Callback::ReportProgress, s.failProgressAt, 7);
    FrameTiming timing = s.timing;
    timing.currentTime = frame * timing.timeStep;
    PixelBuffer out(s.width, s.height, s.depth, 3 * (s.depth == Depth::k16 ? 8 : 4), true);
    outcome.codes.push_back(host.Render(timing, layer, out));
    EXPECT_TRUE(out.PaddingIntact());
    outcome.frames.push_back(out.CanonicalBytes());
    for (const hostsim::CallEntry& call : host.calls()) outcome.calls.push_back(call.ToString());
    host.ClearFailures();
  }
  EXPECT_EQ(host.SequenceSetdown(), 0);
  return outcome;
}

TEST(FrameIdentity, EveryRasteriserFormDrawsTheSameFrames) {
  const std::vector<Build> builds = Builds();
  ASSERT_GE(builds.size(), 3u);
  std::vector<std::unique_ptr<hostsim::PluginLibrary>> libraries;
  for (const Build& b : builds) libraries.push_back(std::make_unique<hostsim::PluginLibrary>(b.path));
  ASSERT_STREQ(builds[1].name, "reference");

  int drawn = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const Scene scene = RandomScene(seed);
    SCOPED_TRACE(::testing::Message() << "scene " << seed << ": " << scene.Describe());
    const PixelBuffer layer = MakeLayer(scene);
    const Outcome reference = RenderWith(*libraries[1], scene, layer);
    const std::vector<uint8_t> source = layer.CanonicalBytes();
    for (const std::vector<uint8_t>& frame : reference.frames) drawn += frame != source ? 1 : 0;
    for (size_t i = 0; i < builds.size(); ++i) {
      if (i == 1) continue;
      SCOPED_TRACE(builds[i].name);
      const Outcome other = RenderWith(*libraries[i], scene, layer);
      EXPECT_EQ(other.codes, reference.codes);
      ASSERT_EQ(other.frames.size(), reference.frames.size());
      for (size_t f = 0; f < other.frames.size(); ++f) EXPECT_TRUE(other.frames[f] == reference.frames[f]) << "frame " << f;
      EXPECT_EQ(other.calls, reference.calls);
    }
  }
  // Most frames show snow; a table of empty frames would prove nothing.
  EXPECT_GT(drawn, 100);
}

}  // namespace

}  // namespace brivane
