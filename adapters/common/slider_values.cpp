#include "brivane_adapters/slider_values.h"

#include <algorithm>
#include <cmath>

#include "brivane_host/keyframes.h"
#include "params/shutter_bound.h"

namespace brivane_adapters {

int32_t SliderRawHeld(double value, const ParamSlider& slider) {
  if (std::isnan(value)) return slider.defaultValue;
  return brivane_host::RawFromValue(
      std::min(std::max(value, RealFromRaw(slider.validMin)), RealFromRaw(slider.validMax)));
}

int32_t ShutterRawFromDegrees(double degrees) {
  if (std::isnan(degrees)) return 0;
  const double held = std::min(std::max(degrees, -brivane::kMaxShutterDegrees), brivane::kMaxShutterDegrees);
  return brivane_host::RawFromValue(held / 360.0);
}

int32_t QualityFromValue(double value) { return std::isnan(value) || value >= 0.5 ? 1 : 0; }

}  // namespace brivane_adapters
