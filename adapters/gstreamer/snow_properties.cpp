#include "snow_properties.h"

#include <cctype>

#include "brivane_adapters/description_text.h"
#include "brivane_adapters/slider_values.h"
#include "params/shutter_bound.h"
#include "params/slider_table.h"

namespace brivane_gst {

using brivane_adapters::ExplainedNumber;
using brivane_adapters::RealFromRaw;

namespace {

std::vector<SnowProperty> BuildProperties() {
  std::vector<SnowProperty> properties;
  for (const brivane::SliderRow& row : brivane::kSliders) {
    SnowProperty property;
    property.kind = PropertyKind::kSlider;
    property.sliderIndex = row.index;
    property.name = PropertyName(row.name);
    property.nick = row.name;
    property.blurb = std::string(row.unitPhrase) + ". Usual range " + ExplainedNumber(RealFromRaw(row.slider.min)) +
                     " to " + ExplainedNumber(RealFromRaw(row.slider.max));
    if (row.integrated) property.blurb += "; summed over every earlier frame, so its keyframes count from time 0";
    property.minimum = RealFromRaw(row.valid.min);
    property.maximum = RealFromRaw(row.valid.max);
    property.defaultValue = RealFromRaw(row.defaultValue);
    properties.push_back(std::move(property));
  }
  SnowProperty shutter;
  shutter.kind = PropertyKind::kShutterAngle;
  shutter.name = "shutter-angle";
  shutter.nick = "Shutter Angle";
  shutter.blurb = "Motion blur: the shutter in degrees, 360 streaks each flake over one whole frame of motion, 0 draws "
                  "none";
  shutter.minimum = -brivane::kMaxShutterDegrees;
  shutter.maximum = brivane::kMaxShutterDegrees;
  properties.push_back(std::move(shutter));

  SnowProperty quality;
  quality.kind = PropertyKind::kQuality;
  quality.name = "quality";
  quality.nick = "Quality";
  quality.blurb = "high draws motion streaks with half as many discs again as draft";
  quality.minimum = 0.0;
  quality.maximum = 1.0;
  quality.defaultValue = 1.0;
  properties.push_back(std::move(quality));
  return properties;
}

}  // namespace

std::string PropertyName(const char* sliderName) {
  std::string name;
  for (const char* c = sliderName; *c != '\0'; ++c) {
    name += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return name;
}

const std::vector<SnowProperty>& SnowProperties() {
  static const std::vector<SnowProperty> properties = BuildProperties();
  return properties;
}

}  // namespace brivane_gst
