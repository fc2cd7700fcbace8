// The values a host would send: every slider inside the valid range the
// plug-in declared for it, and a shutter angle within two whole turns
// either way. A value outside is refused rather than saturated.
//
// The check is on the raw 16.16 value the host would send, llround(V *
// 65536), not on the typed real: a value that rounds onto an edge (32000.000001
// for "Amount") is the edge itself and is accepted, one that rounds past it is
// refused. Keyframes are checked one by one; the values between two keys lie
// between theirs, so no interpolated value can leave the range either.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "params/shutter_bound.h"
#include "values/value_parsing.h"

namespace brivane_cli {

// The shutter angles taken, in degrees: two whole frames of motion either
// way, more than any shutter opens (the frei0r filter holds its value there).
inline constexpr double kMaxShutterDegrees = brivane::kMaxShutterDegrees;

// The raw 16.16 shutter value (one whole turn = 65536) of a text in degrees;
// throws a usage CliError naming `flag` and the range when outside it.
int32_t ParseShutterAngle(const std::string& flag, const std::string& text);

// Throws a usage CliError naming the flag, the slider and its valid range at
// the first value or keyframe of `sliders` (by slider index, 1-based) outside
// the range of its record in `declared` (index 1 is declared[0]).
void CheckSliderRanges(const std::map<int, SliderSetting>& sliders, const std::vector<ParamRecord>& declared);

}  // namespace brivane_cli
