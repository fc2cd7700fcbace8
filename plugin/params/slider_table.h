// The effect's sliders, one row each: where the slider sits in the host's
// parameter array, its name, its valid range, its slider range and default
// written as decimals (each turned into the host's signed 16.16 at compile
// time, exactly or not at all), how the host shows it, and what its number
// means to a user. The parameter setup, the render driver, the hosts'
// capacities and the frei0r filter all read it, so a new slider is a row
// here and its use in the render driver.
#pragma once

#include <cstdint>

namespace brivane {

// Where each parameter sits in the host's parameter array: the host puts the
// input layer at 0, the sliders follow in the order of kSliders.
enum ParamIndex : int32_t {
  kParamIndexLayer = 0,
  kParamIndexAmount = 1,
  kParamIndexSpeed = 2,
  kParamIndexAmplitude = 3,
  kParamIndexFrequency = 4,
  kParamIndexFlakeSize = 5,
  kParamIndexSourceDepth = 6,
  kParamIndexOpacity = 7
};

// The signed 16.16 number of a decimal. Only a whole number of 1/65536
// within the int32 range compiles: the product with a power of two is exact,
// so nothing is rounded on the way.
consteval int32_t Fixed16(double value) {
  const double scaled = value * 65536.0;
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) throw "outside the range of 16.16";
  const auto raw = static_cast<int32_t>(scaled);
  if (static_cast<double>(raw) != scaled) throw "not a whole number of 1/65536";
  return raw;
}

struct Fixed16Range {
  int32_t min;
  int32_t max;
};

consteval Fixed16Range Range16(double min, double max) { return {Fixed16(min), Fixed16(max)}; }

// How the host shows a slider's number.
enum SliderDisplay : uint16_t {
  kDisplayNumber = 0,
  kDisplayUnitRange = 1,  // a percentage-like 0..1 slider
};

struct SliderRow {
  ParamIndex index;
  const char* name;      // at most 31 characters
  Fixed16Range valid;    // every value the host may send
  Fixed16Range slider;   // the slider's own travel
  int32_t defaultValue;  // 16.16
  int16_t precision;     // decimals the host shows
  SliderDisplay display;
  // Summed over every earlier frame (the fall and the sway), so a host that
  // knows only the current frame's value cannot honour a keyframe out of order.
  bool integrated;
  const char* unitPhrase;  // what the number means, as users read it
};

// Speed's slider starts at 0x3333, just under 0.2: 0.2 is no whole number
// of 1/65536.
inline constexpr SliderRow kSliders[] = {
    {kParamIndexAmount, "Amount", Range16(0, 32000), Range16(0, 4000), Fixed16(1000), 1, kDisplayNumber, false,
     "How much snow: 2.5 flakes per unit"},
    {kParamIndexSpeed, "Speed", Range16(-30, 30), Range16(0.1999969482421875, 2), Fixed16(1), 2, kDisplayNumber,
     true, "Fall speed: 1 falls 256 scene units per second, below 0 rises"},
    {kParamIndexAmplitude, "Amplitude", Range16(0, 50), Range16(0, 5), Fixed16(2), 2, kDisplayNumber, false,
     "Sideways sway in scene units"},
    {kParamIndexFrequency, "Frequency", Range16(0, 10), Range16(0.5, 3), Fixed16(1), 2, kDisplayNumber, true,
     "Sway cycles per second"},
    {kParamIndexFlakeSize, "Flake Size", Range16(0, 50), Range16(0.5, 5), Fixed16(2), 2, kDisplayNumber, false,
     "Flake radius: 2 pixels per unit at middle depth"},
    {kParamIndexSourceDepth, "Source Depth", Range16(0, 1), Range16(0, 1), Fixed16(1), 1, kDisplayUnitRange, false,
     "Where the picture sits among the flakes: 0 in front of all, 1 behind all"},
    {kParamIndexOpacity, "Opacity", Range16(0, 1), Range16(0, 1), Fixed16(0.5), 1, kDisplayUnitRange, false,
     "Peak flake opacity, 1 = opaque"},
};

inline constexpr int32_t kSliderCount = static_cast<int32_t>(sizeof(kSliders) / sizeof(kSliders[0]));
// The parameters a host is told of and hands back at render: the layer and the sliders.
inline constexpr int32_t kParamCount = 1 + kSliderCount;

namespace slider_table_detail {

constexpr bool Within(int32_t value, Fixed16Range range) { return range.min <= value && value <= range.max; }

constexpr bool IsWellFormed() {
  for (int32_t i = 0; i < kSliderCount; ++i) {
    const SliderRow& row = kSliders[i];
    int32_t length = 0;
    while (row.name[length] != '\0') ++length;
    if (row.index != i + 1 || length == 0 || length > 31) return false;
    if (!Within(row.slider.min, row.valid) || !Within(row.slider.max, row.valid) ||
        !Within(row.defaultValue, row.valid)) {
      return false;
    }
  }
  return true;
}

}  // namespace slider_table_detail

// Rows in index order from 1 (the host appends them in that order), names
// that fit the record, and slider ranges and defaults inside the valid range.
static_assert(slider_table_detail::IsWellFormed());

}  // namespace brivane
