// A slider's declaration record, written from its row of the slider table:
// what parameter setup appends with AddParam, and what a host that cannot
// use the library (the frei0r filter) knows the library would declare.
#pragma once

#include <cstddef>
#include <cstring>

#include "abi/host_abi.h"
#include "params/slider_table.h"

namespace brivane {

// Copies at most 32 bytes of text into name, padding with NULs past its end,
// then puts a NUL in the last byte: a name keeps at most 31 characters.
inline void CopyParamName(char (&name)[32], const char* text) {
  size_t i = 0;
  for (; i < sizeof(name) && text[i] != '\0'; ++i) name[i] = text[i];
  for (; i < sizeof(name); ++i) name[i] = '\0';
  name[sizeof(name) - 1] = '\0';
}

// Every byte of the record: zero wherever the row says nothing, the value
// at the default.
inline void FillSliderRecord(const SliderRow& slider, ParamRecord& record) {
  std::memset(&record, 0, sizeof(record));
  record.paramId = slider.index;
  record.paramType = kParamTypeFixedSlider;
  CopyParamName(record.paramName, slider.name);
  ParamSlider& fields = record.u.slider;
  fields.value = slider.defaultValue;
  fields.validMin = slider.valid.min;
  fields.validMax = slider.valid.max;
  fields.sliderMin = slider.slider.min;
  fields.sliderMax = slider.slider.max;
  fields.defaultValue = slider.defaultValue;
  fields.precision = slider.precision;
  fields.displayFlags = slider.display;
}

}  // namespace brivane
