#include "filter_params.h"

#include <algorithm>
#include <cstring>

#include "brivane_adapters/description_text.h"
#include "brivane_adapters/slider_values.h"
#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane_frei0r {

using brivane_adapters::ExplainedNumber;
using brivane_adapters::RealFromRaw;

namespace {

// What the number means, then how v maps onto it.
std::string SliderExplanation(const char* unitPhrase, const std::string& name, const ParamSlider& slider) {
  const double top = SliderTop(slider);
  std::string text = std::string(unitPhrase) + ". ";
  text += "0 to 1 maps to " + name + " 0 to " + ExplainedNumber(top);
  const double lowest = RealFromRaw(slider.validMin) / top;
  const double highest = RealFromRaw(slider.validMax) / top;
  if (lowest != 0.0 || highest != 1.0) {
    text += "; " + ExplainedNumber(lowest) + " to " + ExplainedNumber(highest) + " reach its whole range " +
            ExplainedNumber(RealFromRaw(slider.validMin)) + " to " + ExplainedNumber(RealFromRaw(slider.validMax));
  }
  text += " (default " + ExplainedNumber(Frei0rDefault(slider)) + " = " +
          ExplainedNumber(RealFromRaw(slider.defaultValue)) + ")";
  return text;
}

}  // namespace

double SliderTop(const ParamSlider& slider) {
  // A slider without a positive top is shown over its valid range instead.
  return slider.sliderMax > 0 ? RealFromRaw(slider.sliderMax) : std::max(RealFromRaw(slider.validMax), 1.0 / 65536.0);
}

int32_t SliderRawFromFrei0r(double v, const ParamSlider& slider) {
  return brivane_adapters::SliderRawHeld(v * SliderTop(slider), slider);
}

double Frei0rDefault(const ParamSlider& slider) { return RealFromRaw(slider.defaultValue) / SliderTop(slider); }

int32_t ShutterRawFromFrei0r(double v) { return brivane_adapters::ShutterRawFromDegrees(v * 360.0); }

std::vector<FilterParam> BuildFilterParams() {
  std::vector<FilterParam> params;
  for (const brivane::SliderRow& row : brivane::kSliders) {
    ParamRecord record;
    brivane::FillSliderRecord(row, record);
    FilterParam param;
    param.kind = ParamKind::kSlider;
    param.sliderIndex = row.index;
    param.slider = record.u.slider;
    param.integrated = row.integrated;
    param.name.assign(record.paramName, strnlen(record.paramName, sizeof record.paramName));
    param.explanation = SliderExplanation(row.unitPhrase, param.name, param.slider);
    param.frei0rType = kFrei0rDouble;
    param.defaultValue = Frei0rDefault(param.slider);
    params.push_back(std::move(param));
  }
  FilterParam shutter;
  shutter.kind = ParamKind::kShutterAngle;
  shutter.name = "Shutter Angle";
  shutter.explanation =
      "Motion blur: 0 to 1 maps to a shutter of 0 to 360 degrees (1 = a whole frame of motion; default 0, none); "
      "-2 to 2 reach -720 to 720 degrees, beyond is held there";
  params.push_back(std::move(shutter));

  FilterParam quality;
  quality.kind = ParamKind::kQuality;
  quality.name = "Quality";
  quality.explanation =
      "High quality (motion streaks drawn with half as many discs again) or draft: 1 or 0 (in ffmpeg y or n; "
      "default high)";
  quality.frei0rType = kFrei0rBool;
  quality.defaultValue = 1.0;
  params.push_back(std::move(quality));

  FilterParam rate;
  rate.kind = ParamKind::kFrameRate;
  rate.name = "Frame Rate";
  rate.explanation =
      "Frames per second of the timeline: N, N/M or a decimal (25, 30000/1001, 29.97 = 30000/1001, 12.5); auto "
      "(the default) infers it from the frame times (25 until they tell); set it for exact motion blur";
  rate.frei0rType = kFrei0rString;
  rate.defaultText = "auto";
  params.push_back(std::move(rate));
  return params;
}

}  // namespace brivane_frei0r
