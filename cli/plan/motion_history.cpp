#include "plan/motion_history.h"

#include <algorithm>

#include "platform/cli_error.h"

// Why an instance that follows these answers renders every frame as one
// instance rendering the range in order from its first frame would.
//
// 1. A frame's bytes depend on the frames before it only through the
//    instance's motion cache (a time and two sums). A render reads and writes
//    the cache only when it reaches the motion integration: its time passes
//    the time test (time scale and layer frame duration not 0, time not
//    negative) and Amount x 2.5 is positive, Amount being the raw 16.16 value
//    the host's track gives at the frame's time, the value the render gets.
//    Call those frames writers; any other frame is the copied source and
//    leaves the cache as it was.
//
// 2. In order, a writer f takes the incremental step exactly when the last
//    writer g before it in the range left the time T(f) - L (32-bit, wrapping;
//    L the layer frame duration): its sums are then its own Speed and
//    Frequency plus g's. Otherwise, the first writer of the run included
//    (an empty cache never continues), it sums from time 0.
//
// 3. Frame n renders at T(n) = n x D with D >= 1, and the plan keeps every
//    time of the range within 0 .. 2^31 - 1. So for g < f, T(f) - T(g) lies in
//    1 .. 2^31 - 1 and equals T(f) - L modulo 2^32 only when L = (f - g) x D
//    exactly: the time test picks the one frame g = f - L / D, and no frame
//    ever continues unless D divides a positive L. With k = L / D = 1 every
//    writer continues the writer just before it; with k >= 2 only a writer
//    after exactly k - 1 frames that draw nothing does.
//
// 4. A frame whose time is a whole multiple of L (L > 0) gets the sums a fresh
//    instance gives it. Its chain (the frames it continues, back to the one
//    that summed from 0) steps back by exactly L, so every member's time is a
//    multiple of L too. Summing from 0 to T = mL samples L, 2L, .., mL with no
//    fraction (T / L is exact in doubles); the incremental step adds the value
//    at T, which the host gives alike at a render and at a checkout of that
//    time, to the sums at T - L; by induction those are the sums from 0 over
//    the first m - 1 frames, and the sum from 0 adds the same last term to the
//    same partial sum. Double addition is commutative: the bits agree. With
//    L = D (the usual plan) every time is such a multiple.
//
// 5. The frames that need their history are therefore the writers that
//    continue at a time that is no multiple of L. An instance reproduces one,
//    f, by emptying its cache (sequence re-setup) and rendering the earlier
//    members of f's chain in order: the first sums from 0, as in order (its
//    own test failed in order; an empty cache fails it too); each next one
//    continues the one before (their times differ by exactly L, and the
//    frames between them, which draw nothing, may be left out); f then
//    continues the last. If the instance's cache already holds the in-order
//    sums of a member of that chain, the members after it are enough. If its
//    cache would let f continue where the in-order run does not (it skipped
//    the writer in between), it is emptied so that f sums from 0.
//
// 6. Nothing of the frame size reaches the cache, nor Amount beyond its sign:
//    the integration reads the times, the time scale, Speed and Frequency,
//    and the driver stops before it only for a missing cache, a failed copy,
//    a flake count that is not positive and the time test, none of which
//    depends on the buffers. So a frame rendered again for its history (a
//    writer, by 5) is rendered into 1 x 1 pixels with the run's own times,
//    Speed and Frequency, and Amount at its smallest positive raw value: the
//    flake count 2.5 / 65536 passes the driver's test and draws no flake,
//    which would be work thrown away.
//
// Cost. Members of such a chain are writers exactly k >= 2 frames apart with
// k - 1 frames of Amount 0 or less between each pair, so a chain over n
// frames has at most n / 2 + 1 members; in plans where Amount touches 0 on a
// few frames it has two or three. The blocks of --jobs start only where no
// chain crosses (BlockCuts), so --jobs alone renders nothing again; what is
// rendered again is at most the members of one chain before a --chunk's
// first frame, and the members that --skip-existing skipped.

namespace brivane_cli {
namespace {

constexpr double kFlakesPerAmount = 2.5;

int32_t WrappingSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

brivane_host::SliderTrack AmountTrackOf(const RenderPlan& plan, const brivane_host::Host& host) {
  if (const auto track = plan.sliders.find(kAmountSlider); track != plan.sliders.end()) return track->second;
  return brivane_host::SliderTrack::Constant(host.SliderRawAt(kAmountSlider, 0));
}

MotionHistory::MotionHistory(const RenderPlan& plan, brivane_host::SliderTrack amount)
    : plan_(plan), amount_(std::move(amount)), first_(plan.requestedFrames.first), last_(plan.requestedFrames.last) {
  const int32_t d = plan.frameDuration, l = plan.layerFrameDuration;
  // Point 3 above rests on these; ResolvePlan guarantees them.
  if (d < 1 || first_ < 0 || first_ > last_ || int64_t{last_} * d > INT32_MAX)
    throw CliError("internal error: the motion history needs frame times from 0 to 2^31 - 1");
  if (l > 0 && l % d == 0) stepFrames_ = l / d;
}

int32_t MotionHistory::TimeOf(int32_t frame) const { return plan_.TimingFor(frame).currentTime; }

bool MotionHistory::WritesCache(int32_t frame) const {
  const brivane_host::FrameTiming timing = plan_.TimingFor(frame);
  if (timing.timeScale == 0 || timing.localTimeStep == 0 || timing.currentTime < 0) return false;
  // The driver's flake count, from the raw value it is handed.
  const double flakeCount =
      static_cast<double>(amount_.RawAt(timing.currentTime)) * (1.0 / 65536.0) * kFlakesPerAmount;
  return flakeCount > 0.0;
}

std::optional<int32_t> MotionHistory::ContinuesFrom(int32_t frame) const {
  if (frame <= first_ || !WritesCache(frame)) return std::nullopt;
  // The time the cache must hold, and the one frame of the range at it.
  const int32_t cachedTime = WrappingSubtract(TimeOf(frame), plan_.layerFrameDuration);
  if (cachedTime < 0 || cachedTime % plan_.frameDuration != 0) return std::nullopt;
  const int32_t earlier = cachedTime / plan_.frameDuration;
  if (earlier < first_ || earlier >= frame || !WritesCache(earlier)) return std::nullopt;
  // It must be the last writer before the frame.
  for (int32_t between = frame - 1; between > earlier; --between)
    if (WritesCache(between)) return std::nullopt;
  return earlier;
}

bool MotionHistory::OnLayerFrame(int32_t frame) const {
  const int32_t l = plan_.layerFrameDuration;
  return l > 0 && TimeOf(frame) % l == 0;
}

bool MotionHistory::NeedsHistory(int32_t frame) const {
  return !OnLayerFrame(frame) && ContinuesFrom(frame).has_value();
}

HistoryCatchUp MotionHistory::CatchUpFor(std::optional<int32_t> cached, int32_t frame) const {
  HistoryCatchUp catchUp;
  const std::optional<int32_t> link = ContinuesFrom(frame);
  if (!link || OnLayerFrame(frame)) {
    // The frame gets a fresh instance's sums, unless this cache would make it
    // continue where the in-order run does not.
    catchUp.reset = cached && cached != link &&
                    TimeOf(*cached) == WrappingSubtract(TimeOf(frame), plan_.layerFrameDuration);
    return catchUp;
  }
  // The chain back from the frame's link, to the cached member or its start.
  catchUp.reset = true;
  for (std::optional<int32_t> member = link; member; member = ContinuesFrom(*member)) {
    if (member == cached) {
      catchUp.reset = false;
      break;
    }
    catchUp.replay.push_back(*member);
  }
  std::reverse(catchUp.replay.begin(), catchUp.replay.end());
  return catchUp;
}

BlockCuts::BlockCuts(const MotionHistory& history, int32_t lastFrame) : history_(history), lastFrame_(lastFrame) {}

std::optional<int32_t> BlockCuts::FirstWriterFrom(int32_t frame) {
  if (frame < scannedFrom_ || frame > foundWriter_) {
    int64_t at = frame;
    while (at <= lastFrame_ && !history_.WritesCache(static_cast<int32_t>(at))) ++at;
    scannedFrom_ = frame;
    foundWriter_ = at;
  }
  if (foundWriter_ > lastFrame_) return std::nullopt;
  return static_cast<int32_t>(foundWriter_);
}

int64_t BlockCuts::CleanStartFrom(int32_t frame) {
  if (!history_.HasChains()) return frame;
  int64_t start = frame;
  // A chain crosses `start` when the first writer from it continues, with
  // its history, a writer before it; such a writer lies within k - 1 frames.
  while (start <= lastFrame_) {
    const std::optional<int32_t> writer = FirstWriterFrom(static_cast<int32_t>(start));
    if (!writer || *writer - start >= history_.stepFrames()) return start;
    if (*writer != checkedWriter_) {
      checkedWriter_ = *writer;
      const std::optional<int32_t> link = history_.ContinuesFrom(*writer);
      checkedLink_ = link && !history_.OnLayerFrame(*writer) ? link : std::nullopt;
    }
    if (!checkedLink_ || *checkedLink_ >= start) return start;
    start = int64_t{*writer} + 1;
  }
  return start;
}

}  // namespace brivane_cli
