/*
 * Refuses shutter angles and slider values that fall outside their range once rounded to raw
 * 16.16. Both public functions go through InRange, which rounds without saturating, because a
 * saturated value could land on a limit and pass. CheckSliderRanges stops at the first bad value,
 * going through the sliders in index order.
 */
#include "plan/value_ranges.h"

#include <cmath>
#include <cstring>

#include "platform/cli_error.h"
#include "brivane_host/keyframes.h"
#include "plan/render_request.h"

namespace brivane_cli {
namespace {

// The raw 16.16 value, rounded as the host rounds it (halves away from
// zero) but not saturated, so that a huge value stays huge.
double UnsaturatedRaw(double value) { return std::round(value * 65536.0); }

// The comparison is made in double, which holds each int32 exactly, so a huge value cannot
// overflow on the way. NaN fails both comparisons and is refused.
bool InRange(double value, int32_t rawMin, int32_t rawMax) {
  const double raw = UnsaturatedRaw(value);
  return raw >= rawMin && raw <= rawMax;
}

}  // namespace

int32_t ParseShutterAngle(const std::string& flag, const std::string& text) {
  const double degrees = ParseReal(flag, text);
  // The limit is rounded the same way as the angle, so an angle of exactly two turns, raw 131072,
  // is accepted.
  const int32_t rawMax = brivane_host::RawFromValue(kMaxShutterDegrees / 360.0);
  if (!InRange(degrees / 360.0, -rawMax, rawMax))
    throw UsageError(flag + ": '" + text + "' is outside the shutter angle range, " +
                     ShortestText(-kMaxShutterDegrees) + " to " + ShortestText(kMaxShutterDegrees) + " degrees");
  // Reached only for angles in range; 180 degrees is half a turn and gives 32768.
  return brivane_host::RawFromValue(degrees / 360.0);
}

void CheckSliderRanges(const std::map<int, SliderSetting>& sliders, const std::vector<ParamRecord>& declared) {
  for (const auto& [index, setting] : sliders) {
    // This must come before the lookup: index 0 would otherwise read in front of the first record.
    if (index < 1 || static_cast<size_t>(index) > declared.size())
      throw UsageError("slider " + std::to_string(index) + " is not declared by the plug-in");
    const ParamRecord& record = declared[static_cast<size_t>(index - 1)];
    const int32_t rawMin = record.u.slider.validMin, rawMax = record.u.slider.validMax;
    const std::string name(record.paramName, strnlen(record.paramName, sizeof record.paramName));
    const std::string range = "the valid range of \"" + name + "\", " + ShortestText(rawMin / 65536.0) + " to " +
                              ShortestText(rawMax / 65536.0);
    if (!setting.keyframed) {
      if (!InRange(setting.constant, rawMin, rawMax))
        throw UsageError(SliderFlagName(name) + ": " + ShortestText(setting.constant) + " is outside " + range);
      continue;
    }
    // One bad key is enough to refuse the slider, and the message gives that key as FRAME:VALUE.
    for (const KeyframePoint& key : setting.keys)
      if (!InRange(key.value, rawMin, rawMax))
        throw UsageError(SliderFlagName(name) + ": keyframe " + ShortestText(key.frame) + ":" +
                         ShortestText(key.value) + " is outside " + range);
  }
}

}  // namespace brivane_cli
