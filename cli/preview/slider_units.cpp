#include "slider_units.h"

#include <cstring>

namespace brivane_cli {

std::string SliderUnit(const ParamRecord& record) {
  const ParamSlider& slider = record.u.slider;
  if (const size_t length = strnlen(slider.unitText, sizeof slider.unitText); length > 0)
    return std::string(slider.unitText, length);
  struct Unit {
    const char* name;
    const char* unit;
  };
  static constexpr Unit kUnits[] = {
      {"Amount", "x 2.5 flakes"},
      {"Speed", "x 256 scene units a second (below 0 rises)"},
      {"Amplitude", "scene units of sway"},
      {"Frequency", "sway cycles a second"},
      {"Flake Size", "x 2 pixels of radius at middle depth"},
      {"Source Depth", "0 picture in front of every flake, 1 behind"},
      {"Opacity", "peak opacity, 1 = opaque"},
  };
  const std::string name(record.paramName, strnlen(record.paramName, sizeof record.paramName));
  for (const Unit& unit : kUnits)
    if (name == unit.name) return unit.unit;
  return {};
}

}  // namespace brivane_cli
