#include "filter_instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "brivane_adapters/rgba_shuffle.h"
#include "params/summation_bound.h"

namespace brivane_frei0r {

namespace {

constexpr const char kSay[] = "brivane frei0r filter";

TimeUnit HostTimeUnit() {
  const char* text = std::getenv("BRIVANE_FREI0R_TIME_UNIT");
  bool badOverride = false;
  const TimeUnit unit = ChooseTimeUnit(text, InsideFfmpeg(), &badOverride);
  if (badOverride) {
    std::fprintf(stderr, "%s: BRIVANE_FREI0R_TIME_UNIT=%s is neither ms nor s; taking the host's time in %s\n",
                 kSay, text, unit == TimeUnit::kMilliseconds ? "milliseconds" : "seconds");
  }
  return unit;
}

std::string PluginMessage(const HostOutput& output) {
  if ((output.outFlags & kOutFlagShowMessage) == 0) return {};
  return std::string(": ") + std::string(output.message, strnlen(output.message, sizeof output.message));
}

}  // namespace

FilterInstance::FilterInstance(std::shared_ptr<const PluginCatalog> catalog, unsigned width, unsigned height)
    : catalogHold_(std::move(catalog)),
      catalog_(*catalogHold_),
      width_(static_cast<int32_t>(width)),
      height_(static_cast<int32_t>(height)),
      pixels_(size_t{width} * size_t{height}),
      clock_(HostTimeUnit()) {
  constexpr unsigned kLargestSide = std::numeric_limits<int32_t>::max() / 4;
  if (width > kLargestSide || height > kLargestSide || pixels_ > std::numeric_limits<size_t>::max() / 4) {
    throw std::bad_alloc();
  }
  for (const FilterParam& param : catalog_.params) values_.push_back(param.defaultValue);
  layer_.resize(pixels_ * 4);
  SetUp();
}

// One effect instance as a host makes it: global setup, parameter setup,
// sequence setup. Anything refused leaves the instance passing frames.
void FilterInstance::SetUp() {
  if (!catalog_.loaded()) return;
  auto host = std::make_unique<brivane_host::Host>(*catalog_.library);
  const char* step = "global setup";
  int32_t code = host->GlobalSetup();
  if (code == 0) {
    step = "parameter setup";
    code = host->ParamSetup();
  }
  if (code == 0) {
    step = "sequence setup";
    code = host->SequenceSetup();
  }
  if (code != 0) {
    std::fprintf(stderr, "%s: the plug-in failed %s with code %d%s; frames pass through unchanged\n", kSay, step,
                 code, PluginMessage(host->output()).c_str());
    return;
  }
  host_ = std::move(host);
}

FilterInstance::~FilterInstance() {
  if (host_) host_->SequenceSetdown();
}

void FilterInstance::SetParam(int index, const void* value) {
  if (index < 0 || static_cast<size_t>(index) >= catalog_.params.size() || value == nullptr) return;
  std::lock_guard lock(mutex_);
  const FilterParam& param = catalog_.params[static_cast<size_t>(index)];
  if (param.kind == ParamKind::kFrameRate) {
    const char* text = *static_cast<const char* const*>(value);
    std::snprintf(frameRateText_, sizeof frameRateText_, "%s", text != nullptr ? text : "auto");
    FrameRate rate;
    const RateTextKind kind = ParseFrameRate(frameRateText_, &rate);
    clock_.SetFixedRate(kind == RateTextKind::kFixed ? std::optional<FrameRate>(rate) : std::nullopt);
    if (kind == RateTextKind::kInvalid && !warnedRate_) {
      warnedRate_ = true;
      std::fprintf(stderr, "%s: Frame Rate '%s' is not auto, N or N/M; inferring the rate from the frame times\n",
                   kSay, frameRateText_);
    }
    return;
  }
  const double v = *static_cast<const double*>(value);
  values_[static_cast<size_t>(index)] = v;
  switch (param.kind) {
    case ParamKind::kSlider:
      if (host_) host_->SetSliderRaw(param.sliderIndex, SliderRawFromFrei0r(v, param.slider));
      break;
    case ParamKind::kShutterAngle:
      shutterRaw_ = ShutterRawFromFrei0r(v);
      break;
    case ParamKind::kQuality:
      quality_ = QualityFromFrei0r(v);
      break;
    case ParamKind::kFrameRate:
      break;
  }
}

void FilterInstance::GetParam(int index, void* value) {
  if (index < 0 || static_cast<size_t>(index) >= catalog_.params.size() || value == nullptr) return;
  std::lock_guard lock(mutex_);
  if (catalog_.params[static_cast<size_t>(index)].kind == ParamKind::kFrameRate) {
    *static_cast<char**>(value) = frameRateText_;
  } else {
    *static_cast<double*>(value) = values_[static_cast<size_t>(index)];
  }
}

void FilterInstance::PassThrough(const uint32_t* in, uint32_t* out) const {
  if (in != out) std::memmove(out, in, pixels_ * 4);
}

void FilterInstance::Update(double time, const uint32_t* in, uint32_t* out) {
  if (in == nullptr || out == nullptr) return;
  std::lock_guard lock(mutex_);
  if (!host_) return PassThrough(in, out);

  const FrameClock::Placement placement = clock_.Place(time);
  if (placement.substituted && !warnedTime_) {
    warnedTime_ = true;
    std::fprintf(stderr,
                 "%s: the host passed the time %g, which is no frame time at %u/%d fps (not finite, negative or "
                 "too far); it and any like it render as the frame after the last one (here %d)\n",
                 kSay, time, placement.rate.timeScale, placement.rate.frameDuration, placement.frame);
  }
  if (placement.rateChanged) {
    // Sums cached at the old rate mean nothing at the new one.
    if (const int32_t code = host_->SequenceResetup(); code != 0) {
      std::fprintf(stderr, "%s: the plug-in failed sequence re-setup with code %d%s; frames pass through unchanged\n",
                   kSay, code, PluginMessage(host_->output()).c_str());
      host_.reset();
      return PassThrough(in, out);
    }
  }

  brivane_host::FrameTiming timing;
  timing.currentTime = placement.frame * placement.rate.frameDuration;  // FrameAt keeps it in 32 bits
  timing.timeStep = placement.rate.frameDuration;
  timing.localTimeStep = placement.rate.frameDuration;
  if (!brivane::WithinSummationBound(timing.currentTime, timing.localTimeStep)) {
    if (!warnedBound_) {
      warnedBound_ = true;
      std::fprintf(stderr, "%s: frame %d at %u/%d fps is %lld layer frames from time 0, %s; such frames pass "
                   "through unchanged\n",
                   kSay, placement.frame, placement.rate.timeScale, placement.rate.frameDuration,
                   static_cast<long long>(brivane::SampledFrameCount(timing.currentTime, timing.localTimeStep)),
                   brivane::kSummationBoundReason);
    }
    return PassThrough(in, out);
  }

  brivane_adapters::RgbaToArgb(reinterpret_cast<const uint8_t*>(in), layer_.data(), pixels_);
  const PixelWorld layer{0, 0, layer_.data(), int64_t{width_} * 4, width_, height_};
  PixelWorld target{0, 0, out, int64_t{width_} * 4, width_, height_};
  timing.timeScale = placement.rate.timeScale;
  timing.shutterAngle = shutterRaw_;
  timing.quality = quality_;
  if (const int32_t code = host_->Render(timing, layer, target); code != 0) {
    if (!warnedRender_) {
      warnedRender_ = true;
      std::fprintf(stderr, "%s: the plug-in failed to render frame %d with code %d%s; such frames pass through\n",
                   kSay, placement.frame, code, PluginMessage(host_->output()).c_str());
    }
    return PassThrough(in, out);
  }
  brivane_adapters::ArgbToRgba(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out), pixels_);
}

}  // namespace brivane_frei0r
