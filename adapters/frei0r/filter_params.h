// The frei0r parameters of the filter: the effect's sliders, from the slider
// table the plug-in declares them from, then the three values a frame-based
// host never gives (shutter, quality, frame rate), with the rules that turn a
// frei0r value into the effect's number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_abi.h"

namespace brivane_frei0r {

enum class ParamKind { kSlider, kShutterAngle, kQuality, kFrameRate };

// frei0r's parameter types (frei0r.h), repeated so this file needs no header.
enum Frei0rType { kFrei0rBool = 0, kFrei0rDouble = 1, kFrei0rString = 4 };

struct FilterParam {
  ParamKind kind = ParamKind::kSlider;
  int sliderIndex = 0;  // the effect's parameter index, for a slider
  ParamSlider slider{};  // its declared bounds, for a slider
  bool integrated = false;  // a slider summed over every earlier frame
  std::string name;
  std::string explanation;
  int frei0rType = kFrei0rDouble;
  double defaultValue = 0.0;  // double and bool parameters
  std::string defaultText;    // the string parameter
};

// The slider table's sliders in index order, followed by Shutter Angle,
// Quality and Frame Rate: the same list whether or not the plug-in library
// can be used, so a host's settings fit either way.
std::vector<FilterParam> BuildFilterParams();

// The slider's top in its own units (sliderMax), what v = 1 gives.
double SliderTop(const ParamSlider& slider);

// v = 1 is the slider's top: v x sliderMax, held in [validMin, validMax],
// rounded to 16.16 halves away from zero. NaN gives the default.
int32_t SliderRawFromFrei0r(double v, const ParamSlider& slider);
// The frei0r value that gives the declared default: defaultValue / sliderMax.
double Frei0rDefault(const ParamSlider& slider);

// v x 360 degrees held within the command's -720 to 720, then taken as the
// command line takes degrees: llround(deg / 360 x 65536); NaN is no blur.
// (frei0r's bool is brivane_adapters::QualityFromValue: below 0.5 is draft.)
int32_t ShutterRawFromFrei0r(double v);

}  // namespace brivane_frei0r
