/*
 * Compares two ways of writing a number as text against tables of values and expected strings. The
 * general form rounds to 15 significant digits, so neighbouring values can share one text; the
 * exact form spends the digits needed to read the same double back. Both are expected to drop
 * trailing zeros, to use a capital E without a plus sign, and to spell the non-finite values NAN
 * and INF.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace number_text_test {

using velta::platform::FormatGeneralNumber;
using velta::platform::FormatGeneralNumberExact;

TEST(NumberText, GeneralFormat) {
  struct Case {
    double value;
    const char* text;
  };
  // The table holds both switches to the exponent: 999999999999999 is still written out while 1e15
  // becomes 1E15, and 0.00001 stays plain while 0.000001 becomes 1E-6.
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

// The exact form: the general form with the digits the value needs to read
// back as itself, so that a value just beyond a bound never reads as it.
TEST(NumberText, ExactFormReadsBackAsTheValue) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {100000, "100000"},
      {std::nextafter(100000.0, 1e6), "100000.00000000001"},
      {std::nextafter(1.0, 0.0), "0.9999999999999999"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1E15"},
      {-2.5e-7, "-2.5E-7"},
      {1e300, "1E300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatGeneralNumberExact(c.value), c.text) << c.text;
    if (std::isfinite(c.value)) {
      // Equality is meant exactly here, as a tolerance would hide a lost last digit. NaN has to
      // stay out because it never equals itself.
      EXPECT_EQ(std::strtod(FormatGeneralNumberExact(c.value).c_str(), nullptr), c.value);
    }
  }
}

TEST(NumberText, ExtendedPrecisionHasTheSameForm) {
  EXPECT_EQ(FormatGeneralNumber(80.0L), "80");
  EXPECT_EQ(FormatGeneralNumber(1.0L / 3.0L), "0.333333333333333");
  EXPECT_EQ(FormatGeneralNumber(1e-7L), "1E-7");
  // Far beyond the largest double (about 1.8E308): narrowed to double on the way, this value would
  // come out as INF.
  EXPECT_EQ(FormatGeneralNumber(1e2400L), "1E2400");
}

}  // namespace number_text_test
