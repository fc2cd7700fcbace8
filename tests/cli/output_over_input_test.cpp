// An output never replaces an input: however the two are named (the same
// name, a symbolic link, a hard link, "..", another pattern for the same
// files, a frame number that another pattern spells the same), the run is
// refused in one line with exit 2 before anything is read, and every file
// stays as it was. Outputs that only look alike are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "images/image_io.h"
#include "output_checks.h"
#include "run_brivane.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

namespace fs = std::filesystem;

// Every regular file under `folder` (links not followed) with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[fs::relative(entry.path(), folder).string()] = cli_test::ReadBytes(entry.path().string());
  return files;
}

void WriteSmallImage(const std::string& path) {
  brivane_cli::Image image;
  image.Allocate(8, 6, 3, brivane_cli::SampleType::kUInt8);
  brivane_cli::WriteImage(path, image);
}

// The files the cases read and write:
//   a.png, link.png -> a.png, hard.png (a hard link of a.png), junk.png (not
//   an image), clip.mp4 (not a video: nothing is read before the refusal);
//   sq/f.0000.png ... sq/f.0004.png, sq/g.0007.png (a hard link of
//   sq/f.0002.png), sl -> sq, sub/;
//   num/00.png ... num/10.png.
void MakeInputs(const ScratchDir& d) {
  WriteSmallImage(d / "a.png");
  fs::create_symlink("a.png", d / "link.png");
  fs::create_hard_link(d / "a.png", d / "hard.png");
  std::ofstream(d / "junk.png") << "not a picture";
  std::ofstream(d / "clip.mp4") << "not a video";
  fs::create_directory(d / "sq");
  fs::create_directory(d / "sub");
  for (int frame = 0; frame < 5; ++frame) WriteSmallImage(d / ("sq/f.000" + std::to_string(frame) + ".png"));
  fs::create_hard_link(d / "sq/f.0002.png", d / "sq/g.0007.png");
  fs::create_directory_symlink("sq", d / "sl");
  fs::create_directory(d / "num");
  for (int frame = 0; frame <= 10; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "num/%02d.png", frame);
    WriteSmallImage(d / name);
  }
}

TEST(OutputOverInputTest, AnOutputThatWouldReplaceAnInputIsRefusedBeforeAnythingIsRead) {
  ScratchDir d;
  MakeInputs(d);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // after "--out '...' would replace the input"
  };
  const std::vector<Case> cases = {
      {{"--input", d / "a.png", "--out", d / "a.png"}, " file '" + d / "a.png" + "'"},
      {{"--input", d / "link.png", "--out", d / "a.png"}, ": '" + d / "a.png" + "' is the input file '" + d / "link.png"},
      {{"--input", d / "a.png", "--out", d / "link.png"}, ": '" + d / "link.png" + "' is the input file"},
      {{"--input", d / "a.png", "--out", d / "hard.png"}, ": '" + d / "hard.png" + "' is the input file '" + d / "a.png"},
      {{"--input", d / "a.png", "--out", d / "sub/../a.png"}, ": '" + d / "sub/../a.png" + "' is the input file"},
      {{"--input", d / "junk.png", "--out", d / "junk.png"}, " file '" + d / "junk.png" + "'"},
      {{"--input", d / "clip.mp4", "--out", d / "clip.mp4"}, " file '" + d / "clip.mp4" + "'"},
      {{"--input", d / "sq/f.%04d.png", "--out", d / "sq/f.%04d.png"}, " file '" + d / "sq/f.0000.png" + "'"},
      {{"--input", d / "sq/f.%04d.png", "--out", d / "sq/f.####.png"}, " file '" + d / "sq/f.0000.png" + "'"},
      {{"--input", d / "sq/f.%04d.png", "--frames", "3-4", "--out", d / "sl/f.%04d.png"},
       ": '" + d / "sl/f.0003.png" + "' is the input file '" + d / "sq/f.0003.png" + "'"},
      {{"--input", d / "sq/f.%04d.png", "--frames", "0-9", "--out", d / "sq/g.%04d.png"},
       ": '" + d / "sq/g.0007.png" + "' is the input file '" + d / "sq/f.0002.png" + "'"},
      // Frame 0 of num/1%d.png is num/10.png, the input's frame 10.
      {{"--input", d / "num/%02d.png", "--out", d / "num/1%d.png"}, " file '" + d / "num/10.png" + "'"},
      {{"--input", d / "sq/f.0002.png", "--frames", "0-4", "--out", d / "sq/f.%04d.png"},
       " file '" + d / "sq/f.0002.png" + "'"},
  };
  const std::map<std::string, std::string> before = Snapshot(d.path());
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"render", "--quiet", "--checksum"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunBrivane(args);
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    const std::string out = c.args[c.args.size() - 1];
    EXPECT_NE(run.err.find("brivane: error: --out '" + out + "' would replace the input" + c.message), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(Snapshot(d.path()) == before) << "a file changed";
  }

  // The video assembled from a sequence, under the name of one of its frames.
  fs::create_hard_link(d / "sq/f.0001.png", d / "sq/shot.mp4");
  const RunResult assemble = RunBrivane({"assemble", d / "sq/f.%04d.png", "--out", d / "sq/shot.mp4"});
  EXPECT_EQ(assemble.exitCode, 2);
  EXPECT_NE(assemble.err.find("--out '" + d / "sq/shot.mp4" + "' would replace the input: '" + d / "sq/shot.mp4" +
                              "' is the input file '" + d / "sq/f.0001.png" + "'"),
            std::string::npos)
      << assemble.err;
}

// Names that only look alike, and a hard link outside the frames rendered,
// replace nothing: the run writes them.
TEST(OutputOverInputTest, OutputsThatOnlyLookLikeTheInputAreWritten) {
  ScratchDir d;
  MakeInputs(d);
  const std::vector<std::vector<std::string>> cases = {
      {"--input", d / "sq/f.%04d.png", "--out", d / "sq/f.%d.png"},  // f.3.png, not f.0003.png
      {"--input", d / "sq/f.%04d.png", "--frames", "0-4", "--out", d / "sq/g.%04d.png"},  // g.0007 not written
      {"--input", d / "a.png", "--out", d / "sub/a.png"},
  };
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c.back());
    std::vector<std::string> args = {"render", "--quiet", "--amount", "0"};
    args.insert(args.end(), c.begin(), c.end());
    const RunResult run = RunBrivane(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_TRUE(fs::exists(d / "sq/f.3.png"));
  EXPECT_TRUE(fs::exists(d / "sq/g.0004.png"));
  EXPECT_TRUE(fs::equivalent(d / "sq/g.0007.png", d / "sq/f.0002.png"));
}

}  // namespace
