// Which frames of a run carry motion history into later frames, worked out
// before rendering from the same arithmetic the plug-in applies to its motion
// cache, so that every split of a range (--jobs, --chunk, --skip-existing, a
// farm's tasks) gives the bytes of one instance rendering the whole range in
// order from its first frame. Why this is exact is written out at the top of
// motion_history.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brivane_host/host.h"
#include "brivane_host/keyframes.h"
#include "plan/render_plan.h"

namespace brivane_cli {

// The slider whose value decides whether a frame draws flakes, and so
// whether its render touches the motion cache.
inline constexpr int kAmountSlider = 1;
// The raw Amount a frame rendered again for its history is given: a
// positive flake count below one flake, so it writes the cache and draws
// nothing.
inline constexpr int32_t kDrawlessAmountRaw = 1;

// The track the instances render Amount with: the plan's own, or the value
// `host` (after ApplySliders) gives, its declared default.
brivane_host::SliderTrack AmountTrackOf(const RenderPlan& plan, const brivane_host::Host& host);

// What an instance does before rendering a frame so that the frame gets the
// motion sums of the in-order run.
struct HistoryCatchUp {
  bool reset = false;           // empty the cache first (sequence re-setup)
  std::vector<int32_t> replay;  // then render these frames, in this order, and discard them
};

// Queries over the frames of `plan.requestedFrames`, the range whose in-order
// run defines the result. Const and safe to call from many threads.
class MotionHistory {
 public:
  MotionHistory(const RenderPlan& plan, brivane_host::SliderTrack amount);

  // False when no split of this plan can change a frame (the layer frame
  // duration is not a multiple k >= 2 of the frame duration): then nothing
  // here needs asking.
  bool CanMatter() const { return stepFrames_ >= 2; }
  // False when, besides, no frame can continue a chain that a fresh
  // instance would not reproduce (Amount is the same at every frame).
  bool HasChains() const { return CanMatter() && !amount_.isConstant(); }

  // The render reaches the motion integration and writes the cache: the time
  // test passes and Amount gives a positive flake count.
  bool WritesCache(int32_t frame) const;
  // The earlier frame whose cached sums an in-order run adds this frame's
  // Speed and Frequency to; nullopt when it sums from time 0 (or draws nothing).
  std::optional<int32_t> ContinuesFrom(int32_t frame) const;
  // The frame continues a chain at a time that is no whole multiple of the
  // layer frame duration: its sums differ from a fresh instance's, so an
  // instance must render its chain's earlier frames before it.
  bool NeedsHistory(int32_t frame) const;
  // The frame's time is a whole multiple of a positive layer frame duration.
  bool OnLayerFrame(int32_t frame) const;

  // For an instance whose cache was last written by `cached` (in-order sums;
  // nullopt: empty) and that is about to render `frame`, which writes the
  // cache: what it must do first.
  HistoryCatchUp CatchUpFor(std::optional<int32_t> cached, int32_t frame) const;

  const brivane_host::SliderTrack& amount() const { return amount_; }
  int32_t firstFrame() const { return first_; }
  int32_t stepFrames() const { return stepFrames_; }

 private:
  int32_t TimeOf(int32_t frame) const;

  RenderPlan plan_;
  brivane_host::SliderTrack amount_;
  int32_t first_ = 0;       // the in-order run starts here with an empty cache
  int32_t last_ = 0;
  int32_t stepFrames_ = 0;  // k = layer frame duration / frame duration when whole and positive, else 0
};

// Where the blocks of one run (the frames `history`'s plan renders) may
// start: never inside a chain that needs its history, so that the workers of
// --jobs render nothing again. Remembers its last scan, so calls with
// non-decreasing frames (the schedule's) look at each frame about once.
// Not thread-safe: the schedule calls it under its lock.
class BlockCuts {
 public:
  BlockCuts(const MotionHistory& history, int32_t lastFrame);

  // The first frame from `frame` on where a block can start without cutting
  // a chain; lastFrame + 1 when the chain runs to the end.
  int64_t CleanStartFrom(int32_t frame);

 private:
  std::optional<int32_t> FirstWriterFrom(int32_t frame);

  const MotionHistory& history_;
  const int32_t lastFrame_;
  int64_t scannedFrom_ = INT64_MAX;  // the first writer at or after it is foundWriter_
  int64_t foundWriter_ = 0;          // lastFrame_ + 1: none
  int64_t checkedWriter_ = -1;       // the writer checkedLink_ was found for
  std::optional<int32_t> checkedLink_;  // the writer it continues with its history
};

}  // namespace brivane_cli
