#include "preview/frame_store.h"

#include <algorithm>

#include "frames/pixel_convert.h"

namespace brivane_cli {
namespace {

size_t ImageBytes(const Image& image) {
  return image.u8.size() + image.u16.size() * sizeof(uint16_t) + image.f32.size() * sizeof(float);
}

}  // namespace

FrameStore::FrameStore(std::unique_ptr<FrameSource> source, std::function<std::unique_ptr<FrameSource>()> reopen,
                       int workers)
    : source_(std::move(source)), reopen_(std::move(reopen)), hasFrames_(source_->frames().has_value()) {
  if (!hasFrames_) return;
  // A sequence opens another reader; a video, decoded in one pass, does not.
  for (int w = 1; w < std::max(workers, 2); ++w) {
    std::unique_ptr<FrameSource> another = source_->OpenAnotherReader();
    if (!another) break;
    readers_.push_back(std::move(another));
  }
}

bool FrameStore::FillLayerOf(int worker, int32_t frame, DownsampleFactors downsample, PixelWorld& layer,
                             const std::atomic<bool>& cancelled) {
  if (!hasFrames_) {
    std::lock_guard lock(mutex_);
    // Asked again once the lock is had: the workers before may have drawn
    // for long.
    if (cancelled) return false;
    if (!source_->DrawLayer(downsample, layer)) FillLayer(source_->Frame(frame), downsample, layer);
    return true;
  }
  if (!readers_.empty()) {
    if (cancelled) return false;
    FrameSource& reader = worker == 0 ? *source_ : *readers_[static_cast<size_t>(worker - 1) % readers_.size()];
    FillLayer(reader.Frame(frame), downsample, layer);
    return true;
  }
  const std::shared_ptr<const Image> picture = VideoFrame(frame, cancelled);
  if (!picture) return false;
  FillLayer(*picture, downsample, layer);
  return true;
}

std::shared_ptr<const Image> FrameStore::VideoFrame(int32_t frame, const std::atomic<bool>& cancelled) {
  std::lock_guard lock(mutex_);
  for (const auto& [keptFrame, picture] : kept_)
    if (keptFrame == frame) return picture;
  if (!source_ || frame < nextVideoFrame_) {
    source_.reset();  // its decoder ends before the next one starts
    nextVideoFrame_ = 0;
    source_ = reopen_();
  }
  // Frame by frame, so that a request given up on stops the decoding.
  const Image* decoded = nullptr;
  while (nextVideoFrame_ <= frame) {
    if (cancelled) return nullptr;
    decoded = &source_->Frame(nextVideoFrame_++);
  }
  auto picture = std::make_shared<const Image>(*decoded);
  kept_.emplace_back(frame, picture);
  size_t bytes = 0;
  for (const auto& entry : kept_) bytes += ImageBytes(*entry.second);
  while (kept_.size() > 2 && bytes > kKeptVideoBytes) {
    bytes -= ImageBytes(*kept_.front().second);
    kept_.pop_front();
  }
  return picture;
}

}  // namespace brivane_cli
