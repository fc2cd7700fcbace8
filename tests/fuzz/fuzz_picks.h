// Draws from the fuzzer's bytes with a bias towards the values where code
// tends to break: zero, one, minus one, the ends of the type's range and
// small numbers, with any value of the type still possible.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>

namespace brivane_fuzz {

template <class Int>
Int PickEdgy(FuzzedDataProvider& data) {
  using Limits = std::numeric_limits<Int>;
  switch (data.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return Int{0};
    case 1: return Int{1};
    case 2: return static_cast<Int>(-1);  // the largest value for an unsigned type
    case 3: return Limits::max();
    case 4: return Limits::min();
    case 5: return static_cast<Int>(Limits::max() / 2 + 1);  // 2^30 or 2^31
    case 6: return data.ConsumeIntegralInRange<Int>(Int{0}, Int{100});
    default: return data.ConsumeIntegral<Int>();
  }
}

// A real number: small ones, the edges of what the host's 16.16 values hold,
// and any finite double.
inline double PickReal(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return static_cast<double>(data.ConsumeIntegralInRange<int32_t>(-100, 100));
    case 1: return data.ConsumeFloatingPointInRange<double>(-1.0, 1.0);
    case 2: return static_cast<double>(PickEdgy<int32_t>(data)) / 65536.0;
    case 3: return data.ConsumeFloatingPointInRange<double>(-1e12, 1e12);
    default: return data.ConsumeFloatingPoint<double>();
  }
}

}  // namespace brivane_fuzz
