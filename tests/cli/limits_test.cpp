// What brivane refuses before it starts: a frame too large for memory,
// judged from the file's header, the video's probe or --size before any
// pixel is allocated; values a host would never send, judged against
// the ranges the plug-in declares; and video rates the encoder cannot take. Each refusal is one line, its exit code,
// nothing written, and (for the frames) little memory taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/cli_error.h"
#include "values/frame_limit.h"
#include "hostsim/host.h"
#include "images/image_io.h"
#include "platform/process.h"
#include "plan/render_request.h"
#include "run_brivane.h"
#include "values/value_parsing.h"
#include "plan/value_ranges.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

// A refused frame is never allocated. The program and its image libraries
// take some 130 MB of their own; the bombs here would take gigabytes.
constexpr long kSmallRunKb = 400 * 1024;

void AppendBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendBig32(png, static_cast<uint32_t>(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBig32(png, Crc32(png.data() + typeAt, data.size() + 4));
}

// A well-formed PNG of a few hundred bytes whose IHDR claims width x height:
// every chunk's CRC is right, and the image data is a valid zlib stream of
// one stored block of zero bytes (the first rows; the rest is missing).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBig32(header, width);
  AppendBig32(header, height);
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  constexpr uint16_t kZeros = 256;
  std::vector<uint8_t> zlib = {0x78, 0x01, 0x01, kZeros & 0xFF, kZeros >> 8, static_cast<uint8_t>(~kZeros & 0xFF),
                               static_cast<uint8_t>((~kZeros >> 8) & 0xFF)};
  zlib.insert(zlib.end(), kZeros, 0);
  AppendBig32(zlib, (uint32_t{kZeros} << 16) | 1u);  // Adler-32 of the zeros
  AppendChunk(png, "IDAT", zlib);
  AppendChunk(png, "IEND", {});
  return png;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WriteGreyPng(const std::string& path, int32_t width, int32_t height) {
  Image image;
  image.Allocate(width, height, 3, SampleType::kUInt8);
  WriteImage(path, image);
}

TEST(FrameLimitTest, FramesUpToTheLimitAreAdmitted) {
  struct Case {
    int32_t maxMegapixels;
    int64_t width, height;
    bool admitted;
  };
  const Case cases[] = {
      {kDefaultMaxMegapixels, 16384, 8640, true},  // 16K, both common widths
      {kDefaultMaxMegapixels, 15360, 8640, true},
      {kDefaultMaxMegapixels, 15000, 10000, true},  // exactly at the limit
      {kDefaultMaxMegapixels, 15001, 10000, false},
      {kDefaultMaxMegapixels, 20000, 20000, false},
      {kDefaultMaxMegapixels, 30000, 30000, false},
      {kDefaultMaxMegapixels, 32768, 32768, false},
      {kDefaultMaxMegapixels, 2147483647, 2147483647, false},  // no overflow in the product
      {1, 1000, 1000, true},
      {1, 1001, 1000, false},
      {1000, 20000, 20000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.maxMegapixels));
    const FrameLimit limit{c.maxMegapixels};
    try {
      CheckFrameSize(limit, "input image 'a.png'", c.width, c.height, kExitUsage);
      EXPECT_TRUE(c.admitted) << "admitted";
    } catch (const CliError& error) {
      EXPECT_FALSE(c.admitted) << error.what();
      EXPECT_EQ(error.exitCode(), kExitUsage);
      const std::string message = error.what();
      EXPECT_NE(message.find("input image 'a.png' is too large: " + std::to_string(c.width) + "x" +
                             std::to_string(c.height)),
                std::string::npos)
          << message;
      EXPECT_NE(message.find("over the limit of " + std::to_string(c.maxMegapixels) + " megapixels"),
                std::string::npos)
          << message;
    }
  }
  // A frame just over the limit never reads as the limit itself.
  try {
    CheckFrameSize(FrameLimit{}, "--size", 15001, 10000);
    ADD_FAILURE() << "admitted";
  } catch (const CliError& error) {
    EXPECT_NE(std::string(error.what()).find("150.1 megapixels"), std::string::npos) << error.what();
    EXPECT_EQ(error.exitCode(), kExitFailure);
  }
}

// Every frame source checks the size it learns before it allocates: a
// still's and a sequence's header, a video's probe, the backdrop's --size.
TEST(FrameLimitTest, FramesOverTheLimitAreRefusedBeforeAnyPixelIsAllocated) {
  ScratchDir dir;
  WriteBytes(dir / "bomb.png", PngClaiming(30000, 30000, 8, 2));       // RGB, the 51 KB bomb's header
  WriteBytes(dir / "big16.png", PngClaiming(20000, 20000, 16, 6));     // 16-bit RGBA
  WriteBytes(dir / "plate.0000.png", PngClaiming(30000, 30000, 8, 6));  // a sequence's first frame
  WriteBytes(dir / "plate.0001.png", PngClaiming(30000, 30000, 8, 6));
  WriteGreyPng(dir / "small.png", 1200, 1000);
  const std::string video = dir / "wide.mp4";
  const bool videos = FindOnPath("ffmpeg").has_value() && FindOnPath("ffprobe").has_value();
  if (videos) {
    const RunResult made = RunBrivane({"render", "--size", "1280x800", "--frames", "2", "--amount", "0", "--quiet",
                                       "--out", video});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  const std::vector<std::string> before = dir.Files();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // empty: the frame is admitted and rendered
  };
  std::vector<Case> cases = {
      {{"--input", dir / "bomb.png"}, 1,
       "input image '" + dir / "bomb.png" +
           "' is too large: 30000x30000 is 900.0 megapixels, over the limit of 150 megapixels (--max-megapixels)"},
      {{"--input", dir / "big16.png", "--depth", "16"}, 1, "20000x20000 is 400.0 megapixels, over the limit of 150"},
      {{"--input", dir / "plate.%04d.png"}, 1,
       "input frame '" + dir / "plate.0000.png" + "' is too large: 30000x30000"},
      {{"--size", "32768x32768"}, 2, "the backdrop (--size) is too large: 32768x32768 is 1073.8 megapixels, over the "
                                     "limit of 150 megapixels"},
      {{"--size", "2001x1000", "--max-megapixels", "2"}, 2, "2001x1000 is 2.1 megapixels, over the limit of 2"},
      {{"--size", "2000x1000", "--max-megapixels", "2"}, 0, ""},
      {{"--max-megapixels", "1"}, 2, "the backdrop (--size) is too large: 1920x1080"},  // the default backdrop
      {{"--input", dir / "small.png", "--max-megapixels", "1"}, 1,
       "input image '" + dir / "small.png" + "' is too large: 1200x1000 is 1.2 megapixels, over the limit of 1 "},
      {{"--input", dir / "small.png", "--max-megapixels", "2"}, 0, ""},
      {{"--max-megapixels", "0"}, 2, "--max-megapixels: '0' is not a whole number from 1"},
  };
  if (videos) {
    cases.push_back({{"--input", video, "--max-megapixels", "1"}, 1,
                     "input video '" + video + "' is too large: 1280x800 is 1.1 megapixels, over the limit of 1 "});
    cases.push_back({{"--input", video, "--max-megapixels", "2"}, 0, ""});
  }
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"render", "--quiet", "--frames", "1", "--out", dir / "out.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunBrivane(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    if (c.message.empty()) {
      EXPECT_TRUE(run.err.empty()) << run.err;
      EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
      std::filesystem::remove(dir / "out.png");
      continue;
    }
    EXPECT_EQ(run.err.rfind("brivane: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(dir.Files(), before) << "nothing written";
    EXPECT_LT(run.maxResidentKb, kSmallRunKb) << "the refused frame was allocated";
  }
}

// Each declared slider takes its valid range, ends included, and nothing
// past it, as a constant or as any keyframe. The ranges come from what the
// plug-in declares. The check is on the raw value the host would send:
// half a raw step inside an end rounds onto the end and is taken, half a
// step beyond it rounds past (halves away from zero) and is refused.
TEST(ValueRangesTest, EverySliderTakesItsDeclaredValidRangeAndNothingBeyond) {
  hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  hostsim::Host host(library);
  ASSERT_EQ(host.ParamSetup(), 0);
  const std::vector<ParamRecord>& declared = host.declaredParams();
  ASSERT_EQ(declared.size(), 7u);
  for (size_t i = 0; i < declared.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const std::string name(declared[i].paramName);
    const double low = declared[i].u.slider.validMin, high = declared[i].u.slider.validMax;
    SCOPED_TRACE(name);
    const auto keys = [](std::vector<KeyframePoint> points) {
      SliderSetting setting;
      setting.keyframed = true;
      setting.keys = std::move(points);
      return setting;
    };
    const auto constant = [](double value) {
      SliderSetting setting;
      setting.constant = value;
      return setting;
    };
    struct Case {
      const char* what;
      SliderSetting setting;
      bool taken;
    };
    const Case cases[] = {
        {"validMin", constant(low / 65536), true},
        {"validMax", constant(high / 65536), true},
        {"a little under validMin, rounding onto it", constant((low - 0.49) / 65536), true},
        {"a little over validMax, rounding onto it", constant((high + 0.49) / 65536), true},
        {"half a step under validMin", constant((low - 0.5) / 65536), false},
        {"half a step over validMax", constant((high + 0.5) / 65536), false},
        {"1e30", constant(1e30), false},
        {"-1e30", constant(-1e30), false},
        {"keys at both ends", keys({{0, low / 65536}, {10, high / 65536}, {20, low / 65536}}), true},
        {"one key past the top", keys({{0, low / 65536}, {10, (high + 1) / 65536}, {20, low / 65536}}), false},
        {"the last key under the bottom", keys({{0, high / 65536}, {5, (low - 1) / 65536}}), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      try {
        CheckSliderRanges({{index, c.setting}}, declared);
        EXPECT_TRUE(c.taken) << "taken";
      } catch (const CliError& error) {
        EXPECT_FALSE(c.taken) << error.what();
        EXPECT_EQ(error.exitCode(), kExitUsage);
        const std::string message = error.what();
        EXPECT_NE(message.find("the valid range of \"" + name + "\", " + ShortestText(low / 65536) + " to " +
                               ShortestText(high / 65536)),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.rfind(SliderFlagName(name) + ": ", 0), 0u) << message;
        if (c.setting.keyframed) {
          EXPECT_NE(message.find("keyframe "), std::string::npos) << message;
        }
      }
    }
  }
}

// Shutter angles from -720 to 720 degrees, as the raw value the host gets
// (one whole turn is 65536).
TEST(ValueRangesTest, ShutterAnglesTakeTwoTurnsEitherWay) {
  struct Case {
    const char* text;
    bool taken;
    int32_t raw;
  };
  const Case cases[] = {
      {"720", true, 131072},     {"-720", true, -131072},  {"180", true, 32768}, {"0", true, 0},
      {"720.001", true, 131072},  // rounds onto the edge: the host would send 720 degrees
      {"720.01", false, 0},      {"-720.01", false, 0},    {"721", false, 0},    {"1e300", false, 0},
      {"-1e308", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      EXPECT_EQ(ParseShutterAngle("--shutter-angle", c.text), c.raw);
      EXPECT_TRUE(c.taken);
    } catch (const CliError& error) {
      EXPECT_FALSE(c.taken) << error.what();
      EXPECT_EQ(error.exitCode(), kExitUsage);
      EXPECT_EQ(std::string(error.what()),
                std::string("--shutter-angle: '") + c.text + "' is outside the shutter angle range, -720 to 720 degrees");
    }
  }
}

// The command lines and their neighbours, run as a user runs them.
TEST(ValueRangesTest, ValuesAHostWouldNeverSendAreRefusedInOneLine) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;  // empty: taken and rendered
  };
  const Case cases[] = {
      {{"--amount", "1e30"}, "--amount: 1e+30 is outside the valid range of \"Amount\", 0 to 32000"},
      {{"--speed", "-1e30"}, "--speed: -1e+30 is outside the valid range of \"Speed\", -30 to 30"},
      {{"--shutter-angle", "1e300"}, "--shutter-angle: '1e300' is outside the shutter angle range, -720 to 720 degrees"},
      {{"--shutter-angle", "720.01"}, "--shutter-angle: '720.01' is outside"},
      {{"--opacity", "0:0.5,10:1.5,20:0"},
       "--opacity: keyframe 10:1.5 is outside the valid range of \"Opacity\", 0 to 1"},
      {{"--speed", "0:1,5:30,9:-30.0001"}, "--speed: keyframe 9:-30.0001 is outside"},
      {{"--layer-frame-duration", "0"}, "--layer-frame-duration: '0' is not a whole number"},
      {{"--shutter-angle", "720"}, ""},
      {{"--shutter-angle", "-720"}, ""},
      {{"--amount", "32000", "--speed", "-30", "--opacity", "1", "--source-depth", "0"}, ""},
      {{"--speed", "0:-30,4:30", "--frequency", "0:10,4:0"}, ""},
      {{"--layer-frame-duration", "-1"}, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"render", "--size", "32x18", "--frame", "4", "--quiet", "--out", dir / "o.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunBrivane(args);
    EXPECT_TRUE(run.out.empty()) << run.out;
    if (c.message.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(dir.Files(), std::vector<std::string>{"o.png"});
      std::filesystem::remove(dir / "o.png");
      continue;
    }
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("brivane: error: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(dir.Files().empty());
  }
}

// The rates a video can be written at, at the edges ffmpeg and the
// containers set (found with the encoder settings the command uses; MP4's
// with room for the most frames H.264 reorders):
// exact fractions up to 1001000, a GIF's hundredths of a second, an H.264
// frame's span in MP4 time units, and a MOV track's length.
TEST(VideoRateTest, RatesTheEncoderCannotTakeAreRefusedBeforeRendering) {
  struct Case {
    const char* path;
    Rate rate;
    int64_t frames;
    const char* refusal;  // nullptr: taken
  };
  const Case cases[] = {
      {"v.mp4", {24, 1}, 100, nullptr},
      {"v.mp4", {30000, 1001}, 100, nullptr},
      {"v.webm", {1, 60}, 100, nullptr},
      {"v.mp4", {1001000, 1}, 100, nullptr},
      {"v.mp4", {2400000, 100000}, 100, nullptr},  // 24/1 in lowest terms
      {"v.mp4", {4294967295u, 1}, 1, "the frame rate 4294967295/1 is beyond what the video encoder (ffmpeg) reads"},
      {"v.webm", {1001001, 1}, 1, "is beyond what the video encoder"},
      {"v.mov", {24, 300000000}, 2, "is beyond what the video encoder"},
      {"v.gif", {100, 1}, 300, nullptr},
      {"v.gif", {200, 2}, 300, nullptr},
      {"v.gif", {101, 1}, 300, "too fast for a GIF, which counts time in hundredths of a second"},
      {"v.mp4", {1, 8191}, 10, nullptr},
      {"v.mp4", {1, 8192}, 10, "too slow for an MP4 video, whose H.264 frames may span at most 8191 s"},
      {"v.mov", {1, 3600}, 36, nullptr},
      {"v.mov", {1, 3600}, 37, "37 frames at the frame rate 1/3600 make a MOV video longer"},
      {"v.mov", {24, 1}, 4194303, nullptr},
      {"v.mov", {24, 1}, 4194304, "4194303 frames at most"},
      {"v.webm", {1, 1001000}, 100000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.rate.timeScale) + "/" +
                 std::to_string(c.rate.frameDuration) + ", " + std::to_string(c.frames) + " frames");
    try {
      CheckVideoRate(c.path, c.rate, c.frames, "--fps: ");
      EXPECT_EQ(c.refusal, nullptr) << "taken";
    } catch (const CliError& error) {
      ASSERT_NE(c.refusal, nullptr) << error.what();
      EXPECT_EQ(error.exitCode(), kExitUsage);
      EXPECT_EQ(std::string(error.what()).rfind("--fps: ", 0), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace brivane_cli
