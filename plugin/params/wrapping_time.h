// 32-bit time arithmetic that is defined for every input. Host times and steps
// can sit anywhere in the int32 range; a signed overflow would be undefined, so
// the sums are formed on unsigned values and wrap modulo 2^32 (the conversion
// back to int32 is modular in C++20).
#pragma once

#include <cstdint>

namespace brivane {

constexpr int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrappingSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace brivane
