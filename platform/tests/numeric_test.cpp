/*
 * Checks that conversions from double to 32-bit and 64-bit integers round halves to the even
 * neighbour or cut toward zero, and throw for NaN, infinities and results outside the integer's
 * range.
 */
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velta::platform;

TEST(Numeric, RoundsHalfToEven) {
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {{0.5, 0},    {1.5, 2},    {2.5, 2},
                        {-0.5, 0},   {-1.5, -2},  {-2.5, -2},
                        {2.4999, 2}, {2.5001, 3}, {1e9 + 0.5, 1000000000}};
  for (const Case& c : cases) EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
  EXPECT_EQ(RoundToInt64(4503599627370495.5), 4503599627370496);
}

TEST(Numeric, GuardsNonFiniteAndOutOfRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The range applies to the converted result: 2147483647.5 rounds to 2147483648 and is refused,
  // while -2147483648.4 rounds back to the minimum and passes.
  for (double v : {nan, inf, -inf, 2147483647.5, 2147483648.0, -2147483648.6}) {
    EXPECT_THROW(RoundToInt32(v), ConversionError) << v;
  }
  EXPECT_EQ(RoundToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(RoundToInt32(-2147483648.4), -2147483647 - 1);
  EXPECT_EQ(TruncToInt32(-2147483648.9), -2147483647 - 1);
  EXPECT_EQ(TruncToInt32(-3.9), -3);
  EXPECT_THROW(RoundToInt64(9223372036854775808.0), ConversionError);
  EXPECT_THROW(TruncToInt64(nan), ConversionError);
}
