#include "preview/slider_units.h"

#include <cstring>

#include "params/slider_table.h"

namespace brivane_cli {
namespace {

const brivane::SliderRow* RowNamed(const std::string& name) {
  for (const brivane::SliderRow& row : brivane::kSliders)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

std::string SliderUnit(const ParamRecord& record) {
  const ParamSlider& slider = record.u.slider;
  if (const size_t length = strnlen(slider.unitText, sizeof slider.unitText); length > 0)
    return std::string(slider.unitText, length);
  const brivane::SliderRow* row = RowNamed(std::string(record.paramName, strnlen(record.paramName, sizeof record.paramName)));
  return row != nullptr ? row->unitPhrase : "";
}

bool SliderIsIntegrated(const std::string& name) {
  const brivane::SliderRow* row = RowNamed(name);
  return row != nullptr && row->integrated;
}

}  // namespace brivane_cli
