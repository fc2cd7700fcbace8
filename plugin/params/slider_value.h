// Where each parameter sits in the host's parameter array, and how a slider's
// signed 16.16 value reads as a real number.
#pragma once

#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

enum ParamIndex : int32_t {
  kParamIndexLayer = 0,
  kParamIndexAmount = 1,
  kParamIndexSpeed = 2,
  kParamIndexAmplitude = 3,
  kParamIndexFrequency = 4,
  kParamIndexFlakeSize = 5,
  kParamIndexSourceDepth = 6,
  kParamIndexOpacity = 7
};

// 65536 stands for 1.0; the product is exact, so no value is ever rounded.
constexpr double FixedToDouble(int32_t fixed16) { return static_cast<double>(fixed16) * (1.0 / 65536.0); }

inline double SliderValue(const ParamRecord& record) { return FixedToDouble(record.u.slider.value); }

}  // namespace brivane
