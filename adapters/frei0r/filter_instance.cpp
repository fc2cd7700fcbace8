#include "filter_instance.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "brivane_host/plugin_refusal.h"
#include "brivane_adapters/probed_library.h"
#include "brivane_adapters/rgba_shuffle.h"
#include "brivane_adapters/slider_values.h"
#include "params/summation_bound.h"

namespace brivane_frei0r {

namespace {

constexpr const char kSay[] = "brivane frei0r filter";

// Said once for the whole process: every parallel worker of MLT's has an
// instance of its own, and one line tells the user all there is.
std::atomic<bool> gAdvisedFrameRate{false};

TimeUnit HostTimeUnit(const HostProgram& program) {
  const char* text = std::getenv("BRIVANE_FREI0R_TIME_UNIT");
  bool badOverride = false;
  const TimeUnit unit = ChooseTimeUnit(text, program.kind == HostProgram::Kind::kFfmpeg, &badOverride);
  if (badOverride) {
    std::fprintf(stderr, "%s: BRIVANE_FREI0R_TIME_UNIT=%s is neither ms nor s; taking the host's time in %s\n",
                 kSay, text, unit == TimeUnit::kMilliseconds ? "milliseconds" : "seconds");
  }
  return unit;
}

std::string RateText(FrameRate rate) {
  return std::to_string(rate.timeScale) + (rate.frameDuration != 1 ? "/" + std::to_string(rate.frameDuration) : "");
}

// Rows `width` pixels wide, `rowBytes` apart in each frame, through `shuffle`
// (which may work in place): one call when both frames are packed.
void ShuffleRows(void (*shuffle)(const uint8_t*, uint8_t*, size_t), const void* from, int64_t fromRowBytes,
                 void* to, int64_t toRowBytes, int32_t width, int32_t height) {
  const auto* source = static_cast<const uint8_t*>(from);
  auto* target = static_cast<uint8_t*>(to);
  const int64_t packed = int64_t{width} * 4;
  if (fromRowBytes == packed && toRowBytes == packed) {
    shuffle(source, target, static_cast<size_t>(width) * static_cast<size_t>(height));
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    shuffle(source + y * fromRowBytes, target + y * toRowBytes, static_cast<size_t>(width));
  }
}

}  // namespace

FilterInstance::FilterInstance(std::shared_ptr<const PluginCatalog> catalog, unsigned width, unsigned height)
    : catalogHold_(std::move(catalog)),
      catalog_(*catalogHold_),
      width_(static_cast<int32_t>(width)),
      height_(static_cast<int32_t>(height)),
      pixels_(size_t{width} * size_t{height}),
      program_(DetectHostProgram()),
      clock_(HostTimeUnit(program_)) {
  constexpr unsigned kLargestSide = std::numeric_limits<int32_t>::max() / 4;
  if (width > kLargestSide || height > kLargestSide || pixels_ > std::numeric_limits<size_t>::max() / 4) {
    throw std::bad_alloc();
  }
  rows_ = HostRowLayout(program_, width, std::getenv("BRIVANE_FREI0R_ROW_ALIGN"));
  if (!rows_.overrideProblem.empty()) std::fprintf(stderr, "%s: %s\n", kSay, rows_.overrideProblem.c_str());
  for (const FilterParam& param : catalog_.params) values_.push_back(param.defaultValue);
  SetUp();
}

// One effect instance as a host makes it: global setup, parameter setup,
// sequence setup. Anything refused leaves the instance passing frames.
void FilterInstance::SetUp() {
  if (!catalog_.loaded()) return;
  auto host = std::make_unique<brivane_host::Host>(*catalog_.library);
  if (const std::string refusal = brivane_adapters::SetUpInstance(*host); !refusal.empty()) {
    std::fprintf(stderr, "%s: %s; frames pass through unchanged\n", kSay, refusal.c_str());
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
      std::fprintf(stderr,
                   "%s: Frame Rate '%s' is not auto, N, N/M or a decimal (25, 30000/1001, 29.97); inferring the "
                   "rate from the frame times\n",
                   kSay, frameRateText_);
    } else if (kind == RateTextKind::kNearNtsc && !warnedRate_) {
      warnedRate_ = true;
      std::fprintf(stderr,
                   "%s: Frame Rate '%s' is near the NTSC rate %s (%.6g) but not it; type that rate as %s or "
                   "%.6g, or another rate exactly as N/M; inferring the rate from the frame times\n",
                   kSay, frameRateText_, RateText(rate).c_str(), rate.timeScale / 1001.0, RateText(rate).c_str(),
                   rate.timeScale / 1001.0);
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
      quality_ = brivane_adapters::QualityFromValue(v);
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

// With the rows unknown, the packed frame frei0r describes is all the filter
// may touch.
void FilterInstance::PassThrough(const uint32_t* in, uint32_t* out) const {
  if (in == out) return;
  if (!rows_.strides) {
    std::memmove(out, in, pixels_ * 4);
    return;
  }
  const auto* from = reinterpret_cast<const uint8_t*>(in);
  auto* to = reinterpret_cast<uint8_t*>(out);
  for (int32_t y = 0; y < height_; ++y) {
    std::memmove(to + y * rows_.strides->out, from + y * rows_.strides->in, static_cast<size_t>(width_) * 4);
  }
}

// Only a guessed rate with a shutter comes here: without motion blur a frame
// is the same at any rate whose frames its time is one of.
void FilterInstance::AdviseFrameRate(FrameRate drawnAt, bool settled) const {
  if (gAdvisedFrameRate.exchange(true)) return;
  const std::string why =
      !settled ? "the frame times seen so far fit more than one frame rate (a first frame fits every rate)"
               : "MLT may share a clip's frames among parallel workers (real_time=-N, Kdenlive's parallel "
                 "processing), and the frame times one worker sees cannot tell the frame rate";
  std::fprintf(stderr,
               "%s: with Frame Rate on auto the motion blur may be drawn too long or too short: %s, so the snow is "
               "drawn at %s fps for now; set Frame Rate to the video's frame rate (25, 50, 59.94, 30000/1001, ...) "
               "to make the motion blur exact\n",
               kSay, why.c_str(), RateText(drawnAt).c_str());
}

void FilterInstance::Update(double time, const uint32_t* in, uint32_t* out) {
  if (in == nullptr || out == nullptr) return;
  std::lock_guard lock(mutex_);
  if (!host_) return PassThrough(in, out);
  if (!rows_.strides) {
    if (!warnedRows_) {
      warnedRows_ = true;
      std::fprintf(stderr,
                   "%s: %s; frames pass through without snow (BRIVANE_FREI0R_ROW_ALIGN=1 tells the filter that rows "
                   "are packed, 4 x width bytes as frei0r asks, =16 that they are padded to 16 pixels as ffmpeg "
                   "5.1 pads them)\n",
                   kSay, rows_.unknownWhy.c_str());
    }
    return PassThrough(in, out);
  }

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
      std::fprintf(stderr, "%s: %s; frames pass through unchanged\n", kSay,
                   brivane_host::PluginRefusal("the plug-in", "sequence re-setup", code, host_->output()).c_str());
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

  // The input, in the effect's byte order, goes straight into the output
  // frame, which the effect is handed as its layer too: it copies the layer
  // into the output (a copy onto itself, which costs nothing) before it
  // draws, and reads it no more.
  const RowStrides& rows = *rows_.strides;
  ShuffleRows(&brivane_adapters::RgbaToArgb, in, rows.in, out, rows.out, width_, height_);
  const PixelWorld layer{0, 0, out, rows.out, width_, height_};
  PixelWorld target = layer;
  timing.timeScale = placement.rate.timeScale;
  timing.shutterAngle = shutterRaw_;
  timing.quality = quality_;
  // MLT may hand each of its parallel workers every few frames, whose gaps
  // then tell a slower rate as well as the right one.
  const bool mayBeShared = program_.kind == HostProgram::Kind::kMlt;
  if (shutterRaw_ != 0 && placement.rateGuessed && (!placement.rateSettled || mayBeShared)) {
    AdviseFrameRate(placement.rate, placement.rateSettled);
  }
  if (const int32_t code = host_->Render(timing, layer, target); code != 0) {
    if (!warnedRender_) {
      warnedRender_ = true;
      const std::string refusal = brivane_host::PluginRefusal(
          "the plug-in", "to render frame " + std::to_string(placement.frame), code, host_->output());
      std::fprintf(stderr, "%s: %s; such frames pass through\n", kSay, refusal.c_str());
    }
    // A host updating in place left no other copy of the input: the frame
    // goes back in the host's byte order, as the effect left it.
    if (in != out) return PassThrough(in, out);
  }
  ShuffleRows(&brivane_adapters::ArgbToRgba, out, rows.out, out, rows.out, width_, height_);
}

}  // namespace brivane_frei0r
