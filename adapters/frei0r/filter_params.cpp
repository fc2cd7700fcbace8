#include "filter_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane_frei0r {

namespace {

constexpr double kFixedOne = 65536.0;

double Real(int32_t fixed16) { return static_cast<double>(fixed16) / kFixedOne; }

// Rounds value x 65536 halves away from zero, saturated to int32; NaN is 0.
int32_t RawFromReal(double value) {
  const double scaled = value * kFixedOne;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483647.5) return std::numeric_limits<int32_t>::max();
  if (scaled <= -2147483648.5) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::llround(scaled));
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// What the number means, then how v maps onto it.
std::string SliderExplanation(const char* unitPhrase, const std::string& name, const ParamSlider& slider) {
  const double top = SliderTop(slider);
  std::string text = std::string(unitPhrase) + ". ";
  text += "0 to 1 maps to " + name + " 0 to " + Number(top);
  const double lowest = Real(slider.validMin) / top;
  const double highest = Real(slider.validMax) / top;
  if (lowest != 0.0 || highest != 1.0) {
    text += "; " + Number(lowest) + " to " + Number(highest) + " reach its whole range " +
            Number(Real(slider.validMin)) + " to " + Number(Real(slider.validMax));
  }
  text += " (default " + Number(Frei0rDefault(slider)) + " = " + Number(Real(slider.defaultValue)) + ")";
  return text;
}

}  // namespace

double SliderTop(const ParamSlider& slider) {
  // A slider without a positive top is shown over its valid range instead.
  return slider.sliderMax > 0 ? Real(slider.sliderMax) : std::max(Real(slider.validMax), 1.0 / kFixedOne);
}

int32_t SliderRawFromFrei0r(double v, const ParamSlider& slider) {
  if (std::isnan(v)) return slider.defaultValue;
  double value = v * SliderTop(slider);
  value = std::min(std::max(value, Real(slider.validMin)), Real(slider.validMax));
  return RawFromReal(value);
}

double Frei0rDefault(const ParamSlider& slider) { return Real(slider.defaultValue) / SliderTop(slider); }

int32_t ShutterRawFromFrei0r(double v) {
  if (std::isnan(v)) return 0;
  const double degrees = v * 360.0;
  return RawFromReal(degrees / 360.0);
}

int32_t QualityFromFrei0r(double v) { return std::isnan(v) || v >= 0.5 ? 1 : 0; }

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
      "Motion blur: 0 to 1 maps to a shutter of 0 to 360 degrees (1 = a whole frame of motion; default 0, none)";
  params.push_back(std::move(shutter));

  FilterParam quality;
  quality.kind = ParamKind::kQuality;
  quality.name = "Quality";
  quality.explanation = "On: high quality (motion streaks drawn with half as many discs again); off: draft";
  quality.frei0rType = kFrei0rBool;
  quality.defaultValue = 1.0;
  params.push_back(std::move(quality));

  FilterParam rate;
  rate.kind = ParamKind::kFrameRate;
  rate.name = "Frame Rate";
  rate.explanation =
      "Frames per second of the timeline, N or N/M (25, 30000/1001); auto (the default) infers it from "
      "the frame times (25 until they tell)";
  rate.frei0rType = kFrei0rString;
  rate.defaultText = "auto";
  params.push_back(std::move(rate));
  return params;
}

}  // namespace brivane_frei0r
