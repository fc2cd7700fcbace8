/*
 * Builds the property list of the filter from the slider records a plug-in declares. Each record's
 * name becomes a title and a property name, and its raw bounds and default become numbers in the
 * slider's own units; shutter and quality entries are then appended. The order is a contract:
 * SnowInstance takes entry i as slider i + 1 and looks for shutter and quality right behind the
 * sliders.
 */
#include "snow_params.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "brivane_adapters/description_text.h"
#include "brivane_adapters/slider_values.h"
#include "params/shutter_bound.h"
#include "params/slider_table.h"

namespace brivane_mlt {

using brivane_adapters::ExplainedNumber;
using brivane_adapters::RealFromRaw;

namespace {

// What the slider means, from the effect's own table, for a slider it knows.
const char* UnitPhrase(const std::string& name) {
  // Matches the exact declared name; a slider that is not in the table gets null, and its
  // description then starts at the range.
  for (const brivane::SliderRow& row : brivane::kSliders) {
    if (name == row.name) return row.unitPhrase;
  }
  return nullptr;
}

std::string SliderDescription(const std::string& name, const ParamSlider& slider) {
  std::string text;
  if (const char* meaning = UnitPhrase(name)) text = std::string(meaning) + ". ";
  text += "From " + ExplainedNumber(RealFromRaw(slider.validMin)) + " to " +
          ExplainedNumber(RealFromRaw(slider.validMax)) + ", default " +
          ExplainedNumber(RealFromRaw(slider.defaultValue));
  return text;
}

}  // namespace

std::string PropertyName(const std::string& declaredName) {
  std::string name;
  bool gap = false;
  for (const char c : declaredName) {
    // std::isalnum and std::tolower are undefined for negative values, which a plain char holding
    // a non-ASCII byte can have.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0) {
      // The underscore waits for the next letter or digit, so runs collapse and none leads or
      // trails: "Size (px)" becomes size_px.
      if (gap && !name.empty()) name += '_';
      gap = false;
      name += static_cast<char>(std::tolower(u));
    } else {
      gap = true;
    }
  }
  return name;
}

std::vector<SnowParam> BuildSnowParams(const std::vector<ParamRecord>& sliders) {
  std::vector<SnowParam> params;
  for (size_t i = 0; i < sliders.size(); ++i) {
    SnowParam param;
    param.kind = ParamKind::kSlider;
    param.sliderIndex = static_cast<int>(i) + 1;
    param.slider = sliders[i].u.slider;
    // paramName is a fixed array that may be full without a terminating zero, so the length is
    // capped at its size.
    param.title.assign(sliders[i].paramName, strnlen(sliders[i].paramName, sizeof sliders[i].paramName));
    param.property = PropertyName(param.title);
    param.description = SliderDescription(param.title, param.slider);
    param.minimum = RealFromRaw(param.slider.validMin);
    param.maximum = RealFromRaw(param.slider.validMax);
    param.defaultValue = RealFromRaw(param.slider.defaultValue);
    // A negative precision becomes 0, as the descriptions print this number of decimals and derive
    // the slider step from it.
    param.decimals = std::max<int>(param.slider.precision, 0);
    params.push_back(std::move(param));
  }
  SnowParam shutter;
  shutter.kind = ParamKind::kShutterAngle;
  shutter.title = "Shutter Angle";
  shutter.property = "shutter_angle";
  shutter.description =
      "Motion blur: the shutter in degrees, 360 = one whole frame of motion, -720 to 720 (default 0, none)";
  shutter.minimum = -brivane::kMaxShutterDegrees;
  shutter.maximum = brivane::kMaxShutterDegrees;
  shutter.decimals = 1;
  params.push_back(std::move(shutter));

  SnowParam quality;
  quality.kind = ParamKind::kQuality;
  quality.title = "Quality";
  quality.property = "quality";
  quality.description = "1: high quality (motion streaks drawn with half as many discs again); 0: draft";
  quality.minimum = 0.0;
  quality.maximum = 1.0;
  quality.defaultValue = 1.0;
  params.push_back(std::move(quality));
  return params;
}

}  // namespace brivane_mlt
