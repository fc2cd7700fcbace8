#include "workers/layer_feed.h"

#include "frames/pixel_convert.h"

namespace brivane_cli {

// One decoded video frame. `frame` is the frame it holds; it may be replaced
// once every worker that needed it has converted it (`taken`).
struct LayerFeed::Decoded {
  int64_t index = -1;  // frame index within the run, -1: nothing yet
  bool taken = true;
  Image image;
  std::exception_ptr error;  // the reader failed at this frame
};

LayerFeed::LayerFeed(FrameSource& source, const RenderPlan& plan, int workers) : source_(source), plan_(plan) {
  const auto makeLayer = [&] { return brivane_host::PixelBuffer(plan.layerWidth, plan.layerHeight, plan.depth); };
  if (!source.frames()) {
    still_ = std::make_unique<brivane_host::PixelBuffer>(makeLayer());
    if (!source.DrawLayer(plan.downsample, still_->world()))
      FillLayer(source.Frame(plan.frames.first), plan.downsample, still_->world());
    return;
  }
  for (int w = 0; w < workers; ++w) layers_.push_back(makeLayer());
  if (workers == 1) return;  // the one worker reads the source itself
  for (int w = 1; w < workers; ++w) {
    std::unique_ptr<FrameSource> another = source.OpenAnotherReader();
    if (!another) break;
    readers_.push_back(std::move(another));
  }
  if (!readers_.empty()) return;
  for (int i = 0; i < workers * kDecodedFramesPerWorker; ++i) ring_.push_back(std::make_unique<Decoded>());
  reader_ = std::thread([this] { ReadInOrder(); });
}

LayerFeed::~LayerFeed() {
  Stop();
  if (reader_.joinable()) reader_.join();
}

void LayerFeed::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

brivane_host::PixelBuffer* LayerFeed::LayerFor(int worker, int32_t frame) {
  if (still_) return still_.get();
  brivane_host::PixelBuffer& layer = layers_[static_cast<size_t>(worker)];
  if (!reader_.joinable()) {
    FrameSource& source = worker == 0 ? source_ : *readers_[static_cast<size_t>(worker - 1)];
    FillLayer(source.Frame(frame), plan_.downsample, layer.world());
    return &layer;
  }
  const int64_t index = int64_t{frame} - plan_.frames.first;
  Decoded& decoded = *ring_[static_cast<size_t>(index % static_cast<int64_t>(ring_.size()))];
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || decoded.index == index; });
  if (stopping_) return nullptr;
  if (decoded.error) std::rethrow_exception(decoded.error);
  lock.unlock();
  // Only this worker renders `frame`, and the reader leaves the frame alone
  // until it is taken.
  FillLayer(decoded.image, plan_.downsample, layer.world());
  lock.lock();
  decoded.taken = true;
  lock.unlock();
  changed_.notify_all();
  return &layer;
}

bool LayerFeed::Skip(int32_t frame) {
  if (!reader_.joinable()) return true;  // nothing is decoded ahead
  const int64_t index = int64_t{frame} - plan_.frames.first;
  Decoded& decoded = *ring_[static_cast<size_t>(index % static_cast<int64_t>(ring_.size()))];
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || decoded.index == index; });
  if (stopping_) return false;
  // The reader stops at a frame it cannot decode; the frames after it could
  // never come, so the failure is the run's even on a frame not rendered.
  if (decoded.error) std::rethrow_exception(decoded.error);
  decoded.taken = true;
  lock.unlock();
  changed_.notify_all();
  return true;
}

void LayerFeed::ReadInOrder() {
  const int64_t count = plan_.FrameCount();
  for (int64_t index = 0; index < count; ++index) {
    Decoded& decoded = *ring_[static_cast<size_t>(index % static_cast<int64_t>(ring_.size()))];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || decoded.taken; });
      if (stopping_) return;
    }
    std::exception_ptr error;
    try {
      decoded.image = source_.Frame(static_cast<int32_t>(plan_.frames.first + index));
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      decoded.index = index;
      decoded.taken = false;
      decoded.error = error;
    }
    changed_.notify_all();
    if (error) return;  // a later frame that asks gets the same failure
  }
}

}  // namespace brivane_cli
