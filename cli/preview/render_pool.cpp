#include "preview/render_pool.h"

#include "platform/cli_error.h"
#include "effect/effect_setup.h"
#include "images/image_io.h"
#include "frames/pixel_convert.h"
#include "effect/plugin_failure.h"
#include "platform/sha256.h"

namespace brivane_cli {

bool FrameJob::WaitFor(std::chrono::milliseconds slice) {
  std::unique_lock lock(mutex_);
  return doneChanged_.wait_for(lock, slice, [this] { return done_; });
}

void FrameJob::Finish(std::optional<RenderedFrame> frame, std::string error) {
  {
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
    error_ = std::move(error);
    done_ = true;
  }
  doneChanged_.notify_all();
}

struct RenderPool::Worker {
  int index = 0;
  brivane_host::Host* host = nullptr;
  bool inSequence = false;
  std::string settings;  // the setting flags of the sequence in progress
  std::optional<brivane_host::PixelBuffer> layer;
  std::optional<brivane_host::PixelBuffer> out;
  // What the layer holds: a still's layer serves every frame.
  int32_t layerFrame = -1;
  DownsampleFactors layerDownsample;
  std::vector<uint8_t> canonical;
  Image image;
};

RenderPool::RenderPool(brivane_host::Host& firstHost, FrameStore& store, int workers, int maxJobs)
    : store_(store), maxJobs_(maxJobs) {
  for (int w = 0; w < workers; ++w) {
    brivane_host::Host* host = &firstHost;
    if (w > 0) {
      extraHosts_.push_back(std::make_unique<brivane_host::Host>(firstHost.library()));
      host = extraHosts_.back().get();
      SetUpEffect(*host);
    }
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->index = w;
    workers_.back()->host = host;
  }
  for (auto& worker : workers_) threads_.emplace_back([this, w = worker.get()] { Work(*w); });
}

RenderPool::~RenderPool() {
  Stop();
  for (auto& worker : workers_) EndSequence(*worker);
}

std::shared_ptr<FrameJob> RenderPool::Submit(FrameQuery query) {
  std::lock_guard lock(mutex_);
  if (stopping_ || static_cast<int>(queue_.size() + running_.size()) >= maxJobs_) return nullptr;
  queue_.push_back(std::make_shared<FrameJob>(std::move(query)));
  queueChanged_.notify_one();
  return queue_.back();
}

void RenderPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& job : queue_) job->Cancel();
    for (auto& job : running_) job->Cancel();
  }
  queueChanged_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  // Jobs never started are answered too, so no asker waits for them.
  std::lock_guard lock(mutex_);
  for (auto& job : queue_) job->Finish(std::nullopt, "the preview is stopping");
  queue_.clear();
}

void RenderPool::Work(Worker& worker) {
  for (;;) {
    std::shared_ptr<FrameJob> job;
    {
      std::unique_lock lock(mutex_);
      queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      running_.push_back(job);
    }
    Outcome outcome = Render(worker, *job);
    {
      // Out of the count before its asker hears, so that a job asked for
      // once this one is done finds room.
      std::lock_guard lock(mutex_);
      std::erase(running_, job);
    }
    job->Finish(std::move(outcome.frame), std::move(outcome.error));
  }
  // The buffers go on the worker's own thread.
  worker.layer.reset();
  worker.out.reset();
}

void RenderPool::EndSequence(Worker& worker) {
  if (worker.inSequence) worker.host->SequenceSetdown();
  worker.inSequence = false;
}

// New settings start a new sequence: the motion cache of the old ones must
// not carry over into frames of the new.
void RenderPool::UseSettings(Worker& worker, const FrameQuery& query) {
  std::string settings;
  for (const std::string& argument : query.settingArguments) settings += argument + '\n';
  if (worker.inSequence && settings == worker.settings) return;
  EndSequence(worker);
  brivane_host::Host& host = *worker.host;
  const std::vector<ParamRecord>& declared = host.declaredParams();
  for (size_t i = 0; i < declared.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const auto track = query.plan.sliders.find(index);
    host.SetSlider(index, track != query.plan.sliders.end() ? track->second
                                                           : brivane_host::SliderTrack::Constant(declared[i].u.slider.defaultValue));
  }
  if (const int32_t code = host.SequenceSetup(); code != 0)
    throw CliError(PluginFailure("sequence setup", code, host.output()));
  worker.inSequence = true;
  worker.settings = std::move(settings);
}

RenderPool::Outcome RenderPool::Failed(Worker& worker, const std::string& error) {
  worker.host->SetCancelFlag(nullptr, 0);
  try {
    EndSequence(worker);
  } catch (...) {
    worker.inSequence = false;
  }
  return {std::nullopt, error};
}

RenderPool::Outcome RenderPool::Render(Worker& worker, FrameJob& job) {
  const FrameQuery& query = job.query();
  const RenderPlan& plan = query.plan;
  if (job.cancelled_) return {std::nullopt, "cancelled"};
  try {
    UseSettings(worker, query);
    if (!worker.layer || worker.layer->world().width != plan.layerWidth ||
        worker.layer->world().height != plan.layerHeight || worker.layer->depth() != plan.depth) {
      worker.layer.emplace(plan.layerWidth, plan.layerHeight, plan.depth);
      worker.out.emplace(plan.layerWidth, plan.layerHeight, plan.depth);
      worker.layerFrame = -1;
    }
    const bool sameLayer = worker.layerFrame >= 0 && (!store_.HasFrames() || worker.layerFrame == query.frame) &&
                           worker.layerDownsample.x == plan.downsample.x &&
                           worker.layerDownsample.y == plan.downsample.y;
    if (!sameLayer) {
      worker.layerFrame = -1;
      if (!store_.FillLayerOf(worker.index, query.frame, plan.downsample, worker.layer->world(), job.cancelled_))
        return {std::nullopt, "cancelled"};
      worker.layerFrame = query.frame;
      worker.layerDownsample = plan.downsample;
    }

    // The plug-in copies the source before it first asks whether to stop.
    if (job.cancelled_) return {std::nullopt, "cancelled"};
    brivane_host::Host& host = *worker.host;
    host.SetCancelFlag(&job.cancelled_, kUserCancelledCode);
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = host.Render(plan.TimingFor(query.frame), *worker.layer, *worker.out);
    const auto end = std::chrono::steady_clock::now();
    host.SetCancelFlag(nullptr, 0);
    if (job.cancelled_) {
      EndSequence(worker);  // the cache of a render stopped half-way is not relied on
      return {std::nullopt, "cancelled"};
    }
    if (code != 0)
      throw CliError(PluginFailure("to render frame " + std::to_string(query.frame), code, host.output()));

    RenderedFrame frame;
    frame.renderMilliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    frame.width = plan.layerWidth;
    frame.height = plan.layerHeight;
    CanonicalFrameBytes(worker.out->world(), worker.canonical);
    frame.checksum = Sha256Hex(worker.canonical);
    ImageFromWorld(worker.out->world(), ImageOutputSupport(kPreviewImageName).alpha, worker.image);
    EncodeImage(kPreviewImageName, worker.image, frame.png);
    return {std::move(frame), {}};
  } catch (const std::exception& error) {
    return Failed(worker, error.what());
  } catch (...) {
    return Failed(worker, "internal error");
  }
}

}  // namespace brivane_cli
