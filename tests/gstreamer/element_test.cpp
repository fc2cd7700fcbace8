// The built element driven through GStreamer's own API (a test harness on
// its pads): what gst-launch-1.0 cannot say. Sliders animated by
// GStreamer's controller render as `brivane render` with the same keys, in
// order and out of it; a buffer's frame comes from its stream time, not its
// running time; buffers without a time or past the host's 32-bit times pass
// through with one warning; properties set from another thread while frames
// stream change nothing but the values.
#include <gst/check/gstharness.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_brivane.h"
#include "platform/process.h"
#include "platform/sha256.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 4;

struct Rate {
  int num, den;
  std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
  // GStreamer's time of frame k.
  GstClockTime FrameTime(int64_t k) const {
    return gst_util_uint64_scale(static_cast<guint64>(k), static_cast<guint64>(den) * GST_SECOND,
                                 static_cast<guint64>(num));
  }
};

// Source frames with straight alpha that varies, a different picture for each frame number.
std::vector<uint8_t> SourceFrame(int64_t frame) {
  std::vector<uint8_t> argb(kFrameBytes);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &argb[(static_cast<size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(x < kWidth / 2 ? 255 : 40 + (x + 3 * y + 7 * frame) % 200);
      p[1] = static_cast<uint8_t>(x * 5 + frame * 11);
      p[2] = static_cast<uint8_t>(y * 3);
      p[3] = static_cast<uint8_t>(x + y + frame);
    }
  }
  return argb;
}

std::string Checksum(const std::vector<uint8_t>& bytes) { return brivane_cli::Sha256Hex(bytes); }

class ElementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registry_ = new cli_test::ScratchDir();
    setenv("GST_PLUGIN_PATH", BRIVANE_GST_PLUGIN_DIR, 1);
    unsetenv("GST_PLUGIN_PATH_1_0");
    setenv("GST_REGISTRY", (*registry_ / "registry.bin").c_str(), 1);
    gst_init(nullptr, nullptr);
  }

  void TearDown() override {
    if (harness_ != nullptr) gst_harness_teardown(harness_);
    if (bus_ != nullptr) gst_object_unref(bus_);
  }

  // The element, properties set as gst-launch-1.0 sets them, between a
  // source pad with these caps and a sink pad.
  GstElement* Start(Rate rate, const std::vector<std::pair<const char*, const char*>>& properties = {}) {
    harness_ = gst_harness_new("brivane");
    for (const auto& [name, value] : properties) gst_util_set_object_arg(G_OBJECT(harness_->element), name, value);
    bus_ = gst_bus_new();
    gst_element_set_bus(harness_->element, bus_);
    const std::string caps = "video/x-raw,format=ARGB,width=" + std::to_string(kWidth) +
                             ",height=" + std::to_string(kHeight) + ",framerate=" + rate.Text();
    gst_harness_set_src_caps_str(harness_, caps.c_str());
    return harness_->element;
  }

  void PushSegment(GstClockTime start, GstClockTime time, GstClockTime base) {
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = start;
    segment.time = time;
    segment.base = base;
    ASSERT_TRUE(gst_harness_push_event(harness_, gst_event_new_segment(&segment)));
  }

  // Pushes the source picture of frame `picture` at `pts` and returns what comes out.
  std::vector<uint8_t> Push(int64_t picture, GstClockTime pts) {
    const std::vector<uint8_t> bytes = SourceFrame(picture);
    GstBuffer* buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
    GST_BUFFER_PTS(buffer) = pts;
    EXPECT_EQ(gst_harness_push(harness_, buffer), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(harness_);
    std::vector<uint8_t> result(gst_buffer_get_size(out));
    gst_buffer_extract(out, 0, result.data(), result.size());
    gst_buffer_unref(out);
    return result;
  }

  // `brivane render` of frames `frames` over the same pictures, each frame's
  // checksum; one run for each stretch of consecutive frames.
  std::vector<std::string> Expected(Rate rate, const std::vector<int64_t>& frames,
                                    const std::vector<std::string>& flags) {
    std::vector<std::string> sums;
    for (size_t first = 0; first < frames.size();) {
      size_t end = first + 1;
      while (end < frames.size() && frames[end] == frames[end - 1] + 1) ++end;
      const int64_t a = frames[first], b = frames[end - 1];
      cli_test::ScratchDir dir;
      const std::string raw = dir / "plate.raw";
      std::ofstream plateFile(raw, std::ios::binary);
      for (int64_t k = a; k <= b; ++k) {
        const std::vector<uint8_t> picture = SourceFrame(k);
        plateFile.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
      }
      plateFile.close();
      const std::string plate = dir / "plate.%07d.png";
      const cli_test::RunResult converted = cli_test::RunProgram(
          *brivane_cli::FindOnPath("ffmpeg"),
          {"-nostdin", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "argb", "-s",
           std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", raw, "-start_number", std::to_string(a),
           plate});
      EXPECT_EQ(converted.exitCode, 0) << converted.err;
      std::vector<std::string> args = {"render", "--input", plate, "--fps", rate.Text(), "--frames",
                                       std::to_string(a) + "-" + std::to_string(b), "--checksum", "--quiet"};
      args.insert(args.end(), flags.begin(), flags.end());
      const cli_test::RunResult rendered = cli_test::RunBrivane(args);
      EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
      std::istringstream lines(rendered.out);
      int64_t number = -1;
      std::string sum;
      for (int64_t k = a; k <= b && lines >> number >> sum; ++k) {
        EXPECT_EQ(number, k);
        sums.push_back(sum);
      }
      first = end;
    }
    return sums;
  }

  // The warnings the element posted so far.
  std::vector<std::string> Warnings() {
    std::vector<std::string> texts;
    while (GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_WARNING)) {
      GError* error = nullptr;
      gst_message_parse_warning(message, &error, nullptr);
      texts.push_back(error->message);
      g_error_free(error);
      gst_message_unref(message);
    }
    return texts;
  }

  static cli_test::ScratchDir* registry_;
  GstHarness* harness_ = nullptr;
  GstBus* bus_ = nullptr;
};

cli_test::ScratchDir* ElementTest::registry_ = nullptr;

// Linear keys at frame times, as `brivane render --speed FRAME:VALUE,...` takes them.
void Animate(GstElement* element, const char* property, Rate rate, const std::vector<std::pair<int, double>>& keys) {
  GstControlSource* source = gst_interpolation_control_source_new();
  g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
  for (const auto& [frame, value] : keys) {
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(source), rate.FrameTime(frame), value);
  }
  gst_object_add_control_binding(GST_OBJECT(element),
                                 gst_direct_control_binding_new_absolute(GST_OBJECT(element), property, source));
  gst_object_unref(source);
}

TEST_F(ElementTest, KeyframedSpeedAndFrequencyRenderAsTheCommandLinesKeys) {
  const std::vector<std::string> flags = {"--speed", "0:0.5,4:3,9:-1", "--frequency", "0:2,9:0.5",
                                          "--shutter-angle", "180"};
  for (const Rate rate : {Rate{25, 1}, Rate{30000, 1001}}) {
    SCOPED_TRACE(rate.Text());
    GstElement* element = Start(rate, {{"shutter-angle", "180"}});
    Animate(element, "speed", rate, {{0, 0.5}, {4, 3}, {9, -1}});
    Animate(element, "frequency", rate, {{0, 2}, {9, 0.5}});
    // In order: each frame adds its own values to the sums of the one before.
    std::vector<int64_t> frames;
    std::vector<std::string> got;
    for (int64_t k = 0; k < 10; ++k) {
      frames.push_back(k);
      got.push_back(Checksum(Push(k, rate.FrameTime(k))));
    }
    // Out of order: each sums the animated values over every earlier frame.
    for (const int64_t k : {14, 6, 3, 11}) {
      frames.push_back(k);
      got.push_back(Checksum(Push(k, rate.FrameTime(k))));
    }
    EXPECT_EQ(got, Expected(rate, frames, flags));
    // And not as a constant speed would give them.
    EXPECT_NE(got, Expected(rate, frames, {"--speed", "0.5", "--frequency", "2", "--shutter-angle", "180"}));
    gst_harness_teardown(harness_);
    harness_ = nullptr;
  }
}

TEST_F(ElementTest, TheFrameIsTheBuffersStreamTimeNotItsRunningTime) {
  const Rate pal{25, 1};
  struct Case {
    const char* what;
    GstClockTime start, time, base;  // the segment
    int64_t firstFrame;              // of the buffer at `start`: its stream time x the rate
  };
  const Case cases[] = {
      {"a segment from 0", 0, 0, 0, 0},
      {"a later segment, as after a seek to 2.2 s", 2200 * GST_MSECOND, 2200 * GST_MSECOND, 0, 55},
      {"a segment played after 1.32 s of others", 0, 0, 1320 * GST_MSECOND, 0},
      {"media time 3.08 s at buffer time 1 s", GST_SECOND, 3080 * GST_MSECOND, 7 * GST_SECOND, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Speed and Frequency that bring no frame back to the snow of another.
    Start(pal, {{"speed", "1.37"}, {"frequency", "0.73"}, {"shutter-angle", "90"}});
    PushSegment(c.start, c.time, c.base);
    std::vector<int64_t> frames;
    std::vector<std::string> got;
    for (int64_t i = 0; i < 3; ++i) {
      frames.push_back(c.firstFrame + i);
      got.push_back(Checksum(Push(c.firstFrame + i, c.start + pal.FrameTime(i))));
    }
    EXPECT_EQ(got, Expected(pal, frames, {"--speed", "1.37", "--frequency", "0.73", "--shutter-angle", "90"}));
    gst_harness_teardown(harness_);
    harness_ = nullptr;
  }
}

TEST_F(ElementTest, BuffersItCannotPlacePassThroughUnchanged) {
  const Rate ntsc{30000, 1001};
  Start(ntsc);
  // Before the segment's start: a negative stream time, which a sink drops; nothing said.
  PushSegment(GST_SECOND, 0, 0);
  EXPECT_EQ(Push(1, GST_SECOND - ntsc.FrameTime(1)), SourceFrame(1));
  EXPECT_TRUE(Warnings().empty());
  // Without a time, twice: said once.
  EXPECT_EQ(Push(2, GST_CLOCK_TIME_NONE), SourceFrame(2));
  EXPECT_EQ(Push(3, GST_CLOCK_TIME_NONE), SourceFrame(3));
  std::vector<std::string> said = Warnings();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("without a timestamp"), std::string::npos) << said[0];
  // Past the last frame a 32-bit host time holds at 30000/1001 (2145338, 19.9 hours): said once.
  PushSegment(0, 0, 0);
  const int64_t last = 2147483647 / 1001;
  EXPECT_NE(Push(4, ntsc.FrameTime(last)), SourceFrame(4));
  EXPECT_EQ(Push(5, ntsc.FrameTime(last + 1)), SourceFrame(5));
  EXPECT_EQ(Push(6, ntsc.FrameTime(last + 2)), SourceFrame(6));
  said = Warnings();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("2145338"), std::string::npos) << said[0];
}

TEST_F(ElementTest, PropertiesSetFromAnotherThreadWhileFramesStream) {
  const Rate pal{25, 1};
  GstElement* element = Start(pal);
  std::atomic<bool> done{false};
  std::thread application([&] {
    for (int n = 0; !done; ++n) {
      g_object_set(element, "speed", n % 2 ? 2.0 : -1.0, "amount", 500.0 + n % 7 * 100, "shutter-angle",
                   n % 3 * 90.0, "quality", n % 2, nullptr);
    }
  });
  for (int64_t k = 0; k < 30; ++k) Push(k, pal.FrameTime(k));
  done = true;
  application.join();
  g_object_set(element, "speed", 2.0, "amount", 800.0, "shutter-angle", 90.0, "quality", 0, nullptr);
  double speed = 0.0;
  g_object_get(element, "speed", &speed, nullptr);
  EXPECT_EQ(speed, 2.0);
  // A frame apart from the last sums from time 0 with the values as they now stand.
  EXPECT_EQ(Checksum(Push(40, pal.FrameTime(40))),
            Expected(pal, {40}, {"--speed", "2", "--amount", "800", "--shutter-angle", "90", "--quality", "draft"})[0]);
}

}  // namespace
