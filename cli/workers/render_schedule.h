// The order of a parallel render. Frames are numbered 0 .. count-1 within the
// run. Workers take contiguous blocks of frames in ascending order (an
// instance carries its motion cache from frame to frame inside a block; a
// block starts where no frame's motion history crosses, see BlockCut) and
// render each frame for one of a fixed ring of
// slots; the writer takes the frames back in order and frees their slots. A
// worker may run at most `slots` frames ahead of the writer, so what a run
// holds is the ring, whatever its length. Each worker renders into a frame
// buffer of its own; a slot holds what the writer takes of the frame: its
// output's bytes, made on the worker, and its checksum.
//
// The first failure in frame order is the run's failure: frames before it are
// still rendered and written, frames after it are not started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brivane_cli {

// One rendered frame waiting for the writer.
struct FrameSlot {
  // The frame as the output takes it (FrameSink::Prepare), filled by the
  // worker; its buffer is kept from one frame to the next.
  std::vector<uint8_t> output;
  std::string checksum;             // filled when checksums are asked for
  std::atomic<double> progress{0};  // 0..1 of the render in progress
};

struct FrameBlock {
  int64_t begin = 0;  // first frame index
  int64_t end = 0;    // one past the last
};

// Where a block may end: `cut(end)` is the first index from `end` on at which
// the next block can start (a block is lengthened to it); called under the
// schedule's lock with non-decreasing indexes.
using BlockCut = std::function<int64_t(int64_t end)>;

class RenderSchedule {
 public:
  RenderSchedule(int64_t frameCount, int64_t blockFrames, int64_t slotCount, int workers, BlockCut cut = {});

  // Worker side.
  // The next block, or none when every block is taken or the run is stopping.
  std::optional<FrameBlock> NextBlock();
  // Waits until frame `index` has a free slot; null when the run is stopping
  // or a frame before it has failed, which leaves it unneeded.
  FrameSlot* Acquire(int64_t index);
  void Publish(int64_t index);
  void Fail(int64_t index, std::exception_ptr error);
  // Every worker says when it is done, however it ends, so the writer
  // never waits for a frame that no one will render.
  void WorkerLeft();

  // Writer side.
  // Waits for frame `index` and returns its slot; rethrows its failure;
  // null once `cancelled` is raised.
  // While waiting, calls `waiting(progress of that frame)` now and then.
  FrameSlot* WaitFor(int64_t index, const std::atomic<bool>& cancelled,
                     const std::function<void(double)>& waiting);
  // The writer is done with frame `index`: its slot is free for index + slots.
  void Release(int64_t index);

  // Ends the run early: every wait returns.
  void Stop();

  int64_t slotCount() const { return static_cast<int64_t>(slots_.size()); }

 private:
  enum class State { kFree, kRendering, kReady };
  FrameSlot& SlotOf(int64_t index) { return *slots_[static_cast<size_t>(index % slotCount())]; }

  const int64_t frameCount_;
  const int64_t blockFrames_;
  const BlockCut cut_;
  std::vector<std::unique_ptr<FrameSlot>> slots_;
  std::vector<State> states_;

  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t nextBlockStart_ = 0;
  int64_t written_ = 0;  // frames the writer has released
  int64_t failedIndex_ = INT64_MAX;
  std::exception_ptr failure_;
  const int workers_;
  int workersLeft_ = 0;
  bool stopping_ = false;
};

}  // namespace brivane_cli
