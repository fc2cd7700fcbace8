// The image library is loaded only when an image file is read or written:
// runs without one never map it; it codes each file on the thread that asks;
// a failure in it arrives as the command's own error; and a module that is
// missing or foreign is refused in one line.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/cli_error.h"
#include "images/image_io.h"
#include "images/image_module.h"
#include "run_brivane.h"

namespace {

namespace fs = std::filesystem;
using cli_test::RunBrivane;
using cli_test::RunProgram;
using cli_test::RunResult;
using cli_test::ScratchDir;

// Under LD_DEBUG=files the dynamic loader names every object it maps, into
// one file per process (the command's and those of the ffmpeg it starts,
// whose standard error the command reads) under the LD_DEBUG_OUTPUT prefix.
std::string LoaderLog(const ScratchDir& logs) {
  std::string log;
  for (const std::string& name : logs.Files()) {
    std::ifstream in(logs / name);
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return log;
}

TEST(ImageModuleTest, LoadedOnlyByRunsThatTouchAnImageFile) {
  ScratchDir dir;
  {
    brivane_cli::Image image;
    image.Allocate(8, 6, 3, brivane_cli::SampleType::kUInt8);
    brivane_cli::WriteImage(dir / "still.png", image);
  }
  struct Case {
    std::vector<std::string> args;
    bool loads;
  };
  const std::vector<Case> cases = {
      {{"info"}, false},
      {{"--help"}, false},
      {{"render", "--help"}, false},
      {{"render", "--size", "40x30", "--frames", "3", "--checksum", "--quiet"}, false},
      {{"render", "--size", "40x30", "--frames", "3", "--jobs", "3", "--quiet"}, false},
      {{"render", "--size", "40x30", "--frames", "3", "--quiet", "--out", dir / "v.mp4"}, false},
      {{"render", "--input", dir / "v.mp4", "--quiet", "--out", dir / "w.mov"}, false},
      {{"render", "--input", dir / "still.png", "--checksum", "--quiet"}, true},
      {{"render", "--size", "40x30", "--quiet", "--out", dir / "out.png"}, true},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    ScratchDir logs;
    const RunResult run =
        RunBrivane(c.args, {.env = {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", logs / "ld"}}, .signalWhen = {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = LoaderLog(logs);
    // The loader's log must be there at all, or the checks below prove nothing.
    ASSERT_NE(log.find("libc.so"), std::string::npos);
    EXPECT_EQ(log.find("libbrivane_images.so") != std::string::npos, c.loads);
    EXPECT_EQ(log.find("libOpenImageIO") != std::string::npos, c.loads);
  }
}

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The render's workers code their frames at once, one per core: the library
// must not fan each file out to threads of its own as well (where a worker
// waiting for its file also runs another worker's strips). A 16-bit TIFF of
// many strips is a file whose coding it would otherwise split: the thread
// that asks does (nearly) all the work of the process, by CPU time.
TEST(ImageModuleTest, EachFileIsCodedOnTheThreadThatAsks) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's own background thread takes a share of the process's CPU time";
#endif
  ScratchDir dir;
  brivane_cli::Image image;
  image.Allocate(1920, 1080, 4, brivane_cli::SampleType::kUInt16);
  for (size_t i = 0; i < image.u16.size(); ++i) image.u16[i] = static_cast<uint16_t>((i * 2654435761u) >> 9);
  brivane_cli::ImageOutputSupport(dir / "load.tif");  // the module and its library, loaded
  const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  brivane_cli::WriteImage(dir / "frame.tif", image);
  EXPECT_EQ(brivane_cli::ReadImage(dir / "frame.tif").u16, image.u16);
  const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
  const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  EXPECT_GT(thread, 0.9 * process) << "this thread " << thread << " s of the process's " << process << " s";
}

// The module's failures are CliErrors here: caught as such, with their
// message and exit code, not as some other exception of the same name.
TEST(ImageModuleTest, ErrorsThrownInTheModuleArriveAsCliErrors) {
  ScratchDir dir;
  std::ofstream(dir / "corrupt.png") << "\x89PNG\r\n\x1a\n this is not a picture";
  {
    brivane_cli::Image image;
    image.Allocate(3000, 2000, 3, brivane_cli::SampleType::kUInt8);
    brivane_cli::WriteImage(dir / "large.png", image);
  }
  const auto failure = [](const auto& call) -> std::pair<std::string, int> {
    try {
      call();
    } catch (const brivane_cli::CliError& error) {
      return {error.what(), error.exitCode()};
    } catch (...) {
      return {"not a CliError", -1};
    }
    return {"no error", -1};
  };
  const auto corrupt = failure([&] { brivane_cli::ReadImage(dir / "corrupt.png"); });
  EXPECT_EQ(corrupt.first.rfind("cannot read image '" + dir / "corrupt.png" + "': ", 0), 0u) << corrupt.first;
  EXPECT_EQ(corrupt.second, brivane_cli::kExitFailure);
  const auto large = failure([&] { brivane_cli::ReadImage(dir / "large.png", brivane_cli::FrameLimit{.maxMegapixels = 5}); });
  EXPECT_EQ(large.first, "input image '" + dir / "large.png" +
                             "' is too large: 3000x2000 is 6.0 megapixels, over the limit of 5 megapixels (--max-megapixels)");
  EXPECT_EQ(large.second, brivane_cli::kExitFailure);
  const auto unwritable = failure([&] { brivane_cli::EncodeImage(dir / "o.xyz", brivane_cli::Image{}); });
  EXPECT_EQ(unwritable.first.rfind("cannot write image '" + dir / "o.xyz" + "': ", 0), 0u) << unwritable.first;

  // The same line from the command as from the call in this process.
  const RunResult run = RunBrivane({"render", "--input", dir / "corrupt.png", "--checksum", "--quiet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "brivane: error: " + corrupt.first + "\n");
}

// A copy of the command in a folder of its own, with whatever is put there
// as its image module: runs without images still work, image runs fail in
// one line naming the module, and nothing is written.
TEST(ImageModuleTest, AMissingOrForeignModuleIsRefusedInOneLine) {
  const fs::path built = fs::path(BRIVANE_CLI_PATH).parent_path();
  const std::string plugin = (built / "libbrivane.so").string();
  ScratchDir images;
  {
    brivane_cli::Image image;
    image.Allocate(8, 6, 3, brivane_cli::SampleType::kUInt8);
    brivane_cli::WriteImage(images / "still.png", image);
  }
  struct Case {
    std::string name;
    std::string module;  // copied in as the image module; empty: none
    std::string why;     // what follows the module's path in the message
  };
  const std::vector<Case> cases = {
      {"none", "", "cannot open shared object file"},
      {"not an image module", plugin, "undefined symbol: brivane_image_module"},
      {"another version", CLI_WRONG_VERSION_IMAGE_MODULE_PATH,
       "it is version " + std::to_string(brivane_cli::kImageModuleVersion + 1) + ", this program needs version " +
           std::to_string(brivane_cli::kImageModuleVersion)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    fs::copy_file(BRIVANE_CLI_PATH, dir / "brivane");
    fs::permissions(dir / "brivane", fs::perms::owner_exec, fs::perm_options::add);
    const std::string module = dir / "libbrivane_images.so";
    if (!c.module.empty()) fs::copy_file(c.module, module);
    const std::vector<std::string> before = dir.Files();

    const RunResult backdrop =
        RunProgram(dir / "brivane", {"render", "--plugin", plugin, "--size", "40x30", "--frames", "2", "--checksum"});
    EXPECT_EQ(backdrop.exitCode, 0) << backdrop.err;
    EXPECT_EQ(std::count(backdrop.out.begin(), backdrop.out.end(), '\n'), 2) << backdrop.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "--plugin", plugin, "--input", images / "still.png", "--checksum"},
          std::vector<std::string>{"render", "--plugin", plugin, "--size", "40x30", "--out", dir / "o.png"}}) {
      const RunResult run = RunProgram(dir / "brivane", args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_TRUE(run.out.empty()) << run.out;
      const std::string prefix = "brivane: error: cannot load the image library '" + module + "': ";
      EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.why, prefix.size()), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(dir.Files(), before);
    }
  }
}

}  // namespace
