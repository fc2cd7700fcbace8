// Plans in which a frame's motion depends on the frames before it (the layer
// frame duration a multiple of the frame duration, Amount at 0 on the frames
// in between), rendered every way a range can be split: the default --jobs,
// --jobs 2 to 7, every block K/N for N = 2 to 5 (and a Slurm array's tasks
// through --chunk auto), and a resume with --skip-existing after a frame was
// deleted. Each gives, frame by frame, the bytes of --jobs 1 rendering the
// range in order; --jobs alone never renders a frame twice, and a block or
// a resume says how many frames it rendered again for their history.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_brivane.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

namespace fs = std::filesystem;

struct Plan {
  std::string name;
  std::vector<std::string> flags;
  int resumeFrame;  // the frame deleted before the resume
  int resumeAgain;  // frames the resume renders again for its history
};

// Frames are drawn as 40 x 24 pixels; the layer frame duration is
// k x the frame duration, and a frame continues the history of the frame k
// before it when the k - 1 frames between draw nothing.
const std::vector<Plan> kPlans = {
    {"twice the frame duration, Amount 0 on one frame",
     {"--frames", "0-11", "--layer-frame-duration", "2", "--amount", "0:1000,2:0,3:1000", "--speed", "0:1,11:3"},
     3, 1},
    {"three times, Amount 0 on two frames in a row, twice, keyframed Frequency, from frame 2",
     {"--frames", "2-17", "--layer-frame-duration", "3", "--amount", "0:600,5:600,6:0,7:0,8:600,10:600,11:0,12:0,13:600",
      "--frequency", "0:0.5,17:2.5"},
     13, 1},
    {"four times, chains of three, shutter on",
     {"--frames", "0-15", "--layer-frame-duration", "4", "--amount", "0:900,5:900,6:0,8:0,9:900,10:0,12:0,13:900",
      "--shutter-angle", "180", "--speed", "0:2,15:0.5"},
     13, 2},
    {"twice at 30000/1001, keyframed Speed and Frequency, shutter on, 16 bits",
     {"--fps", "30000/1001", "--layer-frame-duration", "2002", "--frames", "0-13", "--amount",
      "0:700,4:700,5:0,6:700,9:700,10:0,11:700", "--speed", "0:0.5,13:2", "--frequency", "0:1,13:3",
      "--shutter-angle", "180", "--depth", "16"},
     11, 1},
    {"twice, Amount 0 on every other frame: one chain over the whole range",
     {"--frames", "0-15", "--layer-frame-duration", "2", "--amount",
      "0:0,1:500,2:0,3:500,4:0,5:500,6:0,7:500,8:0,9:500,10:0,11:500,12:0,13:500,14:0,15:500", "--speed", "0:3,15:1"},
     11, 5},
    {"three times, Amount never 0 (an instance must not carry its cache across blocks)",
     {"--frames", "0-15", "--layer-frame-duration", "3", "--speed", "0:1,15:3", "--shutter-angle", "90", "--depth",
      "16"},
     7, 0},
    {"three times, Amount 0 on one frame (no chain) and on two, from frame 1",
     {"--frames", "1-14", "--layer-frame-duration", "3", "--amount", "0:500,3:500,4:0,5:500,8:500,9:0,10:0,11:500",
      "--frequency", "0:2,14:0.5"},
     11, 1},
    {"one more than the frame duration (2 and 3): no frame continues another",
     {"--frames", "0-11", "--fps", "24/2", "--layer-frame-duration", "3", "--amount", "0:800,2:0,3:800", "--speed",
      "0:2,11:-1"},
     3, 0},
    {"negative layer frame duration",
     {"--frames", "0-11", "--layer-frame-duration", "-2", "--amount", "0:800,2:0,3:800,6:800,7:0,8:800",
      "--shutter-angle", "180", "--depth", "16"},
     3, 0},
};

std::vector<std::string> Render(const Plan& plan, const std::vector<std::string>& more) {
  std::vector<std::string> args = {"render", "--size", "40x24", "--quiet"};
  args.insert(args.end(), plan.flags.begin(), plan.flags.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string FrameName(const ScratchDir& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "snow.%04d.png", frame);
  return dir / name;
}

std::string AgainLine(int frames) {
  if (frames == 0) return "";
  return "brivane: " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
         " rendered again to continue the motion history\n";
}

// The frames of checksum lines ("FRAME HASH") that are not the in-order
// ones, and those missing or repeated.
std::string Mismatches(const std::string& out, const std::vector<std::string>& inOrder) {
  const std::vector<std::string> lines = Lines(out);
  std::string differ;
  for (size_t i = 0; i < std::max(lines.size(), inOrder.size()); ++i) {
    if (i < lines.size() && i < inOrder.size() && lines[i] == inOrder[i]) continue;
    const std::string& line = i < lines.size() ? lines[i] : inOrder[i];
    differ += (differ.empty() ? "frame " : ", ") + line.substr(0, line.find(' '));
  }
  return differ;
}

class HistorySplitsTest : public ::testing::TestWithParam<size_t> {};

TEST_P(HistorySplitsTest, EverySplitGivesTheInOrderFrames) {
  const Plan& plan = kPlans[GetParam()];
  SCOPED_TRACE(plan.name);
  const RunResult reference = RunBrivane(Render(plan, {"--checksum", "--jobs", "1"}));
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const std::vector<std::string> inOrder = Lines(reference.out);
  ASSERT_GE(inOrder.size(), 12u);

  // Instances in one process: the blocks never cut a chain.
  for (const std::string jobs : {"", "2", "3", "4", "5", "6", "7"}) {
    SCOPED_TRACE(jobs.empty() ? "default --jobs" : "--jobs " + jobs);
    const RunResult run = RunBrivane(
        Render(plan, jobs.empty() ? std::vector<std::string>{"--checksum"} : std::vector<std::string>{"--checksum", "--jobs", jobs}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mismatches(run.out, inOrder), "");
    EXPECT_EQ(run.err, "");
  }

  // Blocks as a farm's tasks render them, each a run of its own.
  for (int count = 2; count <= 5; ++count) {
    std::string all;
    for (int k = 0; k < count; ++k) {
      const std::string chunk = std::to_string(k) + "/" + std::to_string(count);
      SCOPED_TRACE("--chunk " + chunk);
      const RunResult block = RunBrivane(Render(plan, {"--checksum", "--chunk", chunk}));
      ASSERT_EQ(block.exitCode, 0) << block.err;
      all += block.out;
    }
    EXPECT_EQ(Mismatches(all, inOrder), "") << count << " blocks";
  }
  std::string tasks;
  for (int id = 1; id <= 3; ++id) {
    const RunResult task = RunBrivane(Render(plan, {"--checksum", "--chunk", "auto"}),
                                      {.env = {{"SLURM_ARRAY_TASK_ID", std::to_string(id)},
                                               {"SLURM_ARRAY_TASK_COUNT", "3"},
                                               {"SLURM_ARRAY_TASK_MIN", "1"},
                                               {"SLURM_ARRAY_TASK_MAX", "3"}},
                                       .signalWhen = {}});
    ASSERT_EQ(task.exitCode, 0) << task.err;
    tasks += task.out;
  }
  EXPECT_EQ(Mismatches(tasks, inOrder), "") << "a Slurm array of 3 tasks";

  // A resume that finds one frame missing renders it, and its history.
  ScratchDir shot;
  const std::string pattern = shot / "snow.%04d.png";
  ASSERT_EQ(RunBrivane(Render(plan, {"--out", pattern})).exitCode, 0);
  const std::string original = ReadFile(FrameName(shot, plan.resumeFrame));
  fs::remove(FrameName(shot, plan.resumeFrame));
  const RunResult resume = RunBrivane(Render(plan, {"--skip-existing", "--checksum", "--out", pattern}));
  ASSERT_EQ(resume.exitCode, 0) << resume.err;
  const auto rendered = std::find_if(inOrder.begin(), inOrder.end(), [&](const std::string& line) {
    return line.rfind(std::to_string(plan.resumeFrame) + " ", 0) == 0;
  });
  ASSERT_NE(rendered, inOrder.end());
  EXPECT_EQ(resume.out, *rendered + "\n");
  EXPECT_TRUE(ReadFile(FrameName(shot, plan.resumeFrame)) == original) << "the file differs from the first render's";
  const size_t skipped = inOrder.size() - 1;
  EXPECT_EQ(resume.err, "brivane: " + std::to_string(skipped) + " of " + std::to_string(inOrder.size()) +
                            " frames already complete, skipped (--skip-existing)\n" + AgainLine(plan.resumeAgain));
}

INSTANTIATE_TEST_SUITE_P(Plans, HistorySplitsTest, ::testing::Range<size_t>(0, kPlans.size()));

// What a block renders again is one chain's frames before it, said once.
TEST(HistoryReplayTest, ABlockSaysHowManyFramesItRenderedAgain) {
  struct Case {
    size_t plan;
    std::string chunk;
    int again;
  };
  const std::vector<Case> cases = {
      {0, "1/4", 1},  // frames 3-5: frame 3 continues frame 1
      {0, "1/2", 0},
      {4, "3/4", 6},  // frames 13-15: frame 13 continues 1, 3, .., 11
      {2, "3/4", 2},  // frames 12-15: frame 13 continues 9, which continues 5
      {3, "3/4", 1},  // frames 10-13: frame 11 continues 9
      {3, "2/5", 0},  // frames 5-7: frame 6 continues 4 at a whole layer frame, as a fresh instance sums
      {5, "1/2", 0},
      {7, "1/3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kPlans[c.plan].name + ", --chunk " + c.chunk);
    const RunResult run = RunBrivane(Render(kPlans[c.plan], {"--checksum", "--chunk", c.chunk}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), c.again > 0 ? 2u : 1u) << run.err;
    if (c.again > 0) {
      EXPECT_EQ(lines[1] + "\n", AgainLine(c.again));
    }
  }
}

}  // namespace
