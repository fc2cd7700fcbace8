// The truncated quotient N / S of the 16-bit operator, by a float reciprocal
// and one correction each way, for 0 <= N <= 32768 S and 1 <= S <= 32768 (the
// operator's numerators and divisors when no channel passes full scale).
//
// Why it is exact: S is exact in float, and N, 1/S and their product are each
// rounded once, by a relative 2^-24 at most, so the float quotient lies within
// Q (3 2^-24 + 2^-46) of Q = N / S. Q <= 2^15, so that is below 0.006: the
// truncated float quotient is floor(Q) - 1, floor(Q) or floor(Q) + 1, and the
// remainder N - q S (below 2^31 in magnitude, as q <= 32769) says which.
//
// The vector blenders take these very steps in every lane; this scalar form is
// what the tests check over the divisors and numerators.
#pragma once

#include <cstdint>

namespace brivane {

inline int32_t ExactQuotient(int32_t numerator, int32_t divisor) {
  const float reciprocal = 1.0f / static_cast<float>(divisor);
  int32_t q = static_cast<int32_t>(static_cast<float>(numerator) * reciprocal);
  const int32_t remainder = numerator - q * divisor;
  if (remainder > divisor - 1) q = q + 1;
  if (0 > remainder) q = q - 1;
  return q;
}

}  // namespace brivane
