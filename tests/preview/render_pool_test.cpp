// The preview's frames are the render command's: frames asked for in any
// order, with settings that change between them, on several instances, over
// the backdrop, a still, an image sequence and a video (rewound), each equal
// to `brivane render` of the same flags for that frame, checksum and PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "effect/effect_setup.h"
#include "preview/frame_store.h"
#include "hostsim/host.h"
#include "brivane_host/plugin_library.h"
#include "images/image_io.h"
#include "preview/preview_session.h"
#include "commands/render_command.h"
#include "preview/render_pool.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

const std::atomic<bool> kNotCancelled{false};

using cli_test::RunBrivane;
using cli_test::ScratchDir;

class RenderPoolTest : public ::testing::Test {
 protected:
  RenderPoolTest() : library_(BRIVANE_PLUGIN_PATH), host_(library_) { SetUpEffect(host_); }

  struct Asked {
    int32_t frame;
    QueryParams settings;
  };

  // What `brivane render` prints and writes for one frame of the session
  // with these settings: its checksum and its PNG file.
  std::pair<std::string, std::vector<uint8_t>> RenderCommand(const PreviewSession& session, const Asked& asked,
                                                             const ScratchDir& dir) {
    std::vector<std::string> args = {"render"};
    for (const std::string& argument : session.sourceArguments) args.push_back(argument);
    QueryParams query = asked.settings;
    query.emplace_back("frame", std::to_string(asked.frame));
    for (const std::string& argument : ParseFrameQuery(session, query).settingArguments) args.push_back(argument);
    const std::string png = dir / "frame.png";
    args.insert(args.end(), {"--frame", std::to_string(asked.frame), "--checksum", "--quiet", "--out", png});
    const cli_test::RunResult run = RunBrivane(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream file(png, std::ios::binary);
    return {run.out.substr(run.out.find(' ') + 1, 64),
            std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
  }

  // Asks the pool for every frame of `asked` at once and checks each against
  // the render command.
  void ExpectFramesOfTheCommand(const PreviewRequest& request, const std::vector<Asked>& asked, int workers) {
    std::unique_ptr<FrameSource> source;
    const PreviewSession session = OpenPreviewSession(request, host_.declaredParams(), source, kNotCancelled);
    FrameStore store(std::move(source), [&] { return OpenSessionSource(session); }, workers);
    RenderPool pool(host_, store, workers, static_cast<int>(asked.size()));
    std::vector<std::shared_ptr<FrameJob>> jobs;
    for (const Asked& one : asked) {
      QueryParams query = one.settings;
      query.emplace_back("frame", std::to_string(one.frame));
      jobs.push_back(pool.Submit(ParseFrameQuery(session, query)));
      ASSERT_NE(jobs.back(), nullptr);
    }
    ScratchDir dir;
    for (size_t i = 0; i < asked.size(); ++i) {
      while (!jobs[i]->WaitFor(std::chrono::milliseconds(100))) {
      }
      ASSERT_TRUE(jobs[i]->frame()) << jobs[i]->error();
      const auto [checksum, png] = RenderCommand(session, asked[i], dir);
      EXPECT_EQ(jobs[i]->frame()->checksum, checksum) << "frame " << asked[i].frame << ", request " << i;
      EXPECT_TRUE(jobs[i]->frame()->png == png) << "frame " << asked[i].frame << ", request " << i;
    }
  }

  brivane_host::PluginLibrary library_;
  hostsim::Host host_;
};

// One instance takes the frames in the order asked: consecutive frames of
// the same settings continue its motion cache; a change of settings, even
// between consecutive frames, must not.
TEST_F(RenderPoolTest, ChangedSettingsDoNotCarryTheMotionOver) {
  const QueryParams slow = {{"speed", "0.5"}};
  const QueryParams fast = {{"speed", "3"}, {"frequency", "2.5"}};
  const QueryParams keyed = {{"speed", "0:0.2,8:3"}, {"amount", "2000"}};
  ExpectFramesOfTheCommand({.size = "96x54"},
                           {{9, slow}, {10, slow}, {11, fast}, {12, fast}, {13, slow}, {12, slow}, {12, keyed},
                            {13, keyed}, {20, {}}, {3, keyed}, {4, fast}},
                           1);
}

TEST_F(RenderPoolTest, SeveralInstancesAndEverySetting) {
  ExpectFramesOfTheCommand(
      {.size = "120x67", .fps = "30000/1001"},
      {{0, {}},
       {7, {{"shutter-angle", "270"}, {"speed", "2"}}},
       {7, {{"shutter-angle", "270"}, {"quality", "draft"}, {"speed", "2"}}},
       {30, {{"downsample", "3,2"}, {"flake-size", "4"}}},
       {30, {{"pixel-aspect", "2/1"}, {"amplitude", "0:0,40:10"}}},
       {31, {{"opacity", "1"}, {"source-depth", "0.3"}}},
       {5, {{"downsample", "2"}}}},
      3);
}

TEST_F(RenderPoolTest, SequenceAndVideoFramesInAnyOrder) {
  ScratchDir dir;
  const std::string plate = dir / "plate.%02d.png";
  ASSERT_EQ(RunBrivane({"render", "--size", "80x45", "--frames", "12", "--amount", "300", "--quiet", "--out", plate}).exitCode, 0);
  const std::string clip = dir / "clip.mp4";
  ASSERT_EQ(RunBrivane({"render", "--size", "80x46", "--frames", "12", "--speed", "3", "--quiet", "--out", clip}).exitCode, 0);
  const std::vector<Asked> order = {{4, {}}, {5, {}}, {2, {{"amount", "500"}}}, {11, {}}, {0, {}}, {6, {}}, {6, {}}};
  ExpectFramesOfTheCommand({.input = plate}, order, 2);
  // One decoder for the video: frame 2 after 5 starts it again, and frames
  // of a few instances at once wait for it in turn.
  ExpectFramesOfTheCommand({.input = clip}, order, 3);
}

TEST_F(RenderPoolTest, AFullPoolRefusesAndACancelledJobEnds) {
  std::unique_ptr<FrameSource> source;
  const PreviewSession session = OpenPreviewSession({.size = "640x360"}, host_.declaredParams(), source, kNotCancelled);
  FrameStore store(std::move(source), [&] { return OpenSessionSource(session); }, 1);
  RenderPool pool(host_, store, 1, 2);
  const auto waitFor = [](FrameJob& job) {
    while (!job.WaitFor(std::chrono::milliseconds(100))) {
    }
  };
  // A render that takes a while, whole, the second time (its motion taken
  // from the first, as the cancelled one below will): how long the instance
  // is held by one.
  const QueryParams slow = {{"frame", "200"}, {"amount", "8000"}, {"flake-size", "50"}, {"shutter-angle", "720"}};
  std::shared_ptr<FrameJob> whole;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    start = std::chrono::steady_clock::now();
    whole = pool.Submit(ParseFrameQuery(session, slow));
    ASSERT_TRUE(whole);
    waitFor(*whole);
    ASSERT_TRUE(whole->frame()) << whole->error();
  }
  const auto wholeTime = std::chrono::steady_clock::now() - start;

  // The same render again, and one waiting behind it: the pool is full.
  const std::shared_ptr<FrameJob> running = pool.Submit(ParseFrameQuery(session, slow));
  const std::shared_ptr<FrameJob> waiting = pool.Submit(ParseFrameQuery(session, {{"frame", "1"}}));
  ASSERT_TRUE(running && waiting);
  EXPECT_EQ(pool.Submit(ParseFrameQuery(session, {{"frame", "2"}})), nullptr);
  // Given up on a tenth of the way in, both end in much less than a render.
  std::this_thread::sleep_for(wholeTime / 10);
  start = std::chrono::steady_clock::now();
  waiting->Cancel();
  running->Cancel();
  waitFor(*running);
  waitFor(*waiting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, wholeTime / 2);
  EXPECT_FALSE(running->frame());
  EXPECT_FALSE(waiting->frame());
  // The pool has room again, and the instance renders as it should.
  const std::shared_ptr<FrameJob> after = pool.Submit(ParseFrameQuery(session, slow));
  ASSERT_TRUE(after);
  waitFor(*after);
  ASSERT_TRUE(after->frame()) << after->error();
  EXPECT_EQ(after->frame()->checksum, whole->frame()->checksum);
}

}  // namespace
}  // namespace brivane_cli
