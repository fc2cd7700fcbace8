#include "params/declare_params.h"

#include <cstddef>
#include <cstring>

namespace brivane {

namespace {

// One slider as the host is asked to show it. Every number is 16.16 fixed point.
struct SliderDeclaration {
  int32_t paramId;
  const char* name;
  int32_t validMin;
  int32_t validMax;
  int32_t sliderMin;
  int32_t sliderMax;
  int32_t defaultValue;
  int16_t precision;
  uint16_t displayFlags;
};

// Shows the value as a percentage-like 0..1 slider.
constexpr uint16_t kDisplayFlagUnitRange = 0x1;

// Declared in index order 1 to 7; the host puts the input layer at index 0.
// Speed's slider low end is 0x3333 = 0.1999969..., not exactly 0.2.
constexpr SliderDeclaration kSliders[] = {
    {1, "Amount", 0x00000000, 0x7D000000, 0x00000000, 0x0FA00000, 0x03E80000, 1, 0},
    {2, "Speed", static_cast<int32_t>(0xFFE20000), 0x001E0000, 0x00003333, 0x00020000, 0x00010000,
     2, 0},
    {3, "Amplitude", 0x00000000, 0x00320000, 0x00000000, 0x00050000, 0x00020000, 2, 0},
    {4, "Frequency", 0x00000000, 0x000A0000, 0x00008000, 0x00030000, 0x00010000, 2, 0},
    {5, "Flake Size", 0x00000000, 0x00320000, 0x00008000, 0x00050000, 0x00020000, 2, 0},
    {6, "Source Depth", 0x00000000, 0x00010000, 0x00000000, 0x00010000, 0x00010000, 1,
     kDisplayFlagUnitRange},
    {7, "Opacity", 0x00000000, 0x00010000, 0x00000000, 0x00010000, 0x00008000, 1,
     kDisplayFlagUnitRange},
};

// The parameter count the host is told: the input layer and the sliders.
constexpr int32_t kParamCount = 1 + static_cast<int32_t>(sizeof(kSliders) / sizeof(kSliders[0]));
static_assert(kParamCount == 8);

// Asks the host to append the parameter at the end of its list.
constexpr int32_t kAppendIndex = -1;

void FillSliderRecord(const SliderDeclaration& slider, ParamRecord& record) {
  std::memset(&record, 0, sizeof(record));
  record.paramId = slider.paramId;
  record.paramType = kParamTypeFixedSlider;
  CopyParamName(record.paramName, slider.name);
  ParamSlider& fields = record.u.slider;
  fields.value = slider.defaultValue;
  fields.validMin = slider.validMin;
  fields.validMax = slider.validMax;
  fields.sliderMin = slider.sliderMin;
  fields.sliderMax = slider.sliderMax;
  fields.defaultValue = slider.defaultValue;
  fields.precision = slider.precision;
  fields.displayFlags = slider.displayFlags;
}

}  // namespace

void CopyParamName(char (&name)[32], const char* text) {
  size_t i = 0;
  for (; i < sizeof(name) && text[i] != '\0'; ++i) name[i] = text[i];
  for (; i < sizeof(name); ++i) name[i] = '\0';
  name[sizeof(name) - 1] = '\0';
}

int32_t DeclareParams(HostInput& input, HostOutput& output) {
  // One record serves every call: the host has taken what it needs from it
  // by the time AddParam returns.
  ParamRecord record;
  for (const SliderDeclaration& slider : kSliders) {
    FillSliderRecord(slider, record);
    const int32_t code = input.interact.AddParam(input.effectRef, kAppendIndex, &record);
    if (code != kHostCodeOk) return code;
  }
  output.paramCount = kParamCount;
  return kHostCodeOk;
}

}  // namespace brivane
