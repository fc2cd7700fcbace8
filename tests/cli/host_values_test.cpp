// A command line decides every value the host hands the plug-in. Each case
// runs the render command in-process against the real plug-in and records
// what the stand-in host passed for every frame.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>

#include "hostsim/host.h"
#include "images/image_io.h"
#include "platform/process.h"
#include "commands/render_command.h"
#include "plan/render_request.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

// What the host held when the plug-in rendered one frame.
struct SeenFrame {
  int32_t frame = 0;
  HostInput input{};
  int32_t layerWidth = 0, layerHeight = 0;
  bool deep = false;
  std::array<uint16_t, 4> layerPixel{};
  std::map<int, int32_t> sliderRaw;  // 1..7, at currentTime
  // Checkouts of this render: {index, time, step, scale} and the raw value
  // the host answered.
  std::vector<std::pair<std::vector<int64_t>, int32_t>> checkouts;
};

class HostValuesTest : public ::testing::Test {
 protected:
  HostValuesTest() : library_(BRIVANE_PLUGIN_PATH), host_(library_) {
    EXPECT_EQ(host_.GlobalSetup(), 0);
    EXPECT_EQ(host_.ParamSetup(), 0);
  }

  // Runs `brivane render ARGS --quiet` in-process; with one instance unless
  // ARGS say --jobs, so that the checkouts come from that host's call log.
  // The frames come back in frame order.
  std::vector<SeenFrame> Render(std::vector<std::string> args) {
    if (std::find(args.begin(), args.end(), "--jobs") == args.end()) args.insert(args.end(), {"--jobs", "1"});
    args.push_back("--quiet");
    std::vector<const char*> argv = {"render"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    CLI::App app;
    RenderRequest request;
    AddRenderOptions(app, request, SliderFlags(host_.declaredParams()));
    app.parse(static_cast<int>(argv.size()), argv.data());

    std::vector<SeenFrame> seen;
    size_t callsBefore = host_.calls().size();
    RenderHooks hooks;
    hooks.afterRender = [&](int32_t frame, const brivane_host::Host& host, const hostsim::PixelBuffer& layer,
                            const hostsim::PixelBuffer&) {
      SeenFrame f;
      f.frame = frame;
      f.input = host.input();
      f.layerWidth = layer.width();
      f.layerHeight = layer.height();
      f.deep = layer.depth() == hostsim::Depth::k16;
      f.layerPixel = layer.Get(0, 0);
      for (int index = 1; index <= 7; ++index) f.sliderRaw[index] = host.SliderRawAt(index, f.input.currentTime);
      // The instances the command makes beyond this test's own keep no log.
      if (&host == &host_) {
        for (size_t i = callsBefore; i < host_.calls().size(); ++i) {
          const hostsim::CallEntry& call = host_.calls()[i];
          if (call.callback == hostsim::Callback::CheckoutParam)
            f.checkouts.push_back({call.args, host.SliderRawAt(static_cast<int>(call.args[0]),
                                                               static_cast<int32_t>(call.args[1]))});
        }
        callsBefore = host_.calls().size();
      }
      seen.push_back(f);
    };
    std::atomic<bool> cancelled{false};
    std::ostringstream checksums;
    EXPECT_EQ(RunRenderCommand(host_, request, cancelled, checksums, hooks), 0);
    std::sort(seen.begin(), seen.end(), [](const SeenFrame& a, const SeenFrame& b) { return a.frame < b.frame; });
    return seen;
  }

  hostsim::PluginLibrary library_;
  hostsim::Host host_;
};

constexpr int32_t kAmount = 1, kSpeed = 2, kFlakeSize = 5, kOpacity = 7;

// One row per rule: the command line and the host values of its last frame.
TEST_F(HostValuesTest, CommandLinesGiveTheseHostValues) {
  struct Case {
    std::vector<std::string> args;
    size_t frames;
    int32_t currentTime, timeStep, localTimeStep;
    uint32_t timeScale;
    int32_t shutterAngle, quality;
    uint32_t downsampleXDen, downsampleYDen;
    int32_t aspectNum;
    uint32_t aspectDen;
    int32_t layerWidth, layerHeight;
    std::map<int, int32_t> sliders;  // raw values at currentTime
  };
  const std::vector<Case> cases = {
      // Defaults: frame 0 of the backdrop, 24 fps, no blur, high quality, declared slider defaults.
      {{"--size", "64x36"}, 1, 0, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36,
       {{kAmount, 1000 << 16}, {kSpeed, 65536}, {kFlakeSize, 2 << 16}, {kOpacity, 32768}}},
      {{"--size", "64x36", "--frame", "5"}, 1, 5, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--frames", "3"}, 3, 2, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--frames", "4-6"}, 3, 6, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--fps", "30000/1001", "--frame", "3"}, 1, 3003, 1001, 1001, 30000, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--time-scale", "600", "--frame-duration", "25", "--layer-frame-duration", "-25", "--frame", "2"},
       1, 50, 25, -25, 600, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--fps", "25", "--time-scale", "90000", "--frame", "1"}, 1, 1, 1, 1, 90000, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--fps", "50/2", "--frame-duration", "3", "--frame", "1"}, 1, 3, 3, 3, 50, 0, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--shutter-angle", "180", "--quality", "draft"}, 1, 0, 1, 1, 24, 32768, 0, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--shutter-angle", "1"}, 1, 0, 1, 1, 24, 182, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--shutter-angle", "-90"}, 1, 0, 1, 1, 24, -16384, 1, 1, 1, 1, 1, 64, 36, {}},
      // The widest shutter taken, either way; a value past it is refused (ValuesAHostWouldNeverSend).
      {{"--size", "64x36", "--shutter-angle", "720"}, 1, 0, 1, 1, 24, 131072, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "64x36", "--shutter-angle", "-720"}, 1, 0, 1, 1, 24, -131072, 1, 1, 1, 1, 1, 64, 36, {}},
      {{"--size", "65x37", "--downsample", "2"}, 1, 0, 1, 1, 24, 0, 1, 2, 2, 1, 1, 33, 19, {}},
      {{"--size", "64x36", "--downsample", "3,2"}, 1, 0, 1, 1, 24, 0, 1, 3, 2, 1, 1, 22, 18, {}},
      {{"--size", "64x36", "--pixel-aspect", "10/11"}, 1, 0, 1, 1, 24, 0, 1, 1, 1, 10, 11, 64, 36, {}},
      // Constant sliders: llround(V * 65536); the ends of the valid ranges are taken.
      {{"--size", "64x36", "--amount", "12.5", "--opacity", "0.3", "--flake-size", "50", "--speed", "-30"},
       1, 0, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36,
       {{kAmount, 819200}, {kOpacity, 19661}, {kFlakeSize, 50 << 16}, {kSpeed, -30 * 65536}}},
      {{"--size", "64x36", "--amount", "32000", "--opacity", "0", "--speed", "30"}, 1, 0, 1, 1, 24, 0, 1, 1, 1, 1, 1,
       64, 36, {{kAmount, 0x7D000000}, {kOpacity, 0}, {kSpeed, 30 << 16}}},
      {{"--size", "64x36", "--speed", "0.2"}, 1, 0, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {{kSpeed, 13107}}},
      // Keyframes in p = time / D: before the first, between, after the last.
      {{"--size", "64x36", "--fps", "24/2", "--frame", "5", "--speed", "0:1,10:3"}, 1, 10, 2, 2, 24, 0, 1, 1, 1, 1, 1, 64, 36,
       {{kSpeed, 131072}}},
      {{"--size", "64x36", "--frame", "1", "--speed", "2:1,4:3"}, 1, 1, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {{kSpeed, 65536}}},
      {{"--size", "64x36", "--frame", "3", "--opacity", "2:0,4:1"}, 1, 3, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {{kOpacity, 32768}}},
      {{"--size", "64x36", "--frame", "9", "--speed", "2:1,4:3"}, 1, 9, 1, 1, 24, 0, 1, 1, 1, 1, 1, 64, 36, {{kSpeed, 196608}}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const std::vector<SeenFrame> seen = Render(c.args);
    ASSERT_EQ(seen.size(), c.frames);
    const SeenFrame& f = seen.back();
    EXPECT_EQ(f.input.currentTime, c.currentTime);
    EXPECT_EQ(f.input.timeStep, c.timeStep);
    EXPECT_EQ(f.input.localTimeStep, c.localTimeStep);
    EXPECT_EQ(f.input.timeScale, c.timeScale);
    EXPECT_EQ(f.input.shutterAngle, c.shutterAngle);
    EXPECT_EQ(f.input.quality, c.quality);
    EXPECT_EQ(f.input.downsampleX.num, 1);
    EXPECT_EQ(f.input.downsampleX.den, c.downsampleXDen);
    EXPECT_EQ(f.input.downsampleY.num, 1);
    EXPECT_EQ(f.input.downsampleY.den, c.downsampleYDen);
    EXPECT_EQ(f.input.pixelAspect.num, c.aspectNum);
    EXPECT_EQ(f.input.pixelAspect.den, c.aspectDen);
    EXPECT_EQ(f.layerWidth, c.layerWidth);
    EXPECT_EQ(f.layerHeight, c.layerHeight);
    for (const auto& [index, raw] : c.sliders) EXPECT_EQ(f.sliderRaw.at(index), raw) << "slider " << index;
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i].input.currentTime, (seen[0].frame + static_cast<int32_t>(i)) * c.timeStep);
  }
}

// A keyframed Speed is sampled at earlier frames too, and answers there
// with the interpolated value at each sampled time.
TEST_F(HostValuesTest, SampledTimesAnswerTheKeyframedValue) {
  const std::vector<SeenFrame> seen = Render({"--size", "64x36", "--fps", "24/2", "--frame", "5", "--speed", "0:1,10:3"});
  ASSERT_EQ(seen.size(), 1u);
  std::map<int64_t, int32_t> speedAt;
  for (const auto& [args, raw] : seen[0].checkouts) {
    EXPECT_EQ(args[2], 2) << "time step";
    EXPECT_EQ(args[3], 24) << "time scale";
    if (args[0] == kSpeed) speedAt[args[1]] = raw;
  }
  // p = t / 2: 1 + 0.2 p, rounded.
  EXPECT_EQ(speedAt, (std::map<int64_t, int32_t>{{2, 78643}, {4, 91750}, {6, 104858}, {8, 117965}, {10, 131072}}));
}

// Frames rendered in order after the first take the cached sums: no samples.
TEST_F(HostValuesTest, FramesInOrderSampleNothingAfterTheFirst) {
  const std::vector<SeenFrame> seen = Render({"--size", "64x36", "--frames", "3-6", "--speed", "0:1,10:2"});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].checkouts.size(), 6u);  // speed and frequency at 1, 2, 3
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i].checkouts.empty()) << seen[i].frame;
}

// Input files: sample conversion to the render depth, default depths, and
// the frames and rate an input brings.
TEST_F(HostValuesTest, InputsDecideLayerPixelsDepthFramesAndRate) {
  cli_test::ScratchDir dir;
  auto write = [&](const std::string& name, SampleType type, int channels, std::vector<double> pixel) {
    Image image;
    image.Allocate(3, 2, channels, type);
    for (size_t i = 0; i < image.SampleCount(); ++i) {
      const double v = pixel[i % pixel.size()];
      if (type == SampleType::kUInt8) image.u8[i] = static_cast<uint8_t>(v);
      else if (type == SampleType::kUInt16) image.u16[i] = static_cast<uint16_t>(v);
      else image.f32[i] = static_cast<float>(v);
    }
    WriteImage(dir / name, image);
    return dir / name;
  };
  struct Case {
    std::string input;
    std::vector<std::string> extra;
    bool deep;
    std::array<uint16_t, 4> pixel;  // A, R, G, B of layer pixel (0, 0)
  };
  const std::vector<Case> cases = {
      {write("rgba8.png", SampleType::kUInt8, 4, {10, 128, 255, 200}), {}, false, {200, 10, 128, 255}},
      {dir / "rgba8.png", {"--depth", "16"}, true, {25700, 1285, 16448, 32768}},
      {write("rgb16.png", SampleType::kUInt16, 3, {1, 32768, 65535}), {}, true, {32768, 1, 16384, 32768}},
      {dir / "rgb16.png", {"--depth", "8"}, false, {255, 0, 128, 255}},
      {write("grey8.png", SampleType::kUInt8, 1, {77}), {}, false, {255, 77, 77, 77}},
      {write("greya16.tif", SampleType::kUInt16, 2, {65535, 32768}), {}, true, {16384, 32768, 32768, 32768}},
      {write("float.tif", SampleType::kFloat, 4, {0.5, -1.0, 2.0, 0.25}), {}, true, {8192, 16384, 0, 32768}},
      {dir / "float.tif", {"--depth", "8"}, false, {64, 128, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + (c.extra.empty() ? "" : " " + c.extra[0] + " " + c.extra[1]));
    std::vector<std::string> args = {"--input", c.input, "--amount", "0"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::vector<SeenFrame> seen = Render(args);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].deep, c.deep);
    EXPECT_EQ(seen[0].layerPixel, c.pixel);
    EXPECT_EQ(seen[0].layerWidth, 3);
    EXPECT_EQ(seen[0].layerHeight, 2);
  }

  // A sequence renders all its frames, each at its own number.
  for (int frame : {4, 5, 6}) write("seq." + std::to_string(frame) + ".png", SampleType::kUInt8, 3, {frame * 10.0});
  const std::vector<SeenFrame> sequence = Render({"--input", dir / "seq.#.png", "--amount", "0"});
  ASSERT_EQ(sequence.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sequence[i].input.currentTime, static_cast<int32_t>(4 + i));
    EXPECT_EQ(sequence[i].layerPixel[1], (4 + i) * 10);
  }

  // A video renders all its frames at its own rate, unless --fps says otherwise.
  const auto ffmpeg = FindOnPath("ffmpeg");
  ASSERT_TRUE(ffmpeg) << "ffmpeg is needed for the video inputs";
  const std::string video = dir / "ntsc.mkv";
  ASSERT_EQ(cli_test::RunProgram(*ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x8:rate=30000/1001",
                                           "-frames:v", "3", "-c:v", "ffv1", "file:" + video})
                .exitCode,
            0);
  struct VideoCase {
    std::vector<std::string> extra;
    uint32_t timeScale;
    int32_t frameDuration;
  };
  for (const VideoCase& c : {VideoCase{{}, 30000, 1001}, VideoCase{{"--fps", "25"}, 25, 1}}) {
    SCOPED_TRACE(c.extra.empty() ? "video rate" : "--fps 25");
    std::vector<std::string> args = {"--input", video, "--amount", "0"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::vector<SeenFrame> frames = Render(args);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].input.timeScale, c.timeScale);
      EXPECT_EQ(frames[i].input.timeStep, c.frameDuration);
      EXPECT_EQ(frames[i].input.localTimeStep, c.frameDuration);
      EXPECT_EQ(frames[i].input.currentTime, static_cast<int32_t>(i) * c.frameDuration);
    }
  }
}

// A parallel render makes one instance per worker: each must get the setup
// and sliders the first one gets, so every frame sees the values it sees
// when one instance renders them all.
TEST_F(HostValuesTest, EveryInstanceOfAParallelRenderGetsTheSameValues) {
  // The fixture's host keeps the tracks of the look before, so every look
  // sets the same sliders.
  const std::vector<std::vector<std::string>> looks = {
      {"--size", "48x27", "--frames", "3-16", "--speed", "0:1,10:3", "--opacity", "2:0,12:1", "--amount", "40",
       "--flake-size", "3"},
      {"--size", "49x27", "--frames", "11", "--fps", "30000/1001", "--layer-frame-duration", "-1001",
       "--shutter-angle", "270", "--quality", "draft", "--downsample", "3,2", "--pixel-aspect", "10/11",
       "--speed", "2", "--opacity", "0.5", "--amount", "7", "--flake-size", "5"},
  };
  const auto values = [](const SeenFrame& f) {
    const HostInput& in = f.input;
    return std::vector<int64_t>{f.frame, in.currentTime, in.timeStep, in.localTimeStep, in.timeScale,
                                in.shutterAngle, in.quality, in.downsampleX.num, in.downsampleX.den,
                                in.downsampleY.num, in.downsampleY.den, in.pixelAspect.num, in.pixelAspect.den,
                                f.layerWidth, f.layerHeight, f.deep, f.layerPixel[0], f.layerPixel[1],
                                f.layerPixel[2], f.layerPixel[3]};
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look[1] + " " + look[3]);
    const std::vector<SeenFrame> one = Render(look);
    std::vector<std::string> four = look;
    four.insert(four.end(), {"--jobs", "4"});
    const std::vector<SeenFrame> parallel = Render(four);
    ASSERT_EQ(parallel.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(one[i].frame));
      EXPECT_EQ(values(parallel[i]), values(one[i]));
      EXPECT_EQ(parallel[i].sliderRaw, one[i].sliderRaw);
    }
  }
}

}  // namespace
}  // namespace brivane_cli
