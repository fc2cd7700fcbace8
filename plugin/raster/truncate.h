// Float-to-integer conversion with a result for every input.
//
// A plain C++ cast of a NaN or of a value outside the int32 range is undefined
// behaviour. Everything in the plug-in that truncates a float or double toward
// zero goes through here instead: in range it is exactly the cast; beyond the
// range it saturates to the nearer end; NaN gives 0.
#pragma once

#include <cstdint>
#include <limits>

namespace brivane {

constexpr int32_t TruncateToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Floats widen to double exactly, so one definition serves both.
constexpr int32_t TruncateToInt32(float value) { return TruncateToInt32(static_cast<double>(value)); }

}  // namespace brivane
