// The order of a parallel render: real threads take blocks, a writer takes
// the frames back. Frames arrive in order, no worker runs further ahead of
// the writer than the ring allows, and the first failure in frame order is
// the one the writer sees, with nothing after it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "workers/render_schedule.h"
#include "workers/render_layout.h"
#include "workers/render_workers.h"

namespace brivane_cli {
namespace {

struct ScheduleRun {
  int64_t frames;
  int64_t blockFrames;
  int64_t slots;
  int workers;
};

// Workers render (here: stamp the frame index into the slot) and a slow
// writer checks what it gets; `failAt` frames throw instead.
struct Outcome {
  std::vector<int64_t> written;
  std::string failure;
  int64_t mostAhead = 0;  // largest (acquired index - frames released) seen
  std::set<int64_t> started;
  std::set<int64_t> blockStarts;
};

Outcome RunSchedule(const ScheduleRun& run, const std::set<int64_t>& failAt = {}, BlockCut cut = {}) {
  RenderSchedule schedule(run.frames, run.blockFrames, run.slots, run.workers, std::move(cut));
  Outcome outcome;
  std::mutex mutex;
  std::atomic<int64_t> released{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < run.workers; ++w) {
    threads.emplace_back([&] {
      while (const auto block = schedule.NextBlock()) {
        {
          std::lock_guard lock(mutex);
          outcome.blockStarts.insert(block->begin);
        }
        bool going = true;
        for (int64_t index = block->begin; going && index < block->end; ++index) {
          FrameSlot* slot = schedule.Acquire(index);
          if (slot == nullptr) {
            going = false;
            break;
          }
          {
            std::lock_guard lock(mutex);
            outcome.mostAhead = std::max(outcome.mostAhead, index - released.load());
            outcome.started.insert(index);
          }
          if (failAt.count(index)) {
            schedule.Fail(index, std::make_exception_ptr(std::runtime_error("frame " + std::to_string(index))));
            going = false;
            break;
          }
          // A reused slot hands on nothing of the frame it held before.
          EXPECT_TRUE(slot->output.empty());
          EXPECT_TRUE(slot->checksum.empty());
          slot->checksum = std::to_string(index);
          slot->output.assign(slot->checksum.begin(), slot->checksum.end());
          schedule.Publish(index);
        }
        if (!going) break;
      }
      schedule.WorkerLeft();
    });
  }
  const std::atomic<bool> cancelled{false};
  try {
    for (int64_t index = 0; index < run.frames; ++index) {
      FrameSlot* slot = schedule.WaitFor(index, cancelled, nullptr);
      EXPECT_NE(slot, nullptr);
      if (slot == nullptr) break;
      outcome.written.push_back(std::stoll(slot->checksum));
      EXPECT_EQ(std::string(slot->output.begin(), slot->output.end()), slot->checksum);
      if (index % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));  // a slow writer
      released = index + 1;
      schedule.Release(index);
    }
  } catch (const std::runtime_error& error) {
    outcome.failure = error.what();
  }
  schedule.Stop();
  for (std::thread& thread : threads) thread.join();
  return outcome;
}

TEST(RenderScheduleTest, FramesArriveInOrderAndNoWorkerRunsPastTheRing) {
  const std::vector<ScheduleRun> runs = {
      {1, 1, 1, 1},     {40, 2, 12, 4}, {97, 2, 9, 3},
      {200, 7, 64, 8},  {33, 1, 5, 5},  {500, 40, 200, 5},
  };
  for (const ScheduleRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.frames) + " frames, " + std::to_string(run.workers) + " workers");
    const Outcome outcome = RunSchedule(run);
    std::vector<int64_t> expected(static_cast<size_t>(run.frames));
    for (int64_t i = 0; i < run.frames; ++i) expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(outcome.written, expected);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_LT(outcome.mostAhead, run.slots);
  }
}

TEST(RenderScheduleTest, TheFirstFailureInFrameOrderWinsAndNothingAfterItStarts) {
  for (int workers : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Outcome outcome = RunSchedule({60, 2, 3 * workers, workers}, {23, 17, 41});
    EXPECT_EQ(outcome.failure, "frame 17");
    ASSERT_EQ(outcome.written.size(), 17u);
    EXPECT_EQ(outcome.written.back(), 16);
    // Frames after the failure may have been under way when it came, but
    // none beyond the ring.
    EXPECT_LT(*outcome.started.rbegin(), 17 + 3 * workers);
  }
}

// Blocks start only where the cut allows: one that would start inside the
// span 5..24 runs on to 25, longer than the ring, and the frames still come
// in order.
TEST(RenderScheduleTest, BlocksRunOnToWhereTheCutAllowsThemToEnd) {
  for (int workers : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const ScheduleRun run{40, 2, 2 * workers, workers};
    const Outcome outcome = RunSchedule(run, {}, [](int64_t end) { return end > 4 && end < 25 ? 25 : end; });
    std::vector<int64_t> expected(40);
    for (int64_t i = 0; i < 40; ++i) expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(outcome.written, expected);
    EXPECT_EQ(outcome.blockStarts, (std::set<int64_t>{0, 2, 4, 25, 27, 29, 31, 33, 35, 37, 39}));
    EXPECT_LT(outcome.mostAhead, run.slots);
  }
}

// What a run may hold at once: when the writer takes frames for an output,
// a few frames a worker whatever the run's length; when it takes only
// checksums, long blocks, unless a video is the input.
TEST(RenderScheduleTest, LayoutsBoundTheFramesInFlight) {
  for (const int64_t frames : {int64_t{1}, int64_t{7}, int64_t{240}, int64_t{1} << 31}) {
    for (const int32_t jobs : {1, 4, 15, kMaxJobs}) {
      SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(jobs) + " jobs");
      const RenderLayout toWriter = LayoutFor(frames, jobs, true);
      EXPECT_LE(toWriter.slots, int64_t{jobs} * kSlotsPerWorker);
      EXPECT_LE(toWriter.slots, frames);
      EXPECT_GE(toWriter.slots, std::min<int64_t>(frames, jobs));
      const RenderLayout checksumsOnly = LayoutFor(frames, jobs, false);
      EXPECT_LE(checksumsOnly.slots, std::max<int64_t>(kMaxResultsAhead, jobs));
      EXPECT_LE(checksumsOnly.blockFrames * jobs, std::max<int64_t>(checksumsOnly.slots, jobs));
      EXPECT_GE(checksumsOnly.blockFrames, 1);
      // A video decoded in one order keeps a few frames ahead of the
      // workers: its blocks stay as short as an output's.
      const RenderLayout video = LayoutFor(frames, jobs, false, true);
      EXPECT_LE(video.blockFrames, kBlockFramesToWriter);
      EXPECT_LE(video.slots, int64_t{jobs} * kSlotsPerWorker);
    }
  }
}

}  // namespace
}  // namespace brivane_cli
