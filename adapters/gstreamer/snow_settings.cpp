#include "snow_settings.h"

#include "snow_properties.h"

namespace brivane_gst {

SnowSettings::SnowSettings() {
  for (const SnowProperty& property : SnowProperties()) values_.push_back(property.defaultValue);
}

void SnowSettings::Set(size_t index, double value) {
  std::lock_guard lock(mutex_);
  if (index < values_.size()) values_[index] = value;
}

double SnowSettings::Get(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < values_.size() ? values_[index] : 0.0;
}

std::vector<double> SnowSettings::Snapshot() const {
  std::vector<double> values;
  Snapshot(values);
  return values;
}

void SnowSettings::Snapshot(std::vector<double>& values) const {
  std::lock_guard lock(mutex_);
  values.assign(values_.begin(), values_.end());
}

}  // namespace brivane_gst
