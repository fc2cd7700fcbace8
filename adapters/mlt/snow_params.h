// The native MLT filter's properties: each slider the effect declares, under
// a property named after it ("Flake Size" is flake_size) and in the slider's
// own units, then the two values a timeline never gives the effect by itself
// (shutter_angle in degrees, quality). The frame rate is no property: the
// profile says it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_abi.h"

namespace brivane_mlt {

enum class ParamKind { kSlider, kShutterAngle, kQuality };

struct SnowParam {
  ParamKind kind = ParamKind::kSlider;
  int sliderIndex = 0;   // the effect's parameter index, for a slider
  ParamSlider slider{};  // its declared bounds, for a slider
  std::string property;  // the MLT property name
  std::string title;     // as the effect names it
  std::string description;
  double minimum = 0.0;  // the values the filter takes, in the shown units
  double maximum = 0.0;
  double defaultValue = 0.0;
  int decimals = 0;
};

// The sliders (records in index order, 1..n), then Shutter Angle and Quality.
std::vector<SnowParam> BuildSnowParams(const std::vector<ParamRecord>& sliders);

// "Flake Size" -> "flake_size": lower case, anything but a letter or digit
// as one '_'.
std::string PropertyName(const std::string& declaredName);

// Values reach the effect through brivane_adapters' SliderRawHeld,
// ShutterRawFromDegrees and QualityFromValue, as `brivane render` rounds
// them.

}  // namespace brivane_mlt
