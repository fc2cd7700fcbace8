// The planner of motion-history chains against the real plug-in. Over random
// plans, one instance renders the range in order through the stand-in host;
// which frames wrote the motion cache, and which of them added their values
// to an earlier frame's sums rather than summing from time 0, is read off
// the cache block and the host's parameter checkouts, and must be what the
// planner says. An instance that follows the planner's catch-up, from an
// empty cache or from another frame's, renders each frame with the in-order
// bytes and cache, the frames it renders again at 1 x 1 and drawing no flake.
// The block cuts never
// start a block inside a chain and move no cut that is already clean.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "hostsim/host.h"
#include "plan/motion_history.h"
#include "plan/render_plan.h"

namespace brivane_cli {
namespace {

// The 24-byte block the plug-in keeps behind its sequence handle.
struct CacheBlock {
  int32_t time;
  double speedSum;
  double frequencySum;
  bool operator==(const CacheBlock&) const = default;
};
static_assert(sizeof(CacheBlock) == 24);

constexpr int kSpeed = 2, kFrequency = 4;

// One effect instance with the plan's sliders and a sequence.
class Instance {
 public:
  Instance(hostsim::PluginLibrary& library, const RenderPlan& plan) : host_(library), plan_(plan) {
    host_.SetLogCalls(false);
    EXPECT_EQ(host_.GlobalSetup(), 0);
    EXPECT_EQ(host_.ParamSetup(), 0);
    ApplySliders(plan, host_);
    EXPECT_EQ(host_.SequenceSetup(), 0);
  }
  ~Instance() { host_.SequenceSetdown(); }

  // Renders `frame` at the plan's size (its bytes are kept) or at 1 x 1.
  void Render(int32_t frame, bool tiny = false) {
    hostsim::PixelBuffer layer(tiny ? 1 : plan_.layerWidth, tiny ? 1 : plan_.layerHeight, plan_.depth);
    hostsim::PixelBuffer out(layer.width(), layer.height(), plan_.depth);
    layer.Fill({200, 10, 90, 160});
    ASSERT_EQ(host_.Render(plan_.TimingFor(frame), layer, out), 0) << frame;
    if (!tiny) bytes_ = out.CanonicalBytes();
  }
  // As a worker does: frames rendered again at 1 x 1 with an Amount that draws nothing.
  void CatchUp(const HistoryCatchUp& catchUp) {
    if (catchUp.reset) {
      EXPECT_EQ(host_.SequenceResetup(), 0);
    }
    host_.SetSlider(kAmountSlider, hostsim::SliderTrack::Constant(kDrawlessAmountRaw));
    for (const int32_t frame : catchUp.replay) Render(frame, true);
    host_.SetSlider(kAmountSlider, plan_.sliders.at(kAmountSlider));
  }

  CacheBlock Cache() const {
    CacheBlock cache{};
    std::memcpy(&cache, host_.BlockOf(host_.output().sequenceData), sizeof cache);
    return cache;
  }
  size_t Checkouts() const { return host_.CountCalls(hostsim::Callback::CheckoutParam); }
  double ValueAt(int index, int32_t frame) const {
    return host_.SliderRawAt(index, plan_.TimingFor(frame).currentTime) * (1.0 / 65536.0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  hostsim::Host host_;
  const RenderPlan& plan_;
  std::vector<uint8_t> bytes_;
};

// Short ranges whose Amount often sits at or below 0 (or just above it: a
// flake count between 0 and 1 writes the cache and draws nothing), layer
// frame durations that are multiples of the frame duration and some that
// are not, negative ones, keyframed Speed and Frequency, shutter on and off,
// both depths. Frequency stays positive, so a sum from time 0 that samples
// nothing (its sums 0) is never taken for an incremental step.
RenderPlan RandomPlan(std::mt19937& random) {
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  RenderPlan plan;
  const int32_t first = uniform(0, 4);
  plan.requestedFrames = plan.frames = {first, first + uniform(5, 22)};
  const int32_t durations[] = {1, 1, 2, 5, 1001};
  const int32_t d = plan.frameDuration = durations[uniform(0, 4)];
  const int32_t steps[] = {d, 2 * d, 2 * d, 3 * d, 3 * d, 4 * d, d + 1, 2 * d - 1, -d, -2 * d, 7};
  plan.layerFrameDuration = steps[uniform(0, 10)];
  if (plan.layerFrameDuration == 0) plan.layerFrameDuration = 2 * d;
  const uint32_t scales[] = {24, 25, 30000};
  plan.timeScale = scales[uniform(0, 2)];
  plan.shutterAngle = uniform(0, 1) * 32768;
  plan.depth = uniform(0, 1) ? hostsim::Depth::k16 : hostsim::Depth::k8;
  plan.layerWidth = 12;
  plan.layerHeight = 8;

  const auto keys = [&](int most, int apart, auto value) {
    std::vector<hostsim::Keyframe> list;
    double at = first - uniform(0, 2);
    for (int n = uniform(1, most); n > 0; --n) {
      list.push_back({at, value()});
      at += uniform(1, apart);
    }
    return list;
  };
  const double amounts[] = {0, 0, 0, -2, 1e-4, 20, 40};
  if (uniform(0, 5) == 0) {
    plan.sliders.insert({kAmountSlider, hostsim::SliderTrack::Constant(hostsim::RawFromValue(amounts[uniform(3, 6)]))});
  } else {
    plan.sliders.insert(
        {kAmountSlider, hostsim::SliderTrack::Keyframed(keys(24, 2, [&] { return amounts[uniform(0, 6)]; }), d)});
  }
  plan.sliders.insert({kSpeed, hostsim::SliderTrack::Keyframed(keys(6, 5, [&] { return real(-3, 3); }), d)});
  plan.sliders.insert({kFrequency, hostsim::SliderTrack::Keyframed(keys(6, 5, [&] { return real(0.25, 3); }), d)});
  return plan;
}

std::string Describe(const RenderPlan& plan) {
  return "frames " + std::to_string(plan.requestedFrames.first) + "-" + std::to_string(plan.requestedFrames.last) +
         ", D " + std::to_string(plan.frameDuration) + ", L " + std::to_string(plan.layerFrameDuration);
}

// What the plug-in did for each frame of one instance rendering the range in order.
struct InOrderFrame {
  bool wrote = false;
  std::optional<int32_t> continued;  // the frame whose sums it added its values to
  CacheBlock cache{};
  std::vector<uint8_t> bytes;
};

std::map<int32_t, InOrderFrame> RenderInOrder(hostsim::PluginLibrary& library, const RenderPlan& plan) {
  Instance instance(library, plan);
  std::map<int32_t, InOrderFrame> frames;
  for (int32_t frame = plan.requestedFrames.first; frame <= plan.requestedFrames.last; ++frame) {
    const CacheBlock before = instance.Cache();
    const size_t checkouts = instance.Checkouts();
    instance.Render(frame);
    InOrderFrame& seen = frames[frame];
    seen.cache = instance.Cache();
    seen.bytes = instance.bytes();
    seen.wrote = seen.cache.time == plan.TimingFor(frame).currentTime;
    if (!seen.wrote) {
      EXPECT_EQ(seen.cache, before) << "frame " << frame << " drew nothing and changed the cache";
    }
    // The incremental step samples nothing and adds the frame's own values
    // to the sums that were there.
    if (seen.wrote && instance.Checkouts() == checkouts &&
        seen.cache.speedSum == instance.ValueAt(kSpeed, frame) + before.speedSum &&
        seen.cache.frequencySum == instance.ValueAt(kFrequency, frame) + before.frequencySum)
      seen.continued = before.time / plan.frameDuration;
  }
  return frames;
}

constexpr int kPlans = 800;

TEST(MotionHistoryTest, ThePlannerSaysWhatThePluginDoesInOrder) {
  hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  std::mt19937 random(16);
  int continuing = 0, needingHistory = 0;
  for (int n = 0; n < kPlans; ++n) {
    const RenderPlan plan = RandomPlan(random);
    SCOPED_TRACE(Describe(plan));
    const MotionHistory history(plan, plan.sliders.at(kAmountSlider));
    for (const auto& [frame, seen] : RenderInOrder(library, plan)) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_EQ(history.WritesCache(frame), seen.wrote);
      EXPECT_EQ(history.ContinuesFrom(frame), seen.continued);
      if (history.NeedsHistory(frame)) {
        EXPECT_TRUE(history.CanMatter());
        EXPECT_TRUE(history.HasChains());
      }
      continuing += seen.continued.has_value();
      needingHistory += history.NeedsHistory(frame);
    }
  }
  // The random plans do reach both kinds of frame.
  EXPECT_GT(continuing, 300);
  EXPECT_GT(needingHistory, 40);
}

TEST(MotionHistoryTest, CatchingUpGivesEveryFrameItsInOrderBytesAndCache) {
  hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  std::mt19937 random(1616);
  int replays = 0, resets = 0;
  for (int n = 0; n < kPlans; ++n) {
    const RenderPlan plan = RandomPlan(random);
    SCOPED_TRACE(Describe(plan));
    const MotionHistory history(plan, plan.sliders.at(kAmountSlider));
    const std::map<int32_t, InOrderFrame> inOrder = RenderInOrder(library, plan);
    std::vector<int32_t> writers;
    for (const auto& [frame, seen] : inOrder)
      if (seen.wrote) writers.push_back(frame);
    for (const int32_t frame : writers) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // From an empty cache, and from the cache another writer left (one
      // before the frame, as a worker that skipped or left a block has).
      std::vector<std::optional<int32_t>> starts = {std::nullopt};
      for (int pick = 0; pick < 3 && writers.front() < frame; ++pick) {
        int32_t earlier = 0;
        do earlier = writers[std::uniform_int_distribution<size_t>(0, writers.size() - 1)(random)];
        while (earlier >= frame);
        starts.push_back(earlier);
      }
      for (const std::optional<int32_t> cached : starts) {
        SCOPED_TRACE(cached ? "cache of frame " + std::to_string(*cached) : "empty cache");
        Instance instance(library, plan);
        if (cached) {
          instance.CatchUp(history.CatchUpFor(std::nullopt, *cached));
          instance.Render(*cached, true);
          ASSERT_EQ(instance.Cache(), inOrder.at(*cached).cache);
        }
        const HistoryCatchUp catchUp = history.CatchUpFor(cached, frame);
        EXPECT_EQ(catchUp.replay.empty(), !history.NeedsHistory(frame) || cached == history.ContinuesFrom(frame));
        replays += static_cast<int>(catchUp.replay.size());
        resets += catchUp.reset;
        instance.CatchUp(catchUp);
        instance.Render(frame);
        EXPECT_EQ(instance.Cache(), inOrder.at(frame).cache);
        EXPECT_TRUE(instance.bytes() == inOrder.at(frame).bytes) << "the frame's pixels differ";
      }
    }
  }
  EXPECT_GT(replays, 80);
  EXPECT_GT(resets, 300);
}

// A block start is clean when no writer from it on continues, with its
// history, a writer before it.
bool CleanStart(const MotionHistory& history, int64_t start, int32_t last) {
  for (int64_t frame = start; frame <= last; ++frame) {
    const auto link = history.ContinuesFrom(static_cast<int32_t>(frame));
    if (link && *link < start && history.NeedsHistory(static_cast<int32_t>(frame))) return false;
  }
  return true;
}

TEST(MotionHistoryTest, BlocksStartAtTheFirstCleanFrame) {
  std::mt19937 random(61);
  int moved = 0;
  for (int n = 0; n < 4 * kPlans; ++n) {
    RenderPlan plan = RandomPlan(random);
    // A chunk of the range is what the blocks cover.
    const int32_t first = plan.requestedFrames.first, last = plan.requestedFrames.last;
    plan.frames.first = std::uniform_int_distribution<int32_t>(first, last)(random);
    plan.frames.last = std::uniform_int_distribution<int32_t>(plan.frames.first, last)(random);
    SCOPED_TRACE(Describe(plan) + ", rendered " + std::to_string(plan.frames.first) + "-" +
                 std::to_string(plan.frames.last));
    const MotionHistory history(plan, plan.sliders.at(kAmountSlider));
    BlockCuts inTurn(history, plan.frames.last);
    for (int32_t frame = plan.frames.first + 1; frame <= plan.frames.last; ++frame) {
      int64_t expected = frame;
      while (expected <= plan.frames.last && !CleanStart(history, expected, plan.frames.last)) ++expected;
      EXPECT_EQ(BlockCuts(history, plan.frames.last).CleanStartFrom(frame), expected) << frame;
      EXPECT_EQ(inTurn.CleanStartFrom(frame), expected) << frame << ", asked in turn";
      moved += expected != frame;
    }
  }
  EXPECT_GT(moved, 100);
}

}  // namespace
}  // namespace brivane_cli
