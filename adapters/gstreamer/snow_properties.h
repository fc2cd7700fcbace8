// The element's properties: the slider table's sliders with their valid
// ranges, defaults and meanings, then Shutter Angle (degrees, as the command
// takes them) and Quality. The element declares them from this list and the
// settings keep one value per entry, so a new slider in the table is a new
// property here without a line changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brivane_gst {

enum class PropertyKind { kSlider, kShutterAngle, kQuality };

struct SnowProperty {
  PropertyKind kind = PropertyKind::kSlider;
  int sliderIndex = 0;  // the effect's parameter index, for a slider
  std::string name;     // "flake-size": the slider's name in lower case, words joined by '-'
  std::string nick;     // "Flake Size"
  std::string blurb;    // what the number means and the slider's usual travel
  double minimum = 0.0;
  double maximum = 0.0;
  double defaultValue = 0.0;  // Quality: 1 high, 0 draft
};

// Sliders in index order, then Shutter Angle, then Quality.
const std::vector<SnowProperty>& SnowProperties();

// "Flake Size" -> "flake-size".
std::string PropertyName(const char* sliderName);

}  // namespace brivane_gst
