// The preview's renders: a few plug-in instances, one thread each, as
// `brivane render` runs them (each its own stand-in host over the one loaded
// library, with global, parameter and sequence setup), taking frames from a
// bounded queue in the order they were asked for.
//
// An instance keeps its motion cache from frame to frame while the settings
// stay the same, as a render of a range does; new settings, a cancelled or a
// failed render start its sequence anew, so every frame is what a render of
// the same flags makes of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "preview/frame_store.h"
#include "brivane_host/host.h"
#include "images/image.h"
#include "preview/preview_session.h"

namespace brivane_cli {

// The file name the frames are encoded for: what `brivane render --out
// frame.png` writes.
inline constexpr const char* kPreviewImageName = "frame.png";

struct RenderedFrame {
  std::vector<uint8_t> png;
  std::string checksum;  // as --checksum prints it
  double renderMilliseconds = 0;  // the plug-in's render call alone
  int32_t width = 0;
  int32_t height = 0;
};

// One frame asked for. Its asker waits for it and may give up on it at any
// time: a job not yet started is then dropped, one in progress is stopped
// through the host's abort check.
class FrameJob {
 public:
  explicit FrameJob(FrameQuery query) : query_(std::move(query)) {}
  const FrameQuery& query() const { return query_; }

  // Waits up to `slice`; true once the job is done, successfully or not.
  bool WaitFor(std::chrono::milliseconds slice);
  void Cancel() { cancelled_ = true; }

  // Once done: the frame, or the one line that says why there is none.
  const std::optional<RenderedFrame>& frame() const { return frame_; }
  const std::string& error() const { return error_; }

 private:
  friend class RenderPool;
  void Finish(std::optional<RenderedFrame> frame, std::string error);

  const FrameQuery query_;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::optional<RenderedFrame> frame_;
  std::string error_;
};

class RenderPool {
 public:
  // `firstHost` (global and parameter setup done) is the first instance;
  // the others are made here. At most `maxJobs` jobs wait or render at once.
  RenderPool(brivane_host::Host& firstHost, FrameStore& store, int workers, int maxJobs);
  // Stop(), then every instance's sequence set-down.
  ~RenderPool();
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;

  // Null when the pool is full or stopping.
  std::shared_ptr<FrameJob> Submit(FrameQuery query);
  // Cancels every job, ends the threads and waits for them.
  void Stop();

  int workers() const { return static_cast<int>(workers_.size()); }
  int maxJobs() const { return maxJobs_; }

 private:
  struct Worker;
  struct Outcome {
    std::optional<RenderedFrame> frame;
    std::string error;
  };
  void Work(Worker& worker);
  Outcome Render(Worker& worker, FrameJob& job);
  void UseSettings(Worker& worker, const FrameQuery& query);
  void EndSequence(Worker& worker);
  Outcome Failed(Worker& worker, const std::string& error);

  FrameStore& store_;
  const int maxJobs_;
  std::vector<std::unique_ptr<brivane_host::Host>> extraHosts_;
  std::vector<std::unique_ptr<Worker>> workers_;

  std::mutex mutex_;
  std::condition_variable queueChanged_;
  std::deque<std::shared_ptr<FrameJob>> queue_;
  std::vector<std::shared_ptr<FrameJob>> running_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace brivane_cli
