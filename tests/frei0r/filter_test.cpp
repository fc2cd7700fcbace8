// The built filter, loaded by path and driven through its frei0r entry points
// as a host drives it, against the stand-in host rendering the same frames
// through the plug-in directly: the frames agree byte for byte whatever the
// order, the threads or the times the host passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "frei0r_module.h"
#include "hostsim/host.h"

namespace {

using frei0r_test::Frei0rModule;

constexpr unsigned kWidth = 96;
constexpr unsigned kHeight = 64;
constexpr size_t kPixels = size_t{kWidth} * kHeight;

// The filter's parameter indexes: the seven sliders, then the host values.
enum { kAmount, kSpeed, kAmplitude, kFrequency, kFlakeSize, kSourceDepth, kOpacity, kShutter, kQuality, kRate };

// A frame of the plate as frei0r bytes (R, G, B, A), different in every
// frame, with opaque and part-transparent halves.
std::vector<uint32_t> Plate(int frame) {
  std::vector<uint32_t> pixels(kPixels);
  auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < kWidth; ++x) {
      uint8_t* p = bytes + (size_t{y} * kWidth + x) * 4;
      p[0] = static_cast<uint8_t>(x * 7 + static_cast<unsigned>(frame) * 3);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = x < kWidth / 2 ? 255 : static_cast<uint8_t>(y * 9 + static_cast<unsigned>(frame));
    }
  }
  return pixels;
}

std::vector<uint8_t> ArgbOf(const std::vector<uint32_t>& rgba) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(rgba.data());
  std::vector<uint8_t> argb(rgba.size() * 4);
  for (size_t i = 0; i < rgba.size(); ++i) {
    argb[i * 4 + 0] = bytes[i * 4 + 3];
    argb[i * 4 + 1] = bytes[i * 4 + 0];
    argb[i * 4 + 2] = bytes[i * 4 + 1];
    argb[i * 4 + 3] = bytes[i * 4 + 2];
  }
  return argb;
}

// What the filter should draw: the stand-in host renders frames first..last
// in order through one instance, like `brivane render --frames first-last`.
struct Reference {
  std::map<int, double> sliders;  // effect index 1..7 -> value in its own units
  double shutterDegrees = 0.0;
  int32_t quality = 1;
  uint32_t timeScale = 25;
  int32_t frameDuration = 1;
};

std::map<int, std::vector<uint8_t>> ReferenceFrames(const Reference& settings, int first, int last) {
  hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  hostsim::Host host(library);
  host.SetLogCalls(false);
  EXPECT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(host.ParamSetup(), 0);
  for (const auto& [index, value] : settings.sliders) {
    host.SetSlider(index, hostsim::SliderTrack::Constant(hostsim::RawFromValue(value)));
  }
  EXPECT_EQ(host.SequenceSetup(), 0);
  std::map<int, std::vector<uint8_t>> frames;
  for (int frame = first; frame <= last; ++frame) {
    hostsim::PixelBuffer layer(kWidth, kHeight, hostsim::Depth::k8);
    hostsim::PixelBuffer out(kWidth, kHeight, hostsim::Depth::k8);
    layer.SetCanonicalBytes(ArgbOf(Plate(frame)));
    hostsim::FrameTiming timing;
    timing.currentTime = frame * settings.frameDuration;
    timing.timeStep = settings.frameDuration;
    timing.localTimeStep = settings.frameDuration;
    timing.timeScale = settings.timeScale;
    timing.shutterAngle = hostsim::RawFromValue(settings.shutterDegrees / 360.0);
    timing.quality = settings.quality;
    EXPECT_EQ(host.Render(timing, layer, out), 0);
    frames[frame] = out.CanonicalBytes();
  }
  host.SequenceSetdown();
  return frames;
}

// Everything the process writes to stderr while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class FilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new Frei0rModule(BRIVANE_FREI0R_FILTER_PATH); module_->init(); }
  static void TearDownTestSuite() {
    module_->deinit();
    delete module_;
  }
  static Frei0rModule& module() { return *module_; }

  // Renders frame `time` through `instance` into ARGB bytes.
  static std::vector<uint8_t> Update(f0r_instance_t instance, double time, int plateFrame) {
    const std::vector<uint32_t> in = Plate(plateFrame);
    std::vector<uint32_t> out(kPixels, 0xDEADBEEF);
    module().update(instance, time, in.data(), out.data());
    return ArgbOf(out);
  }

 private:
  static inline Frei0rModule* module_ = nullptr;
};

TEST_F(FilterTest, DescribesItselfAsAnRgbaFilterWithTheDeclaredSlidersAndThreeHostValues) {
  f0r_plugin_info_t info{};
  module().getPluginInfo(&info);
  EXPECT_STREQ(info.name, "brivane");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
  ASSERT_EQ(info.num_params, 10);
  const std::vector<std::pair<std::string, int>> expected = {
      {"Amount", F0R_PARAM_DOUBLE},       {"Speed", F0R_PARAM_DOUBLE},       {"Amplitude", F0R_PARAM_DOUBLE},
      {"Frequency", F0R_PARAM_DOUBLE},    {"Flake Size", F0R_PARAM_DOUBLE},  {"Source Depth", F0R_PARAM_DOUBLE},
      {"Opacity", F0R_PARAM_DOUBLE},      {"Shutter Angle", F0R_PARAM_DOUBLE}, {"Quality", F0R_PARAM_BOOL},
      {"Frame Rate", F0R_PARAM_STRING}};
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param{};
    module().getParamInfo(&param, i);
    EXPECT_EQ(param.name, expected[static_cast<size_t>(i)].first) << i;
    EXPECT_EQ(param.type, expected[static_cast<size_t>(i)].second) << i;
    if (param.type == F0R_PARAM_DOUBLE) {
      EXPECT_NE(std::string(param.explanation).find("0 to 1"), std::string::npos) << param.explanation;
    }
  }
  f0r_param_info_t amount{};
  module().getParamInfo(&amount, kAmount);
  EXPECT_NE(std::string(amount.explanation).find("0 to 1 maps to Amount 0 to 4000; 0 to 8 reach its whole range 0 to 32000"),
            std::string::npos)
      << amount.explanation;
}

TEST_F(FilterTest, DefaultsReadBackAsTheDeclaredDefaultsOverTheSliderTops) {
  f0r_instance_t instance = module().construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  const std::vector<std::pair<int, double>> defaults = {
      {kAmount, 1000.0 / 4000}, {kSpeed, 0.5},         {kAmplitude, 0.4}, {kFrequency, 1.0 / 3},
      {kFlakeSize, 0.4},        {kSourceDepth, 1.0},   {kOpacity, 0.5},   {kShutter, 0.0},
      {kQuality, 1.0}};
  for (const auto& [index, value] : defaults) {
    double read = -1;
    module().getParamValue(instance, &read, index);
    EXPECT_DOUBLE_EQ(read, value) << index;
  }
  char* rate = nullptr;
  module().getParamValue(instance, &rate, kRate);
  EXPECT_STREQ(rate, "auto");
  module().SetString(instance, kRate, "30000/1001");
  module().getParamValue(instance, &rate, kRate);
  EXPECT_STREQ(rate, "30000/1001");
  module().destruct(instance);
}

// One row: what the host sets and the times it passes, and what the
// command line would be told for the same frames.
struct FrameCase {
  const char* name;
  std::vector<std::pair<int, double>> values;
  const char* rate;  // Frame Rate, or null to leave it "auto"
  const char* timeUnit;  // BRIVANE_FREI0R_TIME_UNIT, or null
  std::vector<double> times;
  int firstFrame;  // the times are frames firstFrame, firstFrame + 1, ...
  Reference reference;
};

TEST_F(FilterTest, FramesEqualTheStandInHostsRenderOfTheSameSettings) {
  const std::vector<FrameCase> cases = {
      {"defaults at 25 fps, rate inferred", {}, nullptr, nullptr, {0.0, 0.04, 0.08, 0.12}, 0, {}},
      {"sliders and shutter at 30000/1001 from frame 10",
       {{kAmount, 0.5}, {kSpeed, 0.75}, {kFrequency, 0.5}, {kFlakeSize, 0.6}, {kSourceDepth, 0.5},
        {kOpacity, 0.8}, {kShutter, 0.5}},
       "30000/1001",
       nullptr,
       {10 * 1001 / 30000.0, 11 * 1001 / 30000.0, 12 * 1001 / 30000.0},
       10,
       {{{1, 2000}, {2, 1.5}, {4, 1.5}, {5, 3}, {6, 0.5}, {7, 0.8}}, 180, 1, 30000, 1001}},
      {"values beyond 0..1 reach the valid range: rising snow, 720 degrees, draft",
       {{kSpeed, -0.5}, {kAmplitude, 3.0}, {kShutter, 2.0}, {kQuality, 0.0}},
       "24",
       nullptr,
       {3 / 24.0, 4 / 24.0, 5 / 24.0},
       3,
       {{{2, -1}, {3, 15}}, 720, 0, 24, 1}},
      {"milliseconds by the override", {{kShutter, 0.25}}, "25", "ms", {80.0, 120.0, 160.0}, 2,
       {{}, 90, 1, 25, 1}},
      {"rate inferred as 30000/1001: frame 0 is the same at any rate without a shutter", {}, nullptr, nullptr,
       {0.0, 1001 / 30000.0, 2002 / 30000.0, 3003 / 30000.0}, 0, {{}, 0, 1, 30000, 1001}},
      {"times a little off the frame round to the nearest", {}, "25", nullptr, {0.0399, 0.0801, 0.1199}, 1, {}},
  };
  for (const FrameCase& row : cases) {
    SCOPED_TRACE(row.name);
    if (row.timeUnit != nullptr) setenv("BRIVANE_FREI0R_TIME_UNIT", row.timeUnit, 1);
    f0r_instance_t instance = module().construct(kWidth, kHeight);
    unsetenv("BRIVANE_FREI0R_TIME_UNIT");
    ASSERT_NE(instance, nullptr);
    for (const auto& [index, value] : row.values) module().SetDouble(instance, index, value);
    if (row.rate != nullptr) module().SetString(instance, kRate, row.rate);
    const int last = row.firstFrame + static_cast<int>(row.times.size()) - 1;
    const auto expected = ReferenceFrames(row.reference, row.firstFrame, last);
    for (size_t i = 0; i < row.times.size(); ++i) {
      const int frame = row.firstFrame + static_cast<int>(i);
      EXPECT_EQ(Update(instance, row.times[i], frame), expected.at(frame)) << "frame " << frame;
    }
    module().destruct(instance);
  }
}

TEST_F(FilterTest, OrderRepeatsAndThreadsGiveTheSamePixelsAsInOrder) {
  constexpr int kFrames = 12;
  const auto expected = ReferenceFrames({}, 0, kFrames - 1);
  const auto time = [](int frame) { return frame / 25.0; };

  // Shuffled with repeats, the rate inferred from the gaps (the first gap is
  // four frames: the rate stays 25).
  f0r_instance_t shuffled = module().construct(kWidth, kHeight);
  for (int frame : {7, 3, 3, 11, 0, 5, 6, 1, 11, 2, 10, 4, 9, 8}) {
    EXPECT_EQ(Update(shuffled, time(frame), frame), expected.at(frame)) << "shuffled frame " << frame;
  }
  module().destruct(shuffled);

  // Four instances on four threads, each with every fourth frame (as MLT's
  // parallel consumer does), and four threads on one instance at once (as
  // its sliced rendering does).
  f0r_instance_t shared = module().construct(kWidth, kHeight);
  module().SetString(shared, kRate, "25");
  std::vector<std::map<int, std::vector<uint8_t>>> results(8);
  std::vector<std::thread> threads;
  for (int worker = 0; worker < 4; ++worker) {
    threads.emplace_back([&, worker] {
      f0r_instance_t own = module().construct(kWidth, kHeight);
      module().SetString(own, kRate, "25");
      for (int frame = worker; frame < kFrames; frame += 4) results[worker][frame] = Update(own, time(frame), frame);
      module().destruct(own);
    });
    threads.emplace_back([&, worker] {
      for (int frame = kFrames - 1 - worker; frame >= 0; frame -= 4) {
        results[4 + worker][frame] = Update(shared, time(frame), frame);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  module().destruct(shared);
  for (size_t worker = 0; worker < results.size(); ++worker) {
    ASSERT_EQ(results[worker].size(), 3u);
    for (const auto& [frame, bytes] : results[worker]) {
      EXPECT_EQ(bytes, expected.at(frame)) << "worker " << worker << " frame " << frame;
    }
  }
}

TEST_F(FilterTest, UpdateTwoDrawsWhatUpdateDraws) {
  const auto expected = ReferenceFrames({{{1, 3000}}, 90, 1, 25, 1}, 0, 2);
  f0r_instance_t instance = module().construct(kWidth, kHeight);
  module().SetDouble(instance, kAmount, 0.75);
  module().SetDouble(instance, kShutter, 0.25);
  for (int frame = 0; frame <= 2; ++frame) {
    const std::vector<uint32_t> in = Plate(frame);
    std::vector<uint32_t> out(kPixels);
    module().update2(instance, frame / 25.0, in.data(), nullptr, nullptr, out.data());
    EXPECT_EQ(ArgbOf(out), expected.at(frame)) << frame;
  }
  module().destruct(instance);
}

TEST_F(FilterTest, AnUnusableTimeRendersTheNextExpectedFrameAndIsToldOnce) {
  const auto expected = ReferenceFrames({}, 0, 5);
  f0r_instance_t instance = module().construct(kWidth, kHeight);
  module().SetString(instance, kRate, "25");
  StderrCapture capture;
  // ffmpeg's broken time, NaN, a negative time, then a good one, then times
  // beyond the 32-bit host time.
  const std::vector<std::pair<double, int>> times = {
      {-3.689e20, 0}, {std::nan(""), 1}, {-2.0, 2}, {0.12, 3}, {1e300, 4}, {HUGE_VAL, 5}};
  for (const auto& [time, frame] : times) {
    EXPECT_EQ(Update(instance, time, frame), expected.at(frame)) << "time " << time;
  }
  module().destruct(instance);
  const std::string said = capture.Text();
  EXPECT_EQ(CountLines(said), 1) << said;
  EXPECT_NE(said.find("no frame time"), std::string::npos) << said;
}

TEST_F(FilterTest, AFrameRateThatIsNoRateIsToldOnceAndTheRateIsInferred) {
  const auto expected = ReferenceFrames({}, 0, 2);
  f0r_instance_t instance = module().construct(kWidth, kHeight);
  StderrCapture capture;
  module().SetString(instance, kRate, "fast");
  module().SetString(instance, kRate, "fast");
  for (int frame = 0; frame <= 2; ++frame) EXPECT_EQ(Update(instance, frame * 0.04, frame), expected.at(frame));
  module().destruct(instance);
  const std::string said = capture.Text();
  EXPECT_EQ(CountLines(said), 1) << said;
  EXPECT_NE(said.find("Frame Rate 'fast'"), std::string::npos) << said;
}

// A Frame Rate of 2^32 - 1 puts the second frame 171 million frames from time
// 0, whose motion took minutes to sum: such frames pass through, said once,
// and the frames within reach still render.
TEST_F(FilterTest, AFrameTooFarFromTimeZeroPassesThroughAndIsToldOnce) {
  Reference fast;
  fast.timeScale = 4294967295u;
  const auto expected = ReferenceFrames(fast, 0, 0);
  f0r_instance_t instance = module().construct(kWidth, kHeight);
  module().SetString(instance, kRate, "4294967295/1");
  StderrCapture capture;
  EXPECT_EQ(Update(instance, 0.0, 0), expected.at(0));
  for (const double time : {0.04, 0.08, 1e300}) {
    const std::vector<uint32_t> in = Plate(1);
    std::vector<uint32_t> out(kPixels, 0xDEADBEEF);
    module().update(instance, time, in.data(), out.data());
    EXPECT_EQ(out, in) << "time " << time;
  }
  EXPECT_EQ(Update(instance, 0.0, 0), expected.at(0));
  module().destruct(instance);
  const std::string said = capture.Text();
  EXPECT_EQ(CountLines(said), 2) << said;  // this, and the time that is no frame time
  EXPECT_NE(said.find("frame 171798692 at 4294967295/1 fps is 171798692 layer frames from time 0, and a frame sums "
                      "the snow's motion over at most 16777216 of them"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("such frames pass through unchanged"), std::string::npos) << said;
}

// The filter's parameter list as a host reads it: name, type, explanation.
std::vector<std::string> ParamList(Frei0rModule& module) {
  f0r_plugin_info_t info{};
  module.getPluginInfo(&info);
  std::vector<std::string> list;
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param{};
    module.getParamInfo(&param, i);
    list.push_back(std::string(param.name) + " | " + std::to_string(param.type) + " | " + param.explanation);
  }
  return list;
}

// A filter whose library cannot be used, whatever the reason: the same
// parameters in the same order as with it (so a host's settings still fit),
// frames passed through untouched, and one line that says why.
TEST(FilterWithoutLibrary, DeclaresTheSameParametersPassesFramesThroughAndSaysWhyOnce) {
  namespace fs = std::filesystem;
  std::vector<std::string> withLibrary;
  {
    Frei0rModule beside(BRIVANE_FREI0R_FILTER_PATH);
    ASSERT_EQ(beside.init(), 1);
    withLibrary = ParamList(beside);
    beside.deinit();
  }
  ASSERT_EQ(withLibrary.size(), 10u);

  struct LibraryCase {
    const char* name;
    std::function<void(const fs::path& library)> make;  // puts whatever stands at `library`
    const char* told;                                     // a part of the line the filter says
  };
  const auto copyOf = [](const char* from, size_t bytes) {
    return [=](const fs::path& library) {
      std::ifstream in(from, std::ios::binary);
      std::string data(bytes, '\0');
      in.read(data.data(), static_cast<std::streamsize>(bytes));
      std::ofstream(library, std::ios::binary).write(data.data(), in.gcount());
    };
  };
  const LibraryCase cases[] = {
      {"missing", [](const fs::path&) {}, "No such file"},
      {"empty", [](const fs::path& library) { std::ofstream{library}; }, "cannot load plug-in"},
      {"a folder", [](const fs::path& library) { fs::create_directories(library); }, "cannot load plug-in"},
      // The filter itself: a shared library without the plug-in's exports.
      {"lacking the exports",
       [](const fs::path& library) { fs::copy_file(BRIVANE_FREI0R_FILTER_PATH, library); },
       "does not export MainEntry"},
      // Cut inside its first header; a cut further on is the loader's file check.
      {"cut short", copyOf(BRIVANE_PLUGIN_PATH, 48), "cannot load plug-in"},
      {"declaring other sliders",
       [](const fs::path& library) { fs::copy_file(BRIVANE_FAKE_PLUGIN_PATH, library); },
       "otherwise than this filter was built for ('Amount')"},
  };
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::temp_directory_path() /
                            ("brivane-frei0r-alone-" + std::to_string(getpid()) + "-" + std::to_string(&c - cases));
    fs::remove_all(folder);
    fs::create_directories(folder / "brivane");
    const fs::path copy = folder / "brivane.so";
    fs::copy_file(BRIVANE_FREI0R_FILTER_PATH, copy);
    c.make(folder / "brivane" / "libbrivane.so");
    std::string said;
    {
      StderrCapture capture;
      Frei0rModule alone(copy.string());
      EXPECT_EQ(alone.init(), 1);
      EXPECT_EQ(ParamList(alone), withLibrary);
      for (int round = 0; round < 2; ++round) {
        f0r_instance_t instance = alone.construct(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        // The README's ffmpeg values, and a string where the string goes.
        const double values[] = {0.5, 0.5, 0.4, 0.3333, 0.4, 1, 0.6, 0.5, 1};
        for (int i = 0; i < 9; ++i) alone.SetDouble(instance, i, values[i]);
        alone.SetString(instance, kRate, "25");
        double read = -1;
        alone.getParamValue(instance, &read, kOpacity);
        EXPECT_EQ(read, 0.6);
        for (int frame = 0; frame < 3; ++frame) {
          const std::vector<uint32_t> in = Plate(frame);
          std::vector<uint32_t> out(kPixels, 0);
          alone.update(instance, frame / 25.0, in.data(), out.data());
          EXPECT_EQ(out, in) << frame;
        }
        alone.destruct(instance);
      }
      alone.deinit();
      said = capture.Text();
    }
    fs::remove_all(folder);
    EXPECT_EQ(CountLines(said), 1) << said;
    EXPECT_NE(said.find((folder / "brivane" / "libbrivane.so").string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.told), std::string::npos) << said;
    EXPECT_NE(said.find("frames pass through unchanged"), std::string::npos) << said;
  }
}

// The library beside the filter cut short: one line names it and what is
// wrong, and frames pass through; loading it used to end the host with SIGBUS.
TEST(FilterWithCutLibrary, PassesFramesThroughAndSaysWhyOnce) {
  std::ifstream file(BRIVANE_PLUGIN_PATH, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 20000u);
  for (const size_t cut : {size_t{5000}, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    // A folder of its own each time: the host loads each copy anew.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("brivane-frei0r-cut-" + std::to_string(getpid()) + "-" + std::to_string(cut));
    std::filesystem::create_directories(folder / "brivane");
    const std::filesystem::path copy = folder / "brivane.so";
    std::filesystem::copy_file(BRIVANE_FREI0R_FILTER_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "brivane" / "libbrivane.so", std::ios::binary) << whole.substr(0, cut);
    std::string said;
    {
      StderrCapture capture;
      Frei0rModule filter(copy.string());
      EXPECT_EQ(filter.init(), 1);
      f0r_instance_t instance = filter.construct(kWidth, kHeight);
      ASSERT_NE(instance, nullptr);
      for (int frame = 0; frame < 3; ++frame) {
        const std::vector<uint32_t> in = Plate(frame);
        std::vector<uint32_t> out(kPixels, 0);
        filter.update(instance, frame / 25.0, in.data(), out.data());
        EXPECT_EQ(out, in) << frame;
      }
      filter.destruct(instance);
      filter.deinit();
      said = capture.Text();
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(CountLines(said), 1) << said;
    EXPECT_NE(said.find("cannot load plug-in '" + (folder / "brivane" / "libbrivane.so").string() + "': "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("-byte file: it is cut short or damaged; frames pass through unchanged"), std::string::npos)
        << said;
  }
}

}  // namespace
