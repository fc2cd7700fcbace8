#include "brivane_host/slider_source.h"

#include <utility>

#include "brivane_host/host_error.h"

namespace brivane_host {

SliderSource::SliderSource(SliderTrack track) {
  if (track.isConstant()) {
    SetConstant(track.RawAt(0));
  } else {
    kind_ = Kind::kTrack;
    track_ = std::move(track);
  }
}

SliderSource SliderSource::Constant(int32_t raw) {
  SliderSource source;
  source.SetConstant(raw);
  return source;
}

SliderSource SliderSource::Sampled(Sampler sampler) {
  if (!sampler) throw HostError("a sampled slider needs a function");
  SliderSource source;
  source.kind_ = Kind::kSampled;
  source.sampler_ = std::move(sampler);
  return source;
}

void SliderSource::SetConstant(int32_t raw) {
  kind_ = Kind::kConstant;
  raw_ = raw;
}

int32_t SliderSource::RawAt(int32_t time, uint32_t timeScale) const {
  switch (kind_) {
    case Kind::kTrack: return track_.RawAt(time);
    case Kind::kSampled: return sampler_(time, timeScale);
    case Kind::kConstant:
    case Kind::kNone: break;
  }
  return raw_;
}

}  // namespace brivane_host
