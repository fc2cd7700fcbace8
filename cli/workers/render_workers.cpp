#include "workers/render_workers.h"

#include <algorithm>
#include <system_error>

#include "platform/cli_error.h"
#include "effect/effect_setup.h"
#include "effect/plugin_failure.h"
#include "workers/instance_budget.h"
#include "workers/render_layout.h"
#include "frames/pixel_convert.h"
#include "platform/physical_memory.h"
#include "platform/resource_limits.h"
#include "platform/sha256.h"
#include "values/value_parsing.h"

namespace brivane_cli {

int32_t ResolveJobs(const std::optional<std::string>& jobsText, int64_t frameCount, int64_t bytesPerInstance) {
  if (!jobsText)
    return DefaultJobs(frameCount, std::thread::hardware_concurrency(), bytesPerInstance,
                       MemoryBudget(PhysicalMemoryBytes()), kMaxJobs);
  const int64_t jobs = ParseInt32Within("--jobs", *jobsText, 1, kMaxJobs);
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(jobs, frameCount), 1, kMaxJobs));
}

struct RenderWorkers::Worker {
  int index = 0;
  brivane_host::Host* host = nullptr;
  std::atomic<FrameSlot*> slot{nullptr};  // the frame in progress, for its progress reports
  std::optional<brivane_host::PixelBuffer> out;  // its frame buffer, made on its own thread
  std::vector<uint8_t> canonical;           // the bytes it hashes, kept from frame to frame
  SinkScratch scratch;                      // what it prepares the output's frames with
  // Its motion cache, with a history to keep: the frame that last wrote it
  // (holding the in-order run's sums of that frame; none: empty), and the
  // frame before which it holds just what the in-order run's cache holds.
  std::optional<int32_t> cacheFrame;
  int64_t inStepBefore = -1;
  std::optional<brivane_host::PixelBuffer> replayLayer, replayOut;  // 1 x 1, for frames rendered again
};

// Sends sequence set-down however the run ends.
class RenderWorkers::SequenceGuard {
 public:
  explicit SequenceGuard(brivane_host::Host& host) : host_(host) {
    const int32_t code = host_.SequenceSetup();
    if (code != 0) throw CliError(PluginFailure("sequence setup", code, host_.output()));
  }
  ~SequenceGuard() { host_.SequenceSetdown(); }

 private:
  brivane_host::Host& host_;
};

// The host's cancel flag and progress observer refer to this run: they are
// taken back however the run ends.
class RenderWorkers::HooksGuard {
 public:
  HooksGuard(Worker& worker, const std::atomic<bool>& cancelled) : host_(*worker.host) {
    host_.SetCancelFlag(&cancelled, kUserCancelledCode);
    host_.SetProgressObserver([&worker](int32_t done, int32_t total) {
      if (FrameSlot* slot = worker.slot.load()) slot->progress = total > 0 ? static_cast<double>(done) / total : 0.0;
    });
  }
  ~HooksGuard() {
    host_.SetProgressObserver(nullptr);
    host_.SetCancelFlag(nullptr, 0);
  }

 private:
  brivane_host::Host& host_;
};

RenderWorkers::RenderWorkers(brivane_host::Host& firstHost, FrameSource& source, const RenderPlan& plan, int32_t jobs,
                             const FrameSink* sink, const std::atomic<bool>& cancelled, bool checksums,
                             const RenderHooks& hooks, std::function<bool(int32_t)> skip)
    : plan_(plan), sink_(sink), cancelled_(cancelled), checksums_(checksums), hooks_(hooks), skip_(std::move(skip)) {
  for (int32_t w = 0; w < jobs; ++w) {
    brivane_host::Host* host = &firstHost;
    if (w > 0) {
      extraHosts_.push_back(std::make_unique<brivane_host::Host>(firstHost.library()));
      host = extraHosts_.back().get();
      SetUpEffect(*host);
    }
    ApplySliders(plan, *host);
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->index = w;
    workers_.back()->host = host;
    hooksGuards_.push_back(std::make_unique<HooksGuard>(*workers_.back(), cancelled));
    sequenceGuards_.push_back(std::make_unique<SequenceGuard>(*host));
  }
  if (MotionHistory history(plan, AmountTrackOf(plan, firstHost)); history.CanMatter()) {
    history_.emplace(std::move(history));
    // Every instance starts as the in-order run does: with an empty cache.
    for (auto& worker : workers_) worker->inStepBefore = plan.requestedFrames.first;
  }
  BlockCut cut;
  if (history_ && history_->HasChains()) {
    cuts_ = std::make_unique<BlockCuts>(*history_, plan.frames.last);
    cut = [this, first = int64_t{plan.frames.first}](int64_t end) {
      return cuts_->CleanStartFrom(static_cast<int32_t>(first + end)) - first;
    };
  }
  feed_ = std::make_unique<LayerFeed>(source, plan, jobs);
  const RenderLayout layout = LayoutFor(plan.FrameCount(), jobs, sink != nullptr, feed_->ReadsInOneOrder());
  schedule_ = std::make_unique<RenderSchedule>(plan.FrameCount(), layout.blockFrames, layout.slots, jobs,
                                               std::move(cut));
}

RenderWorkers::~RenderWorkers() {
  schedule_->Stop();
  feed_->Stop();
  for (std::thread& thread : threads_) thread.join();
}

void RenderWorkers::Start() {
  for (auto& worker : workers_) {
    try {
      threads_.emplace_back([this, w = worker.get()] { Work(*w); });
    } catch (const std::system_error& error) {
      throw CliError(ThreadStartFailure(threads_.size(), workers_.size(), error.code().message()));
    }
  }
}

void RenderWorkers::Work(Worker& worker) {
  while (const std::optional<FrameBlock> block = schedule_->NextBlock()) {
    bool going = true;
    for (int64_t index = block->begin; going && index < block->end; ++index) going = RenderFrame(worker, index);
    if (!going) break;
  }
  // The worker's buffers are let go here, on its own thread, at the same
  // time as the others', not one after another by the thread that ends the
  // run.
  worker.out.reset();
  worker.canonical = {};
  worker.scratch = {};
  schedule_->WorkerLeft();
}

// Renders frame `index` of the run into its slot; false when the worker
// should stop (the run is ending, or this frame failed).
bool RenderWorkers::RenderFrame(Worker& worker, int64_t index) {
  const int32_t frame = static_cast<int32_t>(plan_.frames.first + index);
  try {
    FrameSlot* slot = schedule_->Acquire(index);
    if (slot == nullptr) return false;
    if (skip_ && skip_(frame)) {
      if (!feed_->Skip(frame)) return false;
      NoteHistory(worker, frame, false);
      schedule_->Publish(index);
      return true;
    }
    brivane_host::PixelBuffer* layer = feed_->LayerFor(worker.index, frame);
    if (layer == nullptr) return false;
    if (!worker.out) worker.out.emplace(plan_.layerWidth, plan_.layerHeight, plan_.depth);
    brivane_host::PixelBuffer& out = *worker.out;
    if (!CatchUpHistory(worker, frame)) return false;
    worker.slot = slot;
    const int32_t code = worker.host->Render(plan_.TimingFor(frame), *layer, out);
    worker.slot = nullptr;
    if (cancelled_) return false;  // the frame in progress is discarded
    if (code != 0)
      throw CliError(PluginFailure("to render frame " + std::to_string(frame), code, worker.host->output()));
    NoteHistory(worker, frame, true);
    if (hooks_.afterRender) {
      std::lock_guard lock(hookMutex_);
      hooks_.afterRender(frame, *worker.host, *layer, out);
    }
    if (checksums_) {
      CanonicalFrameBytes(out.world(), worker.canonical);
      slot->checksum = Sha256Hex(worker.canonical);
    }
    // An output that cannot be made of the frame is that frame's failure.
    if (sink_) sink_->Prepare(frame, out.world(), worker.scratch, slot->output);
    schedule_->Publish(index);
    return true;
  } catch (...) {
    worker.slot = nullptr;
    schedule_->Fail(index, std::current_exception());
    return false;
  }
}

// Before `frame`, brings the worker's motion cache to what the in-order run's
// holds there (HistoryCatchUp); false when the run is being cancelled.
bool RenderWorkers::CatchUpHistory(Worker& worker, int32_t frame) {
  if (!history_ || worker.inStepBefore == frame || !history_->WritesCache(frame)) return true;
  const HistoryCatchUp catchUp = history_->CatchUpFor(worker.cacheFrame, frame);
  brivane_host::Host& host = *worker.host;
  if (catchUp.reset) {
    if (const int32_t code = host.SequenceResetup(); code != 0)
      throw CliError(PluginFailure("sequence re-setup", code, host.output()));
    worker.cacheFrame.reset();
  }
  if (catchUp.replay.empty()) return true;
  if (!worker.replayLayer) {
    worker.replayLayer.emplace(1, 1, plan_.depth);
    worker.replayOut.emplace(1, 1, plan_.depth);
  }
  // Only the cache is wanted of these renders (why this is exact: motion_history.cpp).
  struct DrawlessAmount {
    brivane_host::Host& host;
    const brivane_host::SliderTrack& amount;
    ~DrawlessAmount() { host.SetSlider(kAmountSlider, amount); }
  } drawless{host, history_->amount()};
  host.SetSlider(kAmountSlider, brivane_host::SliderTrack::Constant(kDrawlessAmountRaw));
  for (const int32_t earlier : catchUp.replay) {
    const int32_t code = host.Render(plan_.TimingFor(earlier), *worker.replayLayer, *worker.replayOut);
    if (cancelled_) return false;
    if (code != 0)
      throw CliError(PluginFailure("to render frame " + std::to_string(earlier) + " again (the motion history of frame " +
                                       std::to_string(frame) + ")",
                                   code, host.output()));
    worker.cacheFrame = earlier;
    ++framesRenderedAgain_;
  }
  return true;
}

// After `frame` was rendered (or skipped): what the worker's cache now holds.
void RenderWorkers::NoteHistory(Worker& worker, int32_t frame, bool rendered) {
  if (!history_) return;
  const bool writes = history_->WritesCache(frame);
  if (rendered && writes) worker.cacheFrame = frame;
  // A frame that draws nothing leaves the cache alone; a writer rendered
  // after its catch-up leaves the in-order run's sums in it.
  if ((rendered && writes) || (!writes && worker.inStepBefore == frame)) worker.inStepBefore = int64_t{frame} + 1;
}

}  // namespace brivane_cli
