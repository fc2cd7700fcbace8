// A frame sums the snow's motion over every earlier layer frame, so the range
// a command line asks for is held to the frames whose sum stays within the
// bound: every rate and length of a real video passes, and a frame further
// from time 0 is refused with one line before anything is rendered (it used to
// take half a minute, or hours at other rates).
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include "platform/cli_error.h"
#include "params/summation_bound.h"
#include "plan/render_plan.h"
#include "plan/render_request.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

// The plan of `brivane render ARGS` over the built-in backdrop.
RenderPlan PlanOf(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"render"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  CLI::App app;
  RenderRequest request;
  AddRenderOptions(app, request, {});
  app.parse(static_cast<int>(argv.size()), argv.data());
  SourceFacts backdrop;
  backdrop.width = 64;
  backdrop.height = 36;
  return ResolvePlan(ParseRenderSettings(request), backdrop);
}

TEST(SummationBoundTest, EveryRealVideosRateAndLengthIsRendered) {
  const std::vector<std::vector<std::string>> accepted = {
      {"--frame", "16777216"},                          // the bound itself: 194 hours at 24 fps
      {"--fps", "120", "--frames", "0-16777216"},       // 38.8 hours of 120 fps
      {"--fps", "1000", "--frame", "16777216"},         // 4.6 hours of 1000 fps high speed
      {"--fps", "30000/1001", "--frame", "2145338"},    // the end of 32-bit time at NTSC rates, 19.9 hours
      {"--fps", "120000/1001", "--frame", "2145338"},
      {"--time-scale", "90000", "--frame-duration", "3003", "--frame", "715112"},  // a 90 kHz clock
      {"--frame-duration", "1000", "--layer-frame-duration", "1", "--frame", "16777"},
      // 3 x 11184810 / 2 is 16777215 whole layer frames.
      {"--frame-duration", "3", "--layer-frame-duration", "2", "--frame", "11184810"},
      // A negative layer step samples once, however far the frame.
      {"--layer-frame-duration", "-1", "--frame", "2147483647"},
  };
  for (const std::vector<std::string>& args : accepted) {
    SCOPED_TRACE(args.back());
    EXPECT_NO_THROW(PlanOf(args));
  }
}

TEST(SummationBoundTest, AFrameFurtherFromTimeZeroIsRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string said;  // before the reason
  };
  const std::vector<Case> cases = {
      {{"--fps", "4294967295", "--frame", "171798691"}, "frame 171798691 is 171798691 layer frames from time 0"},
      {{"--frame", "16777217"}, "frame 16777217 is 16777217 layer frames from time 0"},
      {{"--fps", "120", "--frames", "0-16777217"}, "frame 16777217 is 16777217 layer frames from time 0"},
      {{"--frame-duration", "1000", "--layer-frame-duration", "1", "--frame", "16778"},
       "frame 16778 is 16778000 layer frames from time 0"},
      // 16777216 whole layer frames and half of the next.
      {{"--frame-duration", "3", "--layer-frame-duration", "2", "--frame", "11184811"},
       "frame 11184811 is 16777217 layer frames from time 0"},
      // Every task of a farm refuses the whole range, its own block or not.
      {{"--frames", "0-16777217", "--chunk", "1/4", "--out", "s.%04d.png"},
       "frame 16777217 is 16777217 layer frames from time 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    try {
      PlanOf(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const CliError& error) {
      EXPECT_EQ(error.exitCode(), kExitUsage);
      EXPECT_EQ(std::string(error.what()), c.said + ", " + brivane::kSummationBoundReason);
    }
  }
}

TEST(SummationBoundTest, TheCommandRefusesAtOnceInOneLine) {
  const cli_test::RunResult run = cli_test::RunBrivane({"render", "--fps", "4294967295", "--frame", "171798691",
                                                        "--checksum"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "brivane: error: frame 171798691 is 171798691 layer frames from time 0, " +
                         std::string(brivane::kSummationBoundReason) + "\n");
}

}  // namespace
}  // namespace brivane_cli
