// Where the host takes a slider's raw 16.16 value from, at any host time the
// plug-in asks for (the frame it renders, or an earlier one it integrates
// motion over): a constant, a keyframe track (what the command line builds),
// or a function an adapter supplies, so that a host program's own animated
// values are read at exactly the times asked.
#pragma once

#include <cstdint>
#include <functional>

#include "brivane_host/keyframes.h"

namespace brivane_host {

class SliderSource {
 public:
  // The raw value at `time`, in units of 1 / `timeScale` seconds. It is
  // called inside the plug-in's callbacks: it must take nothing from the heap
  // and should not throw (a throw refuses that checkout).
  using Sampler = std::function<int32_t(int32_t time, uint32_t timeScale)>;

  // No value of its own: the slider follows its declared default.
  SliderSource() = default;
  // A constant or keyframed track.
  SliderSource(SliderTrack track);  // implicit: every track is a source
  static SliderSource Constant(int32_t raw);
  // Throws HostError for an empty function.
  static SliderSource Sampled(Sampler sampler);

  bool empty() const { return kind_ == Kind::kNone; }
  // The raw value at a host time; not for an empty source.
  int32_t RawAt(int32_t time, uint32_t timeScale) const;

  // Becomes the constant `raw` without letting go of what it held, so a value
  // set before every frame takes nothing from the heap.
  void SetConstant(int32_t raw);

 private:
  enum class Kind { kNone, kConstant, kTrack, kSampled };

  Kind kind_ = Kind::kNone;
  int32_t raw_ = 0;
  SliderTrack track_ = SliderTrack::Constant(0);
  Sampler sampler_;
};

}  // namespace brivane_host
