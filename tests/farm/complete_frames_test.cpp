// What a rerun with --skip-existing takes as already done, and what
// `assemble` takes as a frame: a file that reads as the file the render
// writes there (its size, and the sample type its format keeps of the
// render's depth), checked from its header before anything is decoded, and
// then decoded in full without a complaint, in every format.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <filesystem>

#include "images/image_io.h"
#include "run_brivane.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Lines;
using cli_test::ReadFile;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;
using cli_test::WriteFile;

// A frame cut short is decoded until its decoder gives up, where OpenImageIO
// leaks a message (see the suppressions file) in the sanitizer build.
const cli_test::RunOptions kLeakyDecoders = {
    .env = {{"LSAN_OPTIONS", "suppressions=" OPENIMAGEIO_LEAKS ":print_suppressions=0"}}, .signalWhen = {}};

// A picture with detail everywhere under the snow, so that every part of a
// frame's file holds pixels.
const std::string& Plate() {
  static const ScratchDir folder;
  static const std::string plate = [] {
    brivane_cli::Image image;
    image.Allocate(160, 90, 3, brivane_cli::SampleType::kUInt8);
    for (size_t i = 0; i < image.u8.size(); ++i) image.u8[i] = static_cast<uint8_t>((i * 7919) ^ (i >> 5));
    brivane_cli::WriteImage(folder / "plate.png", image);
    return folder / "plate.png";
  }();
  return plate;
}

std::vector<std::string> Render(const std::string& out, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"render", "--input", Plate(), "--frames", "0-3", "--amount", "3000",
                                   "--flake-size", "4", "--quiet", "--out", out};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string FrameName(const std::string& folder, int frame, const std::string& extension) {
  return folder + "/snow.000" + std::to_string(frame) + "." + extension;
}

std::vector<int> ChecksumFrames(const std::string& out) {
  std::vector<int> frames;
  for (const std::string& line : Lines(out)) frames.push_back(std::stoi(line.substr(0, line.find(' '))));
  return frames;
}

bool SamePixels(const std::string& a, const std::string& b) {
  const brivane_cli::Image first = brivane_cli::ReadImage(a), second = brivane_cli::ReadImage(b);
  return first.width == second.width && first.height == second.height && first.channels == second.channels &&
         first.u8 == second.u8 && first.u16 == second.u16 && first.f32 == second.f32;
}

TEST(CompleteFramesTest, FramesCutShortAreRenderedAgainInEveryFormat) {
  for (const std::string extension : {"jpg", "tif", "png", "exr"}) {
    SCOPED_TRACE(extension);
    ScratchDir reference, shot;
    ASSERT_EQ(RunBrivane(Render(reference / ("snow.%04d." + extension))).exitCode, 0);
    ASSERT_EQ(RunBrivane(Render(shot / ("snow.%04d." + extension))).exitCode, 0);
    const std::string whole = ReadFile(FrameName(reference.path(), 0, extension));
    ASSERT_GT(whole.size(), 4000u);
    // Half, nine tenths, all but the last 100 bytes.
    WriteFile(FrameName(shot.path(), 1, extension), whole.substr(0, whole.size() / 2));
    WriteFile(FrameName(shot.path(), 2, extension), whole.substr(0, whole.size() * 9 / 10));
    WriteFile(FrameName(shot.path(), 3, extension), whole.substr(0, whole.size() - 100));
    const fs::file_time_type untouched = fs::last_write_time(FrameName(shot.path(), 0, extension));

    const RunResult rerun =
        RunBrivane(Render(shot / ("snow.%04d." + extension), {"--skip-existing", "--checksum"}), kLeakyDecoders);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(ChecksumFrames(rerun.out), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rerun.err, "brivane: 1 of 4 frames already complete, skipped (--skip-existing)\n");
    // The pixels, not the bytes: TIFF files carry the time they were written.
    for (int frame = 0; frame <= 3; ++frame)
      EXPECT_TRUE(SamePixels(FrameName(shot.path(), frame, extension), FrameName(reference.path(), frame, extension)))
          << "frame " << frame << " differs";
    EXPECT_EQ(fs::last_write_time(FrameName(shot.path(), 0, extension)), untouched);
  }
}

TEST(CompleteFramesTest, AssembleRefusesAFrameCutShort) {
  ScratchDir dir;
  ASSERT_EQ(RunBrivane(Render(dir / "snow.%04d.jpg")).exitCode, 0);
  const std::string whole = ReadFile(FrameName(dir.path(), 2, "jpg"));
  WriteFile(FrameName(dir.path(), 2, "jpg"), whole.substr(0, whole.size() * 9 / 10));
  const std::vector<std::string> before = dir.Files();
  const RunResult run = RunBrivane({"assemble", dir / "snow.%04d.jpg", "--out", dir / "shot.mp4"}, kLeakyDecoders);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("brivane: error: cannot read image '" + FrameName(dir.path(), 2, "jpg") + "': ", 0), 0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(dir.Files(), before);
}

// A frame is skipped when its file is what the render would write, whatever
// the format makes of the render's depth: OpenEXR keeps an 8-bit render as
// half floats and a 16-bit one as floats, JPEG keeps either as 8 bits.
TEST(CompleteFramesTest, FramesAreComparedWithWhatTheRenderWrites) {
  struct Case {
    std::string extension;
    std::string writtenAt;  // the depth of the render that wrote the frames
    std::string rerunAt;
    bool skipped;
  };
  const std::vector<Case> cases = {
      {"exr", "8", "8", true},    {"exr", "16", "16", true}, {"jpg", "16", "16", true},
      {"png", "16", "16", true},  {"tif", "16", "16", true}, {"png", "8", "8", true},
      {"exr", "16", "8", false},  {"exr", "8", "16", false}, {"png", "16", "8", false},
      {"tif", "8", "16", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension + " written at " + c.writtenAt + " bits, rendered again at " + c.rerunAt);
    ScratchDir shot;
    const std::string pattern = shot / ("snow.%04d." + c.extension);
    ASSERT_EQ(RunBrivane(Render(pattern, {"--depth", c.writtenAt})).exitCode, 0);
    const RunResult rerun = RunBrivane(Render(pattern, {"--depth", c.rerunAt, "--skip-existing", "--checksum"}));
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    if (c.skipped) {
      EXPECT_TRUE(rerun.out.empty()) << rerun.out;
      EXPECT_EQ(rerun.err, "brivane: 4 of 4 frames already complete, skipped (--skip-existing)\n");
    } else {
      EXPECT_EQ(ChecksumFrames(rerun.out), (std::vector<int>{0, 1, 2, 3}));
      EXPECT_TRUE(rerun.err.empty()) << rerun.err;
    }
  }
}

// A small file whose header claims a huge picture, where a 160x90 frame
// should be: refused from its header, never decoded (12000x12000 RGB would
// take 432 MB before its first row is read).
TEST(CompleteFramesTest, AFrameOfAnotherSizeIsRefusedFromItsHeader) {
  ScratchDir reference, shot;
  ASSERT_EQ(RunBrivane(Render(reference / "snow.%04d.png")).exitCode, 0);
  ASSERT_EQ(RunBrivane(Render(shot / "snow.%04d.png")).exitCode, 0);
  {
    // Written a row at a time, so that this test holds no such picture either.
    constexpr int kSide = 12000;
    const std::string huge = FrameName(shot.path(), 1, "png");
    auto output = OIIO::ImageOutput::create(huge);
    ASSERT_TRUE(output && output->open(huge, OIIO::ImageSpec(kSide, kSide, 3, OIIO::TypeDesc::UINT8)));
    const std::vector<uint8_t> row(kSide * 3, 0);
    for (int y = 0; y < kSide; ++y) ASSERT_TRUE(output->write_scanline(y, 0, OIIO::TypeDesc::UINT8, row.data()));
    ASSERT_TRUE(output->close());
  }
  // The same rerun over frames all whole, for the memory a rerun takes anyway.
  const RunResult whole = RunBrivane(Render(reference / "snow.%04d.png", {"--skip-existing", "--checksum"}));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const RunResult rerun = RunBrivane(Render(shot / "snow.%04d.png", {"--skip-existing", "--checksum"}));
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  EXPECT_EQ(ChecksumFrames(rerun.out), (std::vector<int>{1}));
  EXPECT_EQ(ReadFile(FrameName(shot.path(), 1, "png")), ReadFile(FrameName(reference.path(), 1, "png")));
  EXPECT_LT(rerun.maxResidentKb, whole.maxResidentKb + 100 * 1024)
      << "a rerun over whole frames peaks at " << whole.maxResidentKb << " KB";
}

}  // namespace
