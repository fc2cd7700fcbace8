/*
 * Draws snow on RGBA frames through a plug-in host and keeps idle instances for reuse. Render
 * turns the frame position into host time, checks its limits, has cached motion sums dropped when
 * the values or the rate changed, and renders from a copy of the input into the caller's buffer.
 * During that call the plug-in asks for slider values through SampleSlider, which reads the
 * ValueSource Render has put in values_. InstancePool moves an instance out of its idle list under
 * a mutex, so its holder has it alone until Release.
 */
#include "snow_instance.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "brivane_host/plugin_refusal.h"
#include "brivane_adapters/probed_library.h"
#include "brivane_adapters/rgba_shuffle.h"
#include "brivane_adapters/slider_values.h"
#include "params/summation_bound.h"

namespace brivane_mlt {

namespace {

// Called while host_ is being initialised, so a missing library ends in an exception before any
// host exists. The reference stays valid because catalog_ is declared before host_ and so is
// destroyed after it.
const brivane_host::PluginLibrary& LibraryOf(const std::shared_ptr<const SnowCatalog>& catalog) {
  if (!catalog || !catalog->loaded()) {
    throw std::runtime_error(catalog ? catalog->failure : "no plug-in library");
  }
  return *catalog->library;
}

// floor(time / step) for a positive step.
int32_t FloorDivide(int32_t time, int32_t step) {
  // Integer division rounds toward zero, so negative times need the correction: time -1 with step
  // 1001 gives quotient 0 and remainder -1, hence frame -1.
  const int32_t quotient = time / step;
  return (time % step < 0) ? quotient - 1 : quotient;
}

}  // namespace

SnowInstance::SnowInstance(std::shared_ptr<const SnowCatalog> catalog)
    : catalog_(std::move(catalog)), host_(LibraryOf(catalog_)) {
  if (const std::string refusal = brivane_adapters::SetUpInstance(host_); !refusal.empty()) {
    throw std::runtime_error(refusal);
  }
  sliders_.resize(catalog_->sliders.size());
  for (size_t i = 0; i < sliders_.size(); ++i) {
    sliders_[i].param = i;  // the catalog lists the sliders first, in index order
    // The sampler captures this, so an instance must stay at one address; the deleted copy
    // operations see to that.
    host_.SetSlider(static_cast<int>(i) + 1,
                    brivane_host::SliderSource::Sampled(
                        [this, i](int32_t time, uint32_t) { return SampleSlider(sliders_[i], time); }));
  }
}

SnowInstance::~SnowInstance() { host_.SequenceSetdown(); }

int32_t SnowInstance::SampleSlider(const SliderState& state, int32_t time) const {
  if (!state.animated || values_ == nullptr) return state.raw;
  // Times between frames take the value of the frame they fall in: with a duration of 1001, time
  // 2500 reads position 2.
  const int32_t position = FloorDivide(time, frameDuration_);
  return brivane_adapters::SliderRawHeld(values_->ValueAt(state.param, position), catalog_->params[state.param].slider);
}

RenderOutcome SnowInstance::Render(const SnowFrame& frame, std::string* message) {
  const int32_t step = frame.frameDuration;
  // Dividing the limit keeps the test itself from overflowing, and it has to come before the
  // products below. With step 1001 the last position let through is 2145338. The step must be
  // positive.
  if (frame.position > std::numeric_limits<int32_t>::max() / step ||
      frame.position < std::numeric_limits<int32_t>::min() / step) {
    *message = "frame " + std::to_string(frame.position) + " at " + std::to_string(frame.timeScale) + "/" +
               std::to_string(step) + " fps is beyond the effect's 32-bit time";
    return RenderOutcome::kBeyondHostTime;
  }
  // A frame this far from time 0 would take minutes or hours to sum; the
  // command line refuses it, the filter lets it pass.
  if (!brivane::WithinSummationBound(frame.position * step, step)) {
    *message = "frame " + std::to_string(frame.position) + " at " + std::to_string(frame.timeScale) + "/" +
               std::to_string(step) + " fps is " +
               std::to_string(brivane::SampledFrameCount(frame.position * step, step)) +
               " layer frames from time 0, " + brivane::kSummationBoundReason;
    return RenderOutcome::kBeyondHostTime;
  }

  // Sums cached under other values or at another rate mean nothing now.
  const bool sameSequence = timeScale_ == frame.timeScale && frameDuration_ == step && valuesKey_ == *frame.valuesKey;
  if (!sameSequence) {
    // At the first frame timeScale_ is still 0 and the constructor's setup is fresh, so there are
    // no old sums to drop.
    if (timeScale_ != 0) {
      if (const int32_t code = host_.SequenceResetup(); code != 0) {
        timeScale_ = 0;
        *message = brivane_host::PluginRefusal("the plug-in", "sequence re-setup", code, host_.output());
        return RenderOutcome::kPluginFailed;
      }
    }
    valuesKey_ = *frame.valuesKey;
    timeScale_ = frame.timeScale;
    frameDuration_ = step;
  }

  values_ = frame.values;
  // A value without keyframes is read and converted once here; an animated one is looked up for
  // each time the plug-in asks about.
  for (SliderState& state : sliders_) {
    state.animated = frame.values->Animated(state.param);
    if (!state.animated) {
      state.raw = brivane_adapters::SliderRawHeld(frame.values->ValueAt(state.param, frame.position),
                                                  catalog_->params[state.param].slider);
    }
  }
  // Relies on the order BuildSnowParams gives the list: the sliders, then shutter, then quality.
  const size_t shutter = sliders_.size();
  brivane_host::FrameTiming timing;
  timing.currentTime = frame.position * step;
  timing.timeStep = step;
  timing.localTimeStep = step;
  timing.timeScale = frame.timeScale;
  timing.shutterAngle = brivane_adapters::ShutterRawFromDegrees(frame.values->ValueAt(shutter, frame.position));
  timing.quality = brivane_adapters::QualityFromValue(frame.values->ValueAt(shutter + 1, frame.position));
  timing.downsampleX = frame.downsampleX;
  timing.downsampleY = frame.downsampleY;
  timing.pixelAspect = frame.pixelAspect;

  const size_t pixels = size_t(frame.width) * size_t(frame.height);
  layer_.resize(pixels * 4);
  // The plug-in writes its output over frame.rgba, so it needs the input elsewhere; the copy also
  // restores the frame if rendering fails.
  brivane_adapters::RgbaToArgb(frame.rgba, layer_.data(), pixels);
  const PixelWorld layer{0, 0, layer_.data(), int64_t{frame.width} * 4, frame.width, frame.height};
  PixelWorld out{0, 0, frame.rgba, int64_t{frame.width} * 4, frame.width, frame.height};
  const int32_t code = host_.Render(timing, layer, out);
  // The source belongs to the caller and may be gone after this call.
  values_ = nullptr;
  if (code != 0) {
    // The frame as it came, whatever the plug-in left in it.
    brivane_adapters::ArgbToRgba(layer_.data(), frame.rgba, pixels);
    // Keeps Acquire from picking this instance as the one that drew the previous frame.
    lastPosition_ = -1;
    *message = brivane_host::PluginRefusal("the plug-in", "to render frame " + std::to_string(frame.position),
                                               code, host_.output());
    return RenderOutcome::kPluginFailed;
  }
  brivane_adapters::ArgbToRgba(frame.rgba, frame.rgba, pixels);
  lastPosition_ = frame.position;
  return RenderOutcome::kDrawn;
}

std::unique_ptr<SnowInstance> InstancePool::Acquire(int32_t position) {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto pick = idle_.end() - 1;  // the one released last
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        // The first test matters at position 0, where position - 1 equals the -1 of an instance
        // that has drawn nothing. With idle instances at 4, 9 and 6, position 10 takes the one at
        // 9.
        if ((*it)->lastPosition() >= 0 && (*it)->lastPosition() == position - 1) pick = it;
      }
      std::unique_ptr<SnowInstance> instance = std::move(*pick);
      idle_.erase(pick);
      return instance;
    }
  }
  // Built outside the lock, so other threads can use the pool during setup; if it throws, nothing
  // has been counted.
  auto instance = std::make_unique<SnowInstance>(catalog_);
  std::lock_guard lock(mutex_);
  ++created_;
  return instance;
}

void InstancePool::Release(std::unique_ptr<SnowInstance> instance) {
  if (!instance) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(instance));
}

size_t InstancePool::created() const {
  std::lock_guard lock(mutex_);
  return created_;
}

}  // namespace brivane_mlt
