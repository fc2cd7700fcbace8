// A host's numbers into the raw values the effect reads, rounded as
// `brivane render` rounds them, so that an adapter's frame equals the
// command's for the same settings.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane_adapters {

// A raw 16.16 value as the real number it stands for.
inline double RealFromRaw(int32_t raw) { return static_cast<double>(raw) / 65536.0; }

// A value in the slider's own units, held in its declared valid range, to
// raw 16.16 (halves away from zero). NaN gives the declared default.
int32_t SliderRawHeld(double value, const ParamSlider& slider);

// Degrees held within the command's -720..720, to the raw 16.16 fraction of
// a frame the shutter is (360 degrees = 1). NaN is no blur.
int32_t ShutterRawFromDegrees(double degrees);

// Quality: 1 (high) unless the value is below 0.5 (draft); NaN keeps high.
int32_t QualityFromValue(double value);

}  // namespace brivane_adapters
