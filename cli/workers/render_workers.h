// The plug-in instances of one render, one thread each, as a multi-threaded
// host runs them: every instance has its own host over the one
// loaded library, has had global, parameter and sequence setup and the
// command line's sliders, and renders the blocks of frames the schedule
// hands it, in ascending order, into the schedule's slots. Each frame comes
// out as one instance rendering the whole requested range in order makes it:
// where that instance's motion cache would carry history into a frame, the
// worker first renders the frames of that history again (motion_history.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frames/frame_sink.h"
#include "frames/frame_source.h"
#include "brivane_host/host.h"
#include "workers/layer_feed.h"
#include "plan/motion_history.h"
#include "plan/render_plan.h"
#include "workers/render_hooks.h"
#include "workers/render_schedule.h"

namespace brivane_cli {

// --jobs takes at most this many instances.
inline constexpr int32_t kMaxJobs = 256;

// --jobs N, as given; or by default the number of cores, never more than
// the frames of the run nor than fit in the memory budget (instance_budget.h)
// at `bytesPerInstance` each.
int32_t ResolveJobs(const std::optional<std::string>& jobsText, int64_t frameCount, int64_t bytesPerInstance);

class RenderWorkers {
 public:
  // `firstHost` (global and parameter setup done) is the first instance;
  // the others are made here. Throws CliError when an instance's setup fails.
  // `sink`: the output, if any (it must outlive the workers); each worker
  // prepares the frames it renders for it (FrameSink::Prepare) into their
  // slots, and the writer commits them.
  // `skip(frame)`: the frame is not rendered (its output is already there);
  // its slot is still published, empty, so the writer passes it in order.
  RenderWorkers(brivane_host::Host& firstHost, FrameSource& source, const RenderPlan& plan, int32_t jobs,
                const FrameSink* sink, const std::atomic<bool>& cancelled, bool checksums, const RenderHooks& hooks,
                std::function<bool(int32_t frame)> skip = {});
  // Stops the run, waits for every thread and sends sequence set-down.
  ~RenderWorkers();

  RenderWorkers(const RenderWorkers&) = delete;
  RenderWorkers& operator=(const RenderWorkers&) = delete;

  // Starts the threads.
  void Start();
  RenderSchedule& schedule() { return *schedule_; }
  // Frames rendered (at 1 x 1, and discarded) to continue a motion history.
  int64_t framesRenderedAgain() const { return framesRenderedAgain_.load(); }

 private:
  struct Worker;
  class SequenceGuard;
  class HooksGuard;

  void Work(Worker& worker);
  bool RenderFrame(Worker& worker, int64_t index);
  bool CatchUpHistory(Worker& worker, int32_t frame);
  void NoteHistory(Worker& worker, int32_t frame, bool rendered);

  const RenderPlan& plan_;
  const FrameSink* const sink_;
  const std::atomic<bool>& cancelled_;
  const bool checksums_;
  const RenderHooks& hooks_;
  const std::function<bool(int32_t)> skip_;
  std::mutex hookMutex_;  // the hook is called by one worker at a time

  std::vector<std::unique_ptr<brivane_host::Host>> extraHosts_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<HooksGuard>> hooksGuards_;
  std::vector<std::unique_ptr<SequenceGuard>> sequenceGuards_;
  std::optional<MotionHistory> history_;  // only when a split could change a frame
  std::unique_ptr<BlockCuts> cuts_;
  std::atomic<int64_t> framesRenderedAgain_{0};
  std::unique_ptr<LayerFeed> feed_;
  std::unique_ptr<RenderSchedule> schedule_;
  std::vector<std::thread> threads_;
};

}  // namespace brivane_cli
