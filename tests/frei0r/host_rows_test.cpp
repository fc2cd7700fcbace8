// The built filter in the programs it may find itself in, each stood in for
// by this process (filter_fixture.h): in ffmpeg 5.1, whose rows are padded to
// 16 pixels, it draws what the command draws; where it cannot know the rows
// (another ffmpeg at a width that is not a multiple of 64, a program it does
// not know) it passes the frames through and says why once; and where the
// frame times cannot tell the rate while it matters, it says once that
// setting Frame Rate makes the motion blur exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter_fixture.h"
#include "frei0r_module.h"

namespace {

using frei0r_test::CountLines;
using frei0r_test::FilterCopy;
using frei0r_test::Frei0rModule;
using frei0r_test::HostStandIn;
using frei0r_test::Reference;
using frei0r_test::StderrCapture;

enum { kAmount, kSpeed, kAmplitude, kFrequency, kFlakeSize, kSourceDepth, kOpacity, kShutter, kQuality, kRate };

constexpr unsigned kHeight = 24;
constexpr uint8_t kInPadding = 0xA5;
constexpr uint8_t kOutUntouched = 0x5A;

constexpr unsigned Version(unsigned major, unsigned minor, unsigned micro) {
  return (major << 16) | (minor << 8) | micro;
}

// A frame as a host lays it out: `rowBytes` apart, the bytes past each row's
// pixels filled with `padding`.
struct HostFrame {
  unsigned width;
  int64_t rowBytes;
  std::vector<uint8_t> bytes;

  HostFrame(unsigned w, int64_t stride, uint8_t padding)
      : width(w), rowBytes(stride), bytes(static_cast<size_t>(stride) * kHeight, padding) {}

  static HostFrame Plate(int frame, unsigned width, int64_t rowBytes) {
    HostFrame host(width, rowBytes, kInPadding);
    const std::vector<uint32_t> packed = frei0r_test::Plate(frame, width, kHeight);
    for (unsigned y = 0; y < kHeight; ++y) {
      std::memcpy(host.Row(y), packed.data() + size_t{y} * width, size_t{width} * 4);
    }
    return host;
  }

  uint8_t* Row(unsigned y) { return bytes.data() + y * rowBytes; }
  const uint8_t* Row(unsigned y) const { return bytes.data() + y * rowBytes; }
  const uint32_t* pixels() const { return reinterpret_cast<const uint32_t*>(bytes.data()); }
  uint32_t* pixels() { return reinterpret_cast<uint32_t*>(bytes.data()); }

  // The pixels, rows joined, as A, R, G, B bytes.
  std::vector<uint8_t> Argb() const {
    std::vector<uint8_t> argb;
    for (unsigned y = 0; y < kHeight; ++y) {
      const std::vector<uint8_t> row = frei0r_test::ArgbOf(Row(y), width);
      argb.insert(argb.end(), row.begin(), row.end());
    }
    return argb;
  }

  bool PaddingIs(uint8_t value) const {
    for (unsigned y = 0; y < kHeight; ++y) {
      for (int64_t i = int64_t{width} * 4; i < rowBytes; ++i) {
        if (Row(y)[i] != value) return false;
      }
    }
    return true;
  }
};

int64_t PaddedTo16(unsigned width) { return int64_t{(width + 15) / 16 * 16} * 4; }

const Reference kBlurAt25{{{1, 2000}}, 180, 1, 25, 1};

// Frames 0..2 through a new instance, at the host's rows, Amount 0.5 and a
// 180 degree shutter at 25 fps; `msTimes` says whether the host counts in
// milliseconds (ffmpeg) or seconds.
std::vector<HostFrame> DrawThree(Frei0rModule& module, unsigned width, int64_t rowBytes, bool msTimes) {
  f0r_instance_t instance = module.construct(width, kHeight);
  EXPECT_NE(instance, nullptr);
  module.SetDouble(instance, kAmount, 0.5);
  module.SetDouble(instance, kShutter, 0.5);
  module.SetString(instance, kRate, "25");
  std::vector<HostFrame> outs;
  for (int frame = 0; frame < 3; ++frame) {
    const HostFrame in = HostFrame::Plate(frame, width, rowBytes);
    HostFrame out(width, rowBytes, kOutUntouched);
    module.update(instance, frame * (msTimes ? 40.0 : 0.04), in.pixels(), out.pixels());
    EXPECT_EQ(in.bytes, HostFrame::Plate(frame, width, rowBytes).bytes) << "the input was written";
    outs.push_back(std::move(out));
  }
  module.destruct(instance);
  return outs;
}

// DrawThree, each frame checked against the command's and its padding
// untouched; what the filter said meanwhile.
std::string DrawnAsTheCommandDraws(Frei0rModule& module, unsigned width, int64_t rowBytes, bool msTimes) {
  const auto expected = frei0r_test::ReferenceFrames(kBlurAt25, 0, 2, width, kHeight);
  StderrCapture capture;
  const std::vector<HostFrame> outs = DrawThree(module, width, rowBytes, msTimes);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(outs[frame].Argb(), expected.at(frame)) << "frame " << frame;
    EXPECT_TRUE(outs[frame].PaddingIs(kOutUntouched)) << "frame " << frame << " wrote past a row";
  }
  return capture.Text();
}

TEST(InFfmpeg51, RowsPaddedToSixteenPixelsAreDrawnAsTheCommandDrawsThem) {
  HostStandIn ffmpeg(BRIVANE_FAKE_AVFILTER_PATH);
  FilterCopy copy("ffmpeg51");
  Frei0rModule module(copy.path());
  ASSERT_EQ(module.init(), 1);
  for (const unsigned width : {1u, 7u, 33u, 90u, 96u}) {
    SCOPED_TRACE("width " + std::to_string(width));
    EXPECT_EQ(DrawnAsTheCommandDraws(module, width, PaddedTo16(width), true), "");
  }
  module.deinit();
}

// Another libavfilter: a width that is a multiple of 64 has packed rows in
// any ffmpeg; at any other the rows may be padded, so the frames pass.
TEST(InAnotherFfmpeg, OnlyWidthsOfSixtyFourPixelsAreDrawnAndTheRestPassThroughSaidOnce) {
  HostStandIn ffmpeg(BRIVANE_FAKE_AVFILTER_PATH);
  auto setVersion = reinterpret_cast<void (*)(unsigned)>(dlsym(ffmpeg.library(), "fake_avfilter_set_version"));
  ASSERT_NE(setVersion, nullptr);
  setVersion(Version(9, 12, 100));
  FilterCopy copy("ffmpeg61");
  Frei0rModule module(copy.path());
  ASSERT_EQ(module.init(), 1);

  EXPECT_EQ(DrawnAsTheCommandDraws(module, 128, 128 * 4, true), "");

  std::string said;
  {
    StderrCapture capture;
    // Laid out as ffmpeg 5.1 would: whatever the rows, the filter touches
    // only the packed frame, and copies it.
    const std::vector<HostFrame> passed = DrawThree(module, 100, PaddedTo16(100), true);
    for (int frame = 0; frame < 3; ++frame) {
      const HostFrame in = HostFrame::Plate(frame, 100, PaddedTo16(100));
      EXPECT_EQ(std::memcmp(passed[frame].bytes.data(), in.bytes.data(), 100 * 4 * kHeight), 0) << frame;
    }
    said = capture.Text();
  }
  module.deinit();
  EXPECT_EQ(CountLines(said), 1) << said;
  EXPECT_NE(said.find("ffmpeg's libavfilter 9.12.100 is not a version whose frame rows this filter knows"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("at a width of 100, not a multiple of 64"), std::string::npos) << said;
  EXPECT_NE(said.find("frames pass through without snow"), std::string::npos) << said;
}

// A program that is none of the hosts: frei0r asks for packed rows, but
// nothing says this one keeps to it, until BRIVANE_FREI0R_ROW_ALIGN does.
TEST(InAnUnknownProgram, FramesPassThroughSaidOnceUntilTheRowsAreGiven) {
  FilterCopy copy("unknown");
  Frei0rModule module(copy.path());
  ASSERT_EQ(module.init(), 1);

  std::string said;
  {
    StderrCapture capture;
    const std::vector<HostFrame> passed = DrawThree(module, 96, 96 * 4, false);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(passed[frame].bytes, HostFrame::Plate(frame, 96, 96 * 4).bytes) << frame;
    }
    said = capture.Text();
  }
  EXPECT_EQ(CountLines(said), 1) << said;
  EXPECT_NE(said.find("this program is not ffmpeg, MLT or GStreamer, so the filter cannot know how far apart the "
                      "rows of its frames lie; frames pass through without snow (BRIVANE_FREI0R_ROW_ALIGN=1"),
            std::string::npos)
      << said;

  struct Given {
    const char* align;
    int64_t rowBytes;
  };
  for (const Given& given : {Given{"1", 96 * 4}, Given{"16", 96 * 4}, Given{"64", 128 * 4}, Given{"5", 100 * 4}}) {
    SCOPED_TRACE(std::string("BRIVANE_FREI0R_ROW_ALIGN=") + given.align);
    setenv("BRIVANE_FREI0R_ROW_ALIGN", given.align, 1);
    EXPECT_EQ(DrawnAsTheCommandDraws(module, 96, given.rowBytes, false), "");
    unsetenv("BRIVANE_FREI0R_ROW_ALIGN");
  }

  setenv("BRIVANE_FREI0R_ROW_ALIGN", "packed", 1);
  {
    StderrCapture capture;
    DrawThree(module, 96, 96 * 4, false);
    said = capture.Text();
  }
  unsetenv("BRIVANE_FREI0R_ROW_ALIGN");
  module.deinit();
  EXPECT_EQ(CountLines(said), 2) << said;
  EXPECT_NE(said.find("BRIVANE_FREI0R_ROW_ALIGN=packed is not a number of pixels from 1 to 1024; following this "
                      "program's rows"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("frames pass through without snow"), std::string::npos) << said;
}

// One row: the host, the frames' times (their unit the host's), the shutter
// at each frame, Frame Rate, and whether the advice is said.
struct AdviceCase {
  const char* name;
  const char* host;  // BRIVANE_FAKE_AVFILTER_PATH or BRIVANE_FAKE_MLT_PATH
  std::vector<double> times;
  std::vector<double> shutter;
  const char* rate;
  int instances;
  const char* told;  // a part of the line, or null for none
};

TEST(FrameRateAdvice, IsSaidOnceWhereTheTimesCannotTellTheRateAndTheBlurDependsOnIt) {
  const char* const ffmpeg = BRIVANE_FAKE_AVFILTER_PATH;
  const char* const melt = BRIVANE_FAKE_MLT_PATH;
  const AdviceCase cases[] = {
      {"ffmpeg from time 0 with a shutter", ffmpeg, {0, 40, 80}, {0.5, 0.5, 0.5}, "auto", 1,
       "the frame times seen so far fit more than one frame rate (a first frame fits every rate), so the snow is "
       "drawn at 25 fps for now; set Frame Rate to the video's frame rate"},
      {"ffmpeg at 50 fps: the first frame fits 25", ffmpeg, {0, 20, 40}, {0.5, 0.5, 0.5}, "auto", 1,
       "drawn at 25 fps for now"},
      {"ffmpeg -copyts from 200 ms", ffmpeg, {200, 240}, {0.5, 0.5}, "auto", 1, "fit more than one frame rate"},
      {"Frame Rate set", ffmpeg, {0, 40, 80}, {0.5, 0.5, 0.5}, "25", 1, nullptr},
      {"Frame Rate 29.97 set", ffmpeg, {0, 1001.0 / 30, 2002.0 / 30}, {0.5, 0.5, 0.5}, "29.97", 1, nullptr},
      {"no shutter", ffmpeg, {0, 40, 80}, {0, 0, 0}, "auto", 1, nullptr},
      {"a shutter from when two frames have told the rate", ffmpeg, {0, 40, 80}, {0, 0, 0.5}, "auto", 1, nullptr},
      {"in MLT even then: its workers may each see every few frames", melt, {0, 0.04, 0.08}, {0, 0, 0.5}, "auto",
       1, "MLT may share a clip's frames among parallel workers"},
      {"four MLT workers: one line", melt, {0, 0.04, 0.08}, {0.5, 0.5, 0.5}, "auto", 4, "drawn at 25 fps"},
  };
  for (const AdviceCase& row : cases) {
    SCOPED_TRACE(row.name);
    HostStandIn host(row.host);
    FilterCopy copy("advice-" + std::to_string(&row - cases));
    Frei0rModule module(copy.path());
    ASSERT_EQ(module.init(), 1);
    std::string said;
    {
      StderrCapture capture;
      for (int worker = 0; worker < row.instances; ++worker) {
        f0r_instance_t instance = module.construct(96, kHeight);
        ASSERT_NE(instance, nullptr);
        module.SetString(instance, kRate, row.rate);
        for (size_t i = 0; i < row.times.size(); ++i) {
          module.SetDouble(instance, kShutter, row.shutter[i]);
          const HostFrame in = HostFrame::Plate(static_cast<int>(i), 96, 96 * 4);
          HostFrame out(96, 96 * 4, 0);
          module.update(instance, row.times[i], in.pixels(), out.pixels());
          EXPECT_NE(out.bytes, in.bytes) << "frame " << i << " was not drawn";
        }
        module.destruct(instance);
      }
      said = capture.Text();
    }
    module.deinit();
    if (row.told == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(CountLines(said), 1) << said;
      EXPECT_NE(said.find("with Frame Rate on auto the motion blur may be drawn too long or too short"),
                std::string::npos)
          << said;
      EXPECT_NE(said.find(row.told), std::string::npos) << said;
    }
  }
}

}  // namespace
