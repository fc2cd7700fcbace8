// `brivane render --jobs N` run as a user runs it: whatever the number of
// instances, the same checksum lines in frame order and the same files; a
// failure in the middle of a run (the plug-in's, the input's, an encoder's)
// is reported for the frame where it happened, with the frames before it
// written; bad --jobs values are refused, and instances beyond the process's
// limits are reported with the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "images/image.h"
#include "images/image_io.h"
#include "platform/process.h"
#include "run_brivane.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

std::vector<std::string> Render(std::vector<std::string> args, const std::vector<std::string>& jobs) {
  args.insert(args.begin(), "render");
  args.insert(args.end(), jobs.begin(), jobs.end());
  return args;
}

// One instance, four, and the default (one per core).
const std::vector<std::vector<std::string>> kJobs = {{"--jobs", "1"}, {"--jobs", "4"}, {}};

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An 8-bit RGB sequence name.0000.png .. whose frames differ.
void WriteSequence(const ScratchDir& dir, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    brivane_cli::Image image;
    image.Allocate(40, 24, 3, brivane_cli::SampleType::kUInt8);
    for (size_t i = 0; i < image.u8.size(); ++i) image.u8[i] = static_cast<uint8_t>(i * 5 + frame * 40);
    char name[32];
    std::snprintf(name, sizeof name, "in.%04d.png", frame);
    brivane_cli::WriteImage(dir / name, image);
  }
}

TEST(ParallelRenderTest, ChecksumsDoNotDependOnTheNumberOfInstances) {
  ScratchDir dir;
  WriteSequence(dir, 14);
  const auto ffmpeg = brivane_cli::FindOnPath("ffmpeg");
  ASSERT_TRUE(ffmpeg) << "ffmpeg is needed for the video input";
  ASSERT_EQ(cli_test::RunProgram(*ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=48x32:rate=25",
                                           "-frames:v", "13", "-c:v", "ffv1", "file:" + (dir / "in.mkv")})
                .exitCode,
            0);
  const std::vector<std::vector<std::string>> looks = {
      {"--size", "96x54", "--frames", "0-29", "--speed", "0:1,19:2.5", "--amount", "0:300,29:2500"},
      {"--size", "97x55", "--frames", "17-40", "--depth", "16", "--shutter-angle", "270", "--downsample", "2",
       "--pixel-aspect", "4/3", "--fps", "30000/1001"},
      {"--size", "64x36", "--frame", "13", "--shutter-angle", "180"},
      {"--size", "64x36", "--frames", "5", "--quality", "draft", "--frequency", "0:1,4:3"},
      {"--input", dir / "in.0000.png", "--frames", "0-8", "--flake-size", "4"},
      {"--input", dir / "in.####.png", "--shutter-angle", "90"},
      {"--input", dir / "in.####.png", "--frames", "3-11", "--depth", "16"},
      {"--input", dir / "in.mkv", "--amount", "2000"},
      {"--input", dir / "in.mkv", "--frames", "4-12", "--shutter-angle", "360"},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look[0] + " " + look[1] + " " + look[2] + " " + look[3]);
    std::vector<std::string> args = look;
    args.insert(args.end(), {"--checksum", "--quiet"});
    const RunResult one = RunBrivane(Render(args, kJobs[0]));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_FALSE(one.out.empty());
    for (size_t j = 1; j < kJobs.size(); ++j) {
      const RunResult many = RunBrivane(Render(args, kJobs[j]));
      EXPECT_EQ(many.exitCode, 0) << many.err;
      EXPECT_EQ(many.out, one.out) << (kJobs[j].empty() ? "default" : kJobs[j][1]) << " instances";
    }
  }
}

TEST(ParallelRenderTest, WrittenFilesDoNotDependOnTheNumberOfInstances) {
  std::vector<std::string> sequenceFiles;
  std::string sequenceBytes, videoFrames;
  for (const auto& jobs : kJobs) {
    SCOPED_TRACE(jobs.empty() ? "default" : jobs[1]);
    ScratchDir dir;
    const RunResult images = RunBrivane(
        Render({"--size", "64x40", "--frames", "12", "--shutter-angle", "180", "--quiet", "--out", dir / "f.%02d.png"},
               jobs));
    ASSERT_EQ(images.exitCode, 0) << images.err;
    const RunResult video = RunBrivane(
        Render({"--size", "64x40", "--frames", "12", "--fps", "25", "--quiet", "--out", dir / "v.mov"}, jobs));
    ASSERT_EQ(video.exitCode, 0) << video.err;
    std::string bytes;
    for (const std::string& name : dir.Files())
      if (name != "v.mov") bytes += name + ":" + Contents(dir / name);
    // The video's frames, decoded: the encoder's own bytes may carry a date.
    const RunResult decoded = RunBrivane(
        Render({"--input", dir / "v.mov", "--amount", "0", "--checksum", "--quiet"}, {"--jobs", "1"}));
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(Lines(decoded.out).size(), 12u);
    if (sequenceFiles.empty()) {
      sequenceFiles = dir.Files();
      sequenceBytes = bytes;
      videoFrames = decoded.out;
      EXPECT_EQ(sequenceFiles.size(), 13u);
    } else {
      EXPECT_EQ(dir.Files(), sequenceFiles);
      EXPECT_TRUE(bytes == sequenceBytes) << "the image files differ";
      EXPECT_EQ(decoded.out, videoFrames);
    }
  }
}

// The failure of a frame in the middle: its own line, the frames before it
// printed and written as one instance would, nothing of the frames after it.
TEST(ParallelRenderTest, AFailureInTheMiddleIsReportedForItsFrame) {
  ScratchDir inputs;
  WriteSequence(inputs, 16);
  // Frame 6 keeps its header (the run's checks pass) and loses its pixels.
  const std::string broken = inputs / "in.0006.png";
  std::filesystem::resize_file(broken, std::filesystem::file_size(broken) / 2);

  struct Case {
    std::vector<std::string> args;
    std::string error;
    size_t framesBefore;
  };
  const std::vector<Case> cases = {
      {{"--input", inputs / "in.####.png"}, "in.0006.png", 6},
      // Fails at frames 7 and 11; frame 7 is the first in frame order,
      // whichever instance fails first.
      {{"--plugin", CLI_LATE_FAILING_PLUGIN_PATH, "--size", "32x18", "--frames", "16"},
       "the plug-in failed to render frame 7 with code 512: Cache gone. Try again.", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string firstOut;
    for (const auto& jobs : kJobs) {
      SCOPED_TRACE(jobs.empty() ? "default" : jobs[1]);
      ScratchDir out;
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--checksum", "--quiet", "--out", out / "o.%04d.png"});
      // (Under the leak checker, a read that fails on a worker thread leaves
      // the image library's error text behind; that is the library's.)
      const RunResult run =
          RunBrivane(Render(args, jobs), {.env = {{"LSAN_OPTIONS", "print_suppressions=0:suppressions=" CLI_LSAN_SUPPRESSIONS}}, .signalWhen = {}});
      EXPECT_EQ(run.exitCode, 1);
      const std::vector<std::string> errors = Lines(run.err);
      ASSERT_EQ(errors.size(), 1u) << run.err;
      EXPECT_EQ(errors[0].rfind("brivane: error: ", 0), 0u) << run.err;
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << run.err;
      const std::vector<std::string> lines = Lines(run.out);
      ASSERT_EQ(lines.size(), c.framesBefore) << run.out;
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i));
      EXPECT_EQ(out.Files().size(), c.framesBefore);
      if (firstOut.empty()) firstOut = run.out;
      EXPECT_EQ(run.out, firstOut);
    }
  }
}

// The folder holds f.0000.EXT .. one file a checksum line printed, in
// order, each a whole 320-pixel-wide image.
void ExpectFilesOfThePrintedFrames(const ScratchDir& dir, const std::string& extension,
                                   const std::vector<std::string>& lines) {
  const std::vector<std::string> files = dir.Files();
  ASSERT_EQ(files.size(), lines.size());
  for (size_t i = 0; i < files.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f.%04zu.", i);
    EXPECT_EQ(files[i], name + extension);
    EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i));
    EXPECT_EQ(brivane_cli::ReadImage(dir / files[i]).width, 320);
  }
}

// Frames are encoded by the instances that render them: an encoder that
// fails in the middle of a run (here the SGI writer, which goes through a
// private temporary folder, once that folder's parent is moved away) fails
// that frame, reported with its file's name; the frames before it are
// printed and written whole, nothing after it, and nothing half-written.
TEST(ParallelRenderTest, AnEncoderFailureIsTheFailureOfItsFrame) {
  for (const auto& jobs : kJobs) {
    SCOPED_TRACE(jobs.empty() ? "default" : jobs[1]);
    ScratchDir dir, temporary;
    const std::string encodeFolder = temporary / "encode";
    std::filesystem::create_directory(encodeFolder);
    // Moved away at once, whatever the encoders are doing in it.
    const auto afterThreeFrames = [&](const std::string& out) {
      if (Lines(out).size() < 3) return false;
      std::filesystem::rename(encodeFolder, temporary / "gone");
      return true;
    };
    const RunResult run = RunBrivane(
        Render({"--size", "320x180", "--frames", "0-4999", "--checksum", "--quiet", "--out", dir / "f.%04d.sgi"}, jobs),
        {.env = {{"TMPDIR", encodeFolder}}, .signalWhen = afterThreeFrames, .signal = 0});
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 3u);
    ASSERT_LT(lines.size(), 5000u);
    char failed[32];
    std::snprintf(failed, sizeof failed, "f.%04zu.sgi", lines.size());
    EXPECT_EQ(errors[0].rfind("brivane: error: cannot write image '" + dir / failed + "': ", 0), 0u) << run.err;
    ExpectFilesOfThePrintedFrames(dir, "sgi", lines);
  }
}

// Ctrl-C with several instances at work: 130, and the frames written are
// exactly those whose checksum lines were printed, in order, each whole.
TEST(ParallelRenderTest, InterruptKeepsTheFramesWrittenInOrder) {
  const auto afterThreeFrames = [](const std::string& out) { return Lines(out).size() >= 3; };
  for (const auto& jobs : kJobs) {
    SCOPED_TRACE(jobs.empty() ? "default" : jobs[1]);
    ScratchDir dir;
    const RunResult run = RunBrivane(
        Render({"--size", "320x180", "--frames", "0-4999", "--checksum", "--quiet", "--out", dir / "f.%04d.png"}, jobs),
        {.env = {}, .signalWhen = afterThreeFrames});
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted after"), std::string::npos) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 3u);
    ASSERT_LT(lines.size(), 5000u);
    ExpectFilesOfThePrintedFrames(dir, "png", lines);
  }
}

// One range and one message, whatever is wrong with the number.
TEST(ParallelRenderTest, BadJobCountsAreRefused) {
  for (const std::string value : {"0", "-2", "four", "3.5", "257", "99999999999"}) {
    SCOPED_TRACE(value);
    const RunResult run = RunBrivane(Render({"--size", "8x8"}, {"--jobs", value}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "brivane: error: --jobs: '" + value + "' is not a whole number from 1 to 256\n");
  }
  // More instances than frames is no error: the extra ones are not made.
  const RunResult few = RunBrivane(Render({"--size", "8x8", "--frames", "2", "--checksum", "--quiet"}, {"--jobs", "64"}));
  EXPECT_EQ(few.exitCode, 0) << few.err;
  EXPECT_EQ(Lines(few.out).size(), 2u);
}

// 256 instances at 4K under a 3 GiB address space: threads or frame buffers
// stop fitting. The one line names the limit and what to do about it, not
// only the system's "Resource temporarily unavailable".
TEST(ParallelRenderTest, InstancesBeyondTheAddressSpaceLimitNameTheLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit a 3 GiB address space";
#endif
  const std::string prlimit = "/usr/bin/prlimit";  // util-linux
  if (!std::filesystem::exists(prlimit)) GTEST_SKIP() << prlimit << " is not installed";
  const RunResult run = cli_test::RunProgram(
      prlimit, {"--as=" + std::to_string(uint64_t{3} << 30), BRIVANE_CLI_PATH, "render", "--size", "3840x2160",
                "--jobs", "256", "--frames", "300", "--quiet", "--checksum"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("the address-space limit (ulimit -v) of 3.0 GiB is reached"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("lower --jobs"), std::string::npos) << run.err;
}

}  // namespace
