// The one float-to-int conversion of the plug-in: exact in range, saturating
// beyond it, 0 for NaN.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "raster/truncate.h"

namespace brivane {

namespace {

TEST(TruncateToInt32, EveryInputHasAResult) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    double value;
    int32_t expected;
  } cases[] = {
      {0.0, 0},           {-0.0, 0},          {2.9, 2},
      {-2.9, -2},         {2147483647.9, kMax}, {2147483648.0, kMax},
      {-2147483648.9, kMin}, {-2147483649.0, kMin}, {1e300, kMax},
      {-1e300, kMin},     {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncateToInt32(c.value), c.expected) << c.value;
  }
  EXPECT_EQ(TruncateToInt32(16384.999f), 16384);
  EXPECT_EQ(TruncateToInt32(3e9f), kMax);
  EXPECT_EQ(TruncateToInt32(-3e9f), kMin);
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace

}  // namespace brivane
