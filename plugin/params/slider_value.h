// How a slider's signed 16.16 value reads as a real number.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

// 65536 stands for 1.0; the product is exact, so no value is ever rounded.
constexpr double FixedToDouble(int32_t fixed16) { return static_cast<double>(fixed16) * (1.0 / 65536.0); }

inline double SliderValue(const ParamRecord& record) { return FixedToDouble(record.u.slider.value); }

}  // namespace brivane
