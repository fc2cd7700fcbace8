#include "workers/render_schedule.h"

#include <algorithm>
#include <chrono>

#include "platform/cli_error.h"

namespace brivane_cli {

RenderSchedule::RenderSchedule(int64_t frameCount, int64_t blockFrames, int64_t slotCount, int workers, BlockCut cut)
    : frameCount_(frameCount), blockFrames_(blockFrames), cut_(std::move(cut)), workers_(workers) {
  for (int64_t i = 0; i < slotCount; ++i) slots_.push_back(std::make_unique<FrameSlot>());
  states_.assign(slots_.size(), State::kFree);
}

std::optional<FrameBlock> RenderSchedule::NextBlock() {
  std::lock_guard lock(mutex_);
  if (stopping_ || nextBlockStart_ >= frameCount_ || nextBlockStart_ > failedIndex_) return std::nullopt;
  FrameBlock block{nextBlockStart_, std::min(frameCount_, nextBlockStart_ + blockFrames_)};
  if (cut_ && block.end < frameCount_) block.end = std::min(frameCount_, std::max(block.end, cut_(block.end)));
  nextBlockStart_ = block.end;
  return block;
}

FrameSlot* RenderSchedule::Acquire(int64_t index) {
  std::unique_lock lock(mutex_);
  // The slot of `index` last held index - slots, which the writer frees.
  changed_.wait(lock, [&] { return stopping_ || index > failedIndex_ || index < written_ + slotCount(); });
  if (stopping_ || index > failedIndex_) return nullptr;
  const size_t at = static_cast<size_t>(index % slotCount());
  states_[at] = State::kRendering;
  lock.unlock();
  // The slot is this worker's until it publishes the frame.
  FrameSlot& slot = *slots_[at];
  slot.progress = 0.0;
  slot.checksum.clear();
  slot.output.clear();
  return &slot;
}

void RenderSchedule::Publish(int64_t index) {
  {
    std::lock_guard lock(mutex_);
    states_[static_cast<size_t>(index % slotCount())] = State::kReady;
  }
  changed_.notify_all();
}

void RenderSchedule::Fail(int64_t index, std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    if (index < failedIndex_) {
      failedIndex_ = index;
      failure_ = std::move(error);
    }
  }
  changed_.notify_all();
}

void RenderSchedule::WorkerLeft() {
  {
    std::lock_guard lock(mutex_);
    ++workersLeft_;
  }
  changed_.notify_all();
}

FrameSlot* RenderSchedule::WaitFor(int64_t index, const std::atomic<bool>& cancelled,
                                   const std::function<void(double)>& waiting) {
  FrameSlot& slot = SlotOf(index);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (cancelled || stopping_) return nullptr;
    if (index == failedIndex_) std::rethrow_exception(failure_);
    if (states_[static_cast<size_t>(index % slotCount())] == State::kReady) return &slot;
    if (workersLeft_ == workers_) throw CliError("internal error: frame " + std::to_string(index) + " of the run was never rendered");
    // Ctrl-C only raises a flag, so the wait wakes now and then to look.
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    lock.unlock();
    if (waiting) waiting(slot.progress.load());
    lock.lock();
  }
}

void RenderSchedule::Release(int64_t index) {
  {
    std::lock_guard lock(mutex_);
    states_[static_cast<size_t>(index % slotCount())] = State::kFree;
    written_ = index + 1;
  }
  changed_.notify_all();
}

void RenderSchedule::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

}  // namespace brivane_cli
