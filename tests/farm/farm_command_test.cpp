// The farm's commands as a farm runs them: blocks of one render that add up
// to the whole, a rerun that redoes only what is missing or damaged, the
// assembled video equal to the one a single render writes, every mistake
// refused in one line with nothing written, and slurm-render.sh's batch
// script handing every render flag through unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "images/image_io.h"
#include "run_brivane.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunProgram;
using cli_test::RunResult;
using cli_test::ScratchDir;

namespace fs = std::filesystem;

const std::vector<std::string> kLook = {"--size", "64x36", "--shutter-angle", "180", "--amount", "3000", "--quiet"};

std::vector<std::string> Render(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"render"};
  all.insert(all.end(), kLook.begin(), kLook.end());
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string FrameName(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/snow.%04d.png", frame);
  return folder + name;
}

// The frame numbers of "N HEX" lines.
std::vector<int> ChecksumFrames(const std::string& out) {
  std::vector<int> frames;
  for (const std::string& line : Lines(out)) frames.push_back(std::stoi(line.substr(0, line.find(' '))));
  return frames;
}

void ExpectOneErrorLine(const RunResult& run, int exitCode, const std::string& message) {
  EXPECT_EQ(run.exitCode, exitCode) << run.err;
  EXPECT_EQ(run.err.rfind("brivane: error: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
}

// Blocks rendered by separate runs, as separate tasks would, give the files
// and the checksums of the whole range rendered at once; an empty block
// writes nothing and succeeds.
TEST(FarmCommandTest, BlocksAddUpToTheWholeRender) {
  ScratchDir whole, blocks;
  const RunResult one = RunBrivane(Render({"--frames", "3-12", "--checksum", "--out", whole / "snow.%04d.png"}));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  std::string checksums;
  for (int k = 0; k < 3; ++k) {
    const RunResult block = RunBrivane(Render({"--frames", "3-12", "--chunk", std::to_string(k) + "/3", "--checksum",
                                               "--out", blocks / "snow.%04d.png"}));
    ASSERT_EQ(block.exitCode, 0) << block.err;
    checksums += block.out;
  }
  EXPECT_EQ(checksums, one.out);
  ASSERT_EQ(blocks.Files(), whole.Files());
  for (int frame = 3; frame <= 12; ++frame)
    EXPECT_EQ(ReadFile(FrameName(blocks.path(), frame)), ReadFile(FrameName(whole.path(), frame))) << frame;

  // A Slurm task (ids from 1 here) renders the block its id names.
  const RunResult task = RunBrivane(Render({"--frames", "3-12", "--chunk", "auto", "--checksum"}),
                                    {.env = {{"SLURM_ARRAY_TASK_ID", "3"},
                                             {"SLURM_ARRAY_TASK_COUNT", "3"},
                                             {"SLURM_ARRAY_TASK_MIN", "1"},
                                             {"SLURM_ARRAY_TASK_MAX", "3"}},
                                     .signalWhen = {}});
  ASSERT_EQ(task.exitCode, 0) << task.err;
  EXPECT_EQ(ChecksumFrames(task.out), (std::vector<int>{9, 10, 11, 12}));
  EXPECT_NE(task.err.find("brivane: block 2/3 of frames 3-12: frames 9-12"), std::string::npos) << task.err;

  ScratchDir empty;
  const RunResult nothing =
      RunBrivane(Render({"--frames", "0-2", "--chunk", "2/5", "--checksum", "--out", empty / "snow.%04d.png"}));
  EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
  EXPECT_TRUE(nothing.out.empty());
  EXPECT_EQ(nothing.err, "brivane: block 2/5 of frames 0-2 is empty: nothing to render\n");
  EXPECT_TRUE(empty.Files().empty());
}

// A rerun with --skip-existing renders exactly the frames that are missing,
// cut short, of another size or depth, or not images at all, and leaves the
// others untouched; the result equals a render from scratch.
TEST(FarmCommandTest, SkipExistingRedoesOnlyWhatIsNotWhole) {
  ScratchDir reference, shot, other;
  ASSERT_EQ(RunBrivane(Render({"--frames", "0-7", "--out", reference / "snow.%04d.png"})).exitCode, 0);
  ASSERT_EQ(RunBrivane(Render({"--frames", "0-7", "--out", shot / "snow.%04d.png"})).exitCode, 0);
  ASSERT_EQ(RunBrivane({"render", "--size", "32x18", "--frame", "4", "--quiet", "--out", other / "small.png"}).exitCode,
            0);
  ASSERT_EQ(RunBrivane(Render({"--frame", "6", "--depth", "16", "--out", other / "deep.png"})).exitCode, 0);

  fs::remove(FrameName(shot.path(), 1));
  const std::string whole = ReadFile(FrameName(shot.path(), 2));
  std::ofstream(FrameName(shot.path(), 2), std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  fs::copy_file(other / "small.png", FrameName(shot.path(), 4), fs::copy_options::overwrite_existing);
  std::ofstream(FrameName(shot.path(), 5), std::ios::trunc) << "not a picture";
  fs::copy_file(other / "deep.png", FrameName(shot.path(), 6), fs::copy_options::overwrite_existing);
  // What a killed task leaves: a hidden temporary file, never taken for a frame.
  std::ofstream(shot / ".snow.0007.partial-1-0.png") << "half";
  const fs::file_time_type untouched = fs::last_write_time(FrameName(shot.path(), 0));

  // The frame cut short is decoded until libpng gives up, where OpenImageIO
  // leaks a message (see the suppressions file) in the sanitizer build.
  const RunResult rerun =
      RunBrivane(Render({"--frames", "0-7", "--skip-existing", "--checksum", "--out", shot / "snow.%04d.png"}),
                 {.env = {{"LSAN_OPTIONS", "suppressions=" OPENIMAGEIO_LEAKS ":print_suppressions=0"}}, .signalWhen = {}});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  EXPECT_EQ(ChecksumFrames(rerun.out), (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(rerun.err, "brivane: 3 of 8 frames already complete, skipped (--skip-existing)\n");
  for (int frame = 0; frame <= 7; ++frame)
    EXPECT_EQ(ReadFile(FrameName(shot.path(), frame)), ReadFile(FrameName(reference.path(), frame))) << frame;
  EXPECT_EQ(fs::last_write_time(FrameName(shot.path(), 0)), untouched);

  // With every frame there, nothing is rendered; a block skips only its own.
  const RunResult again = RunBrivane(
      Render({"--frames", "0-7", "--chunk", "1/2", "--skip-existing", "--checksum", "--out", shot / "snow.%04d.png"}));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(again.out.empty());
  EXPECT_NE(again.err.find("brivane: 4 of 4 frames already complete"), std::string::npos) << again.err;
}

// Over a video input, several instances share one reader that decodes the
// frames in order a few ahead: a frame a worker skips must still let that
// reader go on (else the run hangs once the reader comes round to it), and
// every frame rendered must be over its own input frame. The rerun is bound
// by a timeout, so that a hang fails the test instead of stalling it.
TEST(FarmCommandTest, SkipExistingOverAVideoInputWithSeveralInstances) {
  ScratchDir dir;
  ASSERT_EQ(RunBrivane({"render", "--size", "64x36", "--frames", "0-39", "--fps", "25", "--amount", "3000", "--quiet",
                        "--out", dir / "input.mov"})
                .exitCode,
            0);
  const std::vector<std::string> look = {"render", "--input", dir / "input.mov", "--frames", "0-39",
                                         "--flake-size", "6", "--quiet", "--jobs", "4"};
  ScratchDir reference, shot;
  std::vector<std::string> first = look;
  first.insert(first.end(), {"--out", reference / "snow.%04d.png"});
  ASSERT_EQ(RunBrivane(first).exitCode, 0);
  for (int frame = 0; frame <= 39; ++frame) fs::copy_file(FrameName(reference.path(), frame), FrameName(shot.path(), frame));
  // Missing frames at the start, the end, a pair, and one alone, with long
  // runs of skipped frames between them: longer than the frames decoded ahead.
  const std::vector<int> missing = {0, 13, 14, 27, 39};
  for (const int frame : missing) fs::remove(FrameName(shot.path(), frame));

  std::vector<std::string> rerun = {"60", BRIVANE_CLI_PATH};
  rerun.insert(rerun.end(), look.begin(), look.end());
  rerun.insert(rerun.end(), {"--skip-existing", "--checksum", "--out", shot / "snow.%04d.png"});
  const RunResult run = RunProgram("/usr/bin/timeout", rerun);
  ASSERT_EQ(run.exitCode, 0) << (run.exitCode == 124 ? "timed out: " : "") << run.err;
  EXPECT_EQ(ChecksumFrames(run.out), missing);
  EXPECT_EQ(run.err, "brivane: 35 of 40 frames already complete, skipped (--skip-existing)\n");
  for (int frame = 0; frame <= 39; ++frame)
    EXPECT_EQ(ReadFile(FrameName(shot.path(), frame)), ReadFile(FrameName(reference.path(), frame))) << frame;
}

TEST(FarmCommandTest, FarmFlagsRefuseWhatATaskCannotDo) {
  ScratchDir dir;
  const std::map<std::string, std::string> task = {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}};
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::map<std::string, std::string> env = {};
  };
  const std::vector<Case> cases = {
      {{"--frames", "8", "--chunk", "0/2", "--out", dir / "shot.mp4"}, "not the video '" + dir / "shot.mp4" + "'"},
      {{"--frames", "8", "--chunk", "0/2", "--out", dir / "one.png"}, "not the single image '" + dir / "one.png" + "'"},
      {{"--frames", "8", "--chunk", "0/2"}, "--chunk needs an image-sequence --out"},
      {{"--frames", "8", "--chunk", "auto", "--out", dir / "shot.mp4"}, "not the video", task},
      {{"--frames", "8", "--chunk", "2/2", "--out", dir / "s.%04d.png"}, "the block number K must be from 0 to N-1 = 1"},
      {{"--frames", "8", "--chunk", "1-2", "--out", dir / "s.%04d.png"}, "is not K/N"},
      {{"--frames", "8", "--chunk", "auto", "--out", dir / "s.%04d.png"}, "SLURM_ARRAY_TASK_ID is not set"},
      {{"--frames", "8", "--chunk", "auto", "--out", dir / "s.%04d.png"},
       "SLURM_ARRAY_TASK_COUNT is 'eight'",
       {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "eight"}}},
      {{"--frames", "8", "--chunk", "auto", "--out", dir / "s.%04d.png"},
       "outside the array's 4 ids from 0",
       {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}},
      {{"--frames", "8", "--chunk", "auto", "--out", dir / "s.%04d.png"},
       "SLURM_ARRAY_TASK_ID is '2147483650', out of range: it must be from 0 to 2147483647",
       {{"SLURM_ARRAY_TASK_ID", "2147483650"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}},
      {{"--frames", "8", "--skip-existing", "--out", dir / "shot.mp4"}, "--skip-existing needs an image-sequence --out"},
      {{"--frames", "8", "--skip-existing", "--checksum"}, "--skip-existing needs an image-sequence --out"},
      // The whole range is checked by every task, not only its block.
      {{"--frames", "0-1073741824", "--fps", "24/2", "--chunk", "0/1000", "--out", dir / "s.%04d.png"},
       "beyond the host's 32-bit time"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    ExpectOneErrorLine(RunBrivane(Render(c.args), {.env = c.env, .signalWhen = {}}), 2, c.message);
    EXPECT_TRUE(dir.Files().empty());
  }
}

// Every task checks the whole command line, the output and --jobs included,
// whether its block holds frames or not: a mistake fails every task alike.
// --check-only checks as a task does and stops, rendering and writing
// nothing, even with no frames on disk yet.
TEST(FarmCommandTest, EveryTaskAndTheCheckOnlyRunCheckTheWholeCommandLine) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> emptyBlock = {
      {{"--out", dir / "s.%04d.mp4"}, 1, "unsupported output format '.mp4'"},
      {{"--out", dir / "none/s.%04d.png"}, 1, "output folder '" + dir / "none" + "' does not exist"},
      {{"--out", dir / "s.%04d.png", "--jobs", "0"}, 2, "--jobs: '0' is not a whole number from 1 to 256"},
  };
  for (const Case& c : emptyBlock) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"--frames", "4", "--chunk", "7/8"};  // block 7 of 8 over 4 frames: empty
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunBrivane(Render(args));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find("brivane: error: " + c.message), std::string::npos) << run.err;
    EXPECT_TRUE(dir.Files().empty());
  }

  // --check-only: what the run would do, said on stderr; nothing on disk.
  const RunResult checked = RunBrivane({"render", "--size", "64x36", "--frames", "0-95", "--checksum", "--chunk", "0/8",
                                        "--check-only", "--out", dir / "s.%04d.png"});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_TRUE(checked.out.empty()) << checked.out;
  EXPECT_NE(checked.err.find("checked, nothing rendered (--check-only): frames 0-95 of 64x36 into '" +
                             dir / "s.%04d.png" + "'"),
            std::string::npos)
      << checked.err;
  const RunResult assembleChecked = RunBrivane(
      {"assemble", dir / "s.%04d.png", "--frames", "0-95", "--fps", "30000/1001", "--check-only", "--out", dir / "v.mp4"});
  EXPECT_EQ(assembleChecked.exitCode, 0) << assembleChecked.err;
  EXPECT_TRUE(dir.Files().empty());
  const std::vector<std::vector<std::string>> refused = {
      {"render", "--size", "64x36", "--frames", "0-95", "--check-only", "--out", dir / "one.png"},
      {"render", "--size", "64x36", "--frames", "0-99999999999999999999", "--check-only", "--out", dir / "s.%04d.png"},
      {"render", "--input", dir / "missing.%04d.png", "--check-only", "--out", dir / "s.%04d.png"},
      {"assemble", dir / "s.%04d.png", "--frames", "0-95", "--check-only", "--out", dir / "v.xyz"},
      {"assemble", dir / "s.%04d.png", "--frames", "0-95", "--check-only", "--out", dir / "none/v.mp4"},
  };
  for (const std::vector<std::string>& args : refused) {
    SCOPED_TRACE(args[args.size() - 1]);
    const RunResult run = RunBrivane(args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(dir.Files().empty());
  }
}

// The video `assemble` makes from a render's frames is the file the render
// itself writes as a video: same encoder, settings and frames, whatever the
// depth; .mov keeps the alpha channel the PNG frames carry.
TEST(FarmCommandTest, AssembledVideoEqualsTheRendersOwnVideo) {
  struct Case {
    std::vector<std::string> look;
    std::string video;
  };
  const std::vector<Case> cases = {
      {{}, "shot.mp4"},
      {{"--depth", "16"}, "shot.mp4"},
      {{"--fps", "30000/1001"}, "shot.mp4"},
      {{}, "shot.mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video + (c.look.empty() ? "" : " " + c.look[0] + " " + c.look[1]));
    ScratchDir dir;
    const std::string fps = c.look.size() == 2 && c.look[0] == "--fps" ? c.look[1] : "24";
    std::vector<std::string> frames = {"--frames", "2-13", "--out", dir / "snow.%04d.png"};
    std::vector<std::string> video = {"--frames", "2-13", "--out", dir / ("render-" + c.video)};
    frames.insert(frames.end(), c.look.begin(), c.look.end());
    video.insert(video.end(), c.look.begin(), c.look.end());
    ASSERT_EQ(RunBrivane(Render(frames)).exitCode, 0);
    ASSERT_EQ(RunBrivane(Render(video)).exitCode, 0);
    const RunResult joined = RunBrivane(
        {"assemble", dir / "snow.%04d.png", "--frames", "2-13", "--fps", fps, "--out", dir / ("joined-" + c.video)});
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(joined.err, "brivane: 12 frames (2-13) joined into '" + dir / ("joined-" + c.video) + "'\n");
    const std::string rendered = ReadFile(dir / ("render-" + c.video));
    ASSERT_FALSE(rendered.empty());
    EXPECT_TRUE(ReadFile(dir / ("joined-" + c.video)) == rendered) << "the videos differ";
  }
}

// Joining frames needs no plug-in: assemble starts with --plugin naming
// nothing, and in a copy of the program with no plug-in beside it (where
// render cannot start), and writes the same video.
TEST(FarmCommandTest, AssembleStartsWithoutThePlugin) {
  ScratchDir dir;
  ASSERT_EQ(RunBrivane(Render({"--frames", "0-5", "--out", dir / "snow.%04d.png"})).exitCode, 0);
  const std::vector<std::string> join = {"assemble", dir / "snow.%04d.png", "--quiet", "--out"};
  auto joinInto = [&](const std::string& video) {
    std::vector<std::string> args = join;
    args.push_back(video);
    return args;
  };
  ASSERT_EQ(RunBrivane(joinInto(dir / "with-plugin.mp4")).exitCode, 0);
  const std::string expected = ReadFile(dir / "with-plugin.mp4");
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> noPlugin = {"--plugin", dir / "no-such-plugin.so"};
  const std::vector<std::string> named = joinInto(dir / "named-nothing.mp4");
  noPlugin.insert(noPlugin.end(), named.begin(), named.end());
  const RunResult withNothing = RunBrivane(noPlugin);
  EXPECT_EQ(withNothing.exitCode, 0) << withNothing.err;
  EXPECT_TRUE(ReadFile(dir / "named-nothing.mp4") == expected) << "the videos differ";

  // The program and its image module, without the plug-in.
  const fs::path program = BRIVANE_CLI_PATH;
  fs::create_directory(dir / "bare");
  fs::copy_file(program, dir / "bare/brivane");
  fs::copy_file(program.parent_path() / "libbrivane_images.so", dir / "bare/libbrivane_images.so");
  const RunResult render = RunProgram(dir / "bare/brivane", {"render", "--size", "8x8", "--quiet"});
  EXPECT_EQ(render.exitCode, 1);
  EXPECT_NE(render.err.find("cannot load plug-in"), std::string::npos) << render.err;
  const RunResult bare = RunProgram(dir / "bare/brivane", joinInto(dir / "bare.mp4"));
  EXPECT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_TRUE(ReadFile(dir / "bare.mp4") == expected) << "the videos differ";
}

TEST(FarmCommandTest, AssembleRefusesAnIncompleteSequenceInOneLine) {
  ScratchDir dir;
  ASSERT_EQ(RunBrivane(Render({"--frames", "0-5", "--out", dir / "snow.%04d.png"})).exitCode, 0);
  ASSERT_EQ(RunBrivane({"render", "--size", "32x18", "--quiet", "--out", dir / "small.0000.png"}).exitCode, 0);
  for (int frame : {0, 1, 2}) fs::copy_file(FrameName(dir.path(), frame), FrameName(dir.path(), frame + 10));
  fs::copy_file(dir / "small.0000.png", FrameName(dir.path(), 13));
  std::ofstream(FrameName(dir.path(), 14)) << "\x89PNG\r\n\x1a\n cut short";
  fs::copy_file(FrameName(dir.path(), 0), FrameName(dir.path(), 15));
  const std::vector<std::string> before = dir.Files();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::string pattern = dir / "snow.%04d.png";
  const std::vector<Case> cases = {
      {{pattern, "--frames", "0-9", "--out", dir / "v.mp4"}, 1,
       "frame 6 is missing: '" + FrameName(dir.path(), 6) + "' (frames 0-9 are needed)"},
      {{pattern, "--out", dir / "v.mp4"}, 1, "frame 6 is missing"},  // every frame on disk: 0 to 15
      {{pattern, "--frames", "10-13", "--out", dir / "v.mp4"}, 1, "is 32x18, not 64x36 like frame 10"},
      {{pattern, "--frames", "14", "--out", dir / "v.mp4"}, 1, "frame 6 is missing"},  // 14 frames: 0 to 13
      {{pattern, "--frames", "14-15", "--out", dir / "v.mp4"}, 1, "cannot read image '" + FrameName(dir.path(), 14)},
      {{dir / "nothing.%04d.png", "--out", dir / "v.mp4"}, 1, "no files match the sequence"},
      {{dir / "snow.0000.png", "--out", dir / "v.mp4"}, 2, "is not an image-sequence pattern"},
      {{pattern, "--frames", "0-5", "--out", dir / "v.png"}, 2, "is not a video name"},
      {{pattern, "--frames", "0-5", "--fps", "0", "--out", dir / "v.mp4"}, 2, "--fps: '0'"},
      {{pattern, "--frames", "5-0", "--out", dir / "v.mp4"}, 2, "reversed frame range"},
      {{pattern, "--frames", "0-5"}, 2, "--out is required"},
      {{pattern, "--frames", "0-5", "--out", dir / "no-folder/v.mp4"}, 1, "output folder"},
      // Rates the encoder cannot take are refused in parsing, saying why.
      {{pattern, "--frames", "0-5", "--fps", "4294967295/1", "--out", dir / "v.mp4"}, 2,
       "--fps '4294967295/1': the frame rate 4294967295/1 is beyond what the video encoder (ffmpeg) reads"},
      {{pattern, "--frames", "0-5", "--fps", "1/86400", "--out", dir / "v.mp4"}, 2, "too slow for an MP4 video"},
      {{pattern, "--frames", "0-5", "--fps", "250", "--out", dir / "v.gif"}, 2, "too fast for a GIF"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"assemble"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ExpectOneErrorLine(RunBrivane(args), c.exitCode, c.message);
    EXPECT_EQ(dir.Files(), before);
  }
}

// slurm-render.sh writes each task's command into a bash batch script; any
// render flag, however it is spelled, arrives unchanged.
TEST(FarmCommandTest, SlurmScriptPassesRenderFlagsThroughUnchanged) {
  ScratchDir dir;
  const std::string fake = dir / "fake-brivane";
  std::ofstream(fake) << "#!/bin/bash\nprintf '<%s>\\n' \"$@\"\n";
  fs::permissions(fake, fs::perms::owner_all);
  const std::vector<std::string> tricky = {"--input", "it's a \"plate\" $HOME `id` %04d *.png; echo injected", "--speed",
                                           "0:1,\n19:2", "--opacity", "\\0.5", "--amount", ""};
  std::vector<std::string> args = {"--frames", "0-95", "--out", dir / "out/snow.%04d.png", "--video",
                                   dir / "out/shot.mp4", "--brivane", fake, "--dry-run", "--"};
  args.insert(args.end(), tricky.begin(), tricky.end());
  const RunResult dry = RunProgram("/bin/bash", [&] {
    std::vector<std::string> all = {SLURM_RENDER_SCRIPT};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }());
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("sbatch --parsable --job-name=brivane --array=0-7 --cpus-per-task=1"), std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("--dependency=afterok:RENDER_JOB"), std::string::npos) << dry.out;

  // The two batch scripts, run as Slurm would run them.
  std::vector<std::string> scripts;
  std::istringstream lines(dry.out);
  std::string line, script;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.size() > 7 && line.compare(line.size() - 7, 7, "<<'EOF'") == 0) {
      inside = true;
      script.clear();
    } else if (inside && line == "EOF") {
      inside = false;
      scripts.push_back(script);
    } else if (inside) {
      script += line + "\n";
    }
  }
  ASSERT_EQ(scripts.size(), 2u) << dry.out;
  std::ofstream(dir / "render.sh") << scripts[0];
  std::ofstream(dir / "assemble.sh") << scripts[1];
  std::string expected = "<render>\n<--frames>\n<0-95>\n<--fps>\n<24>\n<--out>\n<" + dir / "out/snow.%04d.png" +
                         ">\n<--quiet>\n<--chunk>\n<auto>\n<--skip-existing>\n<--jobs>\n<1>\n";
  for (const std::string& arg : tricky) expected += "<" + arg + ">\n";
  EXPECT_EQ(RunProgram("/bin/bash", {dir / "render.sh"}).out, expected);
  EXPECT_EQ(RunProgram("/bin/bash", {dir / "assemble.sh"}).out,
            "<assemble>\n<" + dir / "out/snow.%04d.png" + ">\n<--frames>\n<0-95>\n<--fps>\n<24>\n<--out>\n<" +
                dir / "out/shot.mp4" + ">\n");

  // A task renders on the CPUs it is given, unless the render flags say otherwise.
  const std::vector<std::pair<std::vector<std::string>, std::string>> jobsCases = {
      {{"--cpus", "4", "--", "--size", "64x48"}, "--skip-existing --jobs 4 --size 64x48\n"},
      {{"--cpus", "4", "--", "--jobs", "2"}, "--skip-existing --jobs 2\n"},
      {{"--", "--jobs=3"}, "--skip-existing --jobs=3\n"},
  };
  for (const auto& [given, line] : jobsCases) {
    std::vector<std::string> all = {SLURM_RENDER_SCRIPT, "--frames", "0-9",    "--out",
                                    dir / "j/s.%04d.png", "--brivane", fake, "--dry-run"};
    all.insert(all.end(), given.begin(), given.end());
    const RunResult jobs = RunProgram("/bin/bash", all);
    EXPECT_NE(jobs.out.find(line), std::string::npos) << jobs.out;
  }

  // Flags the script sets itself, and bad values of its own options, are
  // refused before anything is submitted.
  const std::vector<std::vector<std::string>> refused = {
      {"--frames", "0-9", "--out", "s.%04d.png", "--", "--out", "x.%04d.png"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--", "--chunk=0/2"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--", "--time-scale", "30"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--", "--check-only"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--blocks", "0"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--cpus", "x"},
      {"--out", "s.%04d.png"},
      {"--frames", "0-9", "--out", "s.%04d.png", "--bogus"},
  };
  for (const std::vector<std::string>& bad : refused) {
    std::vector<std::string> all = {SLURM_RENDER_SCRIPT, "--brivane", fake, "--dry-run"};
    all.insert(all.end(), bad.begin(), bad.end());
    const RunResult run = RunProgram("/bin/bash", all, {.env = {}, .signalWhen = {}, .workingFolder = dir.path()});
    EXPECT_EQ(run.exitCode, 2) << bad[bad.size() - 1] << ": " << run.err;
    EXPECT_EQ(run.err.rfind("slurm-render: ", 0), 0u) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }

  // A render flag brivane refuses is caught on this machine, before any job.
  ScratchDir shot;
  const RunResult typo = RunProgram("/bin/bash", {SLURM_RENDER_SCRIPT, "--brivane", BRIVANE_CLI_PATH, "--frames", "0-9",
                                                  "--out", shot / "out/snow.%04d.png", "--", "--amount", "abc"});
  EXPECT_EQ(typo.exitCode, 2) << typo.err;
  EXPECT_NE(typo.err.find("brivane: error: --amount: 'abc' is not a number"), std::string::npos) << typo.err;
  EXPECT_NE(typo.err.find("nothing was submitted"), std::string::npos) << typo.err;
  EXPECT_TRUE(shot.Files().empty());
}

// The pre-flight check asks brivane about the very command lines the jobs
// will run (the render as a task runs it, the assembly as its job does), so
// every mistake of the render or the video is caught before submission, in
// brivane's own words; the folders made for a refused run are removed. A
// stand-in sbatch records what is submitted.
TEST(FarmCommandTest, SlurmScriptChecksWhatTheJobsWillBeAskedBeforeSubmitting) {
  ScratchDir dir;
  fs::create_directory(dir / "bin");
  std::ofstream(dir / "bin/sbatch") << "#!/bin/bash\necho \"$*\" >>" << dir / "submitted" << "\necho 4242\n";
  fs::permissions(dir / "bin/sbatch", fs::perms::owner_all);
  const cli_test::RunOptions withSbatch = {.env = {{"PATH", dir / "bin" + ":" + std::getenv("PATH")}},
                                           .signalWhen = {},
                                           .workingFolder = dir.path()};
  const auto slurmRender = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {SLURM_RENDER_SCRIPT, "--brivane", BRIVANE_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/bin/bash", all, withSbatch);
  };
  const std::vector<std::string> shot = {"--frames", "0-95", "--out", "shot/s.%04d.png"};
  const auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    std::string message;  // brivane's
  };
  const std::vector<Case> cases = {
      {with(shot, {"--video", "shot/out.xyz"}), "is not a video name"},
      {with(shot, {"--video", "shot/v.gif", "--fps", "250"}), "too fast for a GIF"},
      {{"--frames", "0-95", "--out", "shot/s.%04d.mp4"}, "unsupported output format '.mp4'"},
      {{"--frames", "0-95", "--out", "shot/one.png"}, "not the single image"},
      {{"--frames", "0-99999999999999999999", "--out", "shot/s.%04d.png"}, "is out of range"},
      {{"--frames", "nine", "--out", "shot/s.%04d.png"}, "--frames: 'nine'"},
      {with(shot, {"--", "--jobs", "300"}), "--jobs: '300' is not a whole number from 1 to 256"},
      {with(shot, {"--", "--input", "shot/missing.png"}), "does not exist"},
      {with(shot, {"--", "--input", "shot/s.%04d.png"}), "no files match the input sequence"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    for (const char* mode : {"--dry-run", ""}) {
      const RunResult run = slurmRender(with(*mode ? std::vector<std::string>{mode} : std::vector<std::string>{}, c.args));
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_NE(run.err.find("brivane: error: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("nothing was submitted"), std::string::npos) << run.err;
      EXPECT_TRUE(run.out.empty()) << run.out;
      EXPECT_FALSE(fs::exists(dir / "submitted")) << ReadFile(dir / "submitted");
      EXPECT_FALSE(fs::exists(dir / "shot")) << "the folder made for the refused run is left";
    }
  }

  // A run that checks out is submitted: the render array and the assembly.
  const RunResult run = slurmRender(with(shot, {"--video", "shot/v.mp4", "--blocks", "4"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("render job: 4242 (4 tasks, frames 0-95"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("assemble job: 4242"), std::string::npos) << run.out;
  EXPECT_EQ(Lines(ReadFile(dir / "submitted")).size(), 2u);
  EXPECT_TRUE(fs::is_directory(dir / "shot/slurm-logs"));
}

}  // namespace
