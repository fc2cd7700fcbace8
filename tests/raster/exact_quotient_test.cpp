// The float-reciprocal quotient of the 16-bit operator's divisions equals the
// integer division on its domain (0 <= N <= 32768 S, 1 <= S <= 32768): for
// every divisor at the numerators where a quotient steps (k S - 1, k S and
// k S + S - 1, from the smallest k to the largest), every numerator of the
// smallest divisors, and random pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/exact_quotient.h"

namespace brivane {

namespace {

constexpr int64_t kMaxDivisor = 32768;
constexpr int64_t kMaxQuotient = 32768;

void Check(int64_t n, int64_t s) {
  ASSERT_EQ(ExactQuotient(static_cast<int32_t>(n), static_cast<int32_t>(s)), n / s) << n << " / " << s;
}

TEST(ExactQuotient, EveryDivisorAtTheStepsOfItsQuotient) {
  std::vector<int64_t> ks;
  for (int64_t k = 0; k <= 64; ++k) ks.push_back(k);
  for (int64_t k = 65; k < kMaxQuotient - 64; k += 127) ks.push_back(k);
  for (int64_t k = kMaxQuotient - 64; k <= kMaxQuotient; ++k) ks.push_back(k);
  for (int64_t s = 1; s <= kMaxDivisor; ++s) {
    for (const int64_t k : ks) {
      const int64_t limit = kMaxQuotient * s;
      for (const int64_t n : {k * s - 1, k * s, k * s + s - 1}) {
        if (n >= 0 && n <= limit) Check(n, s);
      }
    }
  }
}

TEST(ExactQuotient, EveryNumeratorOfTheSmallestDivisors) {
  for (int64_t s = 1; s <= 6; ++s) {
    for (int64_t n = 0; n <= kMaxQuotient * s; ++n) Check(n, s);
  }
}

TEST(ExactQuotient, RandomPairs) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 4000000; ++i) {
    const int64_t s = 1 + static_cast<int64_t>(random() % kMaxDivisor);
    const int64_t n = static_cast<int64_t>(random() % static_cast<uint64_t>(kMaxQuotient * s + 1));
    Check(n, s);
  }
}

}  // namespace

}  // namespace brivane
