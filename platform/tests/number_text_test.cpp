#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace number_text_test {

using velta::platform::FormatGeneralNumber;

TEST(NumberText, GeneralFormat) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {10, "10"},
      {120, "120"},
      {48.3, "48.3"},
      {-0.25, "-0.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},  // 15 digits hide the binary rest
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {9.9999999999999999e14, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1.5e20, "1.5E20"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGeneralNumber(c.value), c.text) << c.text;
}

TEST(NumberText, ExtendedPrecisionHasTheSameForm) {
  EXPECT_EQ(FormatGeneralNumber(80.0L), "80");
  EXPECT_EQ(FormatGeneralNumber(1.0L / 3.0L), "0.333333333333333");
  EXPECT_EQ(FormatGeneralNumber(1e-7L), "1E-7");
  EXPECT_EQ(FormatGeneralNumber(1e2400L), "1E2400");
}

}  // namespace number_text_test
