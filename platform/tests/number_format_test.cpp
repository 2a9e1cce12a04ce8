// The general number format and the date-time helpers.
#include "platform/number_format.h"

#include <gtest/gtest.h>

namespace velta::platform {
namespace {

TEST(Format, NumbersAndDates) {
  UniFormatSettings fs;
  fs.DecimalSeparator = u',';
  EXPECT_EQ(FormatFixed(-100000.0, 3, fs), u"-100000,000");
  EXPECT_EQ(FormatGeneral(0.1, fs), u"0,1");
  EXPECT_EQ(FormatGeneral(1.0 / 3.0, fs), u"0,333333333333333");
  EXPECT_EQ(FormatGeneral(2.5, fs), u"2,5");
  EXPECT_EQ(FormatGeneral(1e20, fs), u"1E20");
  // Whole numbers stay whole numbers.
  EXPECT_EQ(FormatGeneral(80, fs), u"80");
  EXPECT_EQ(FormatGeneral(120, fs), u"120");
  EXPECT_EQ(FormatGeneral(1e-6, fs), u"1E-6");
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1753, 1, 1), -53688.0);
  EXPECT_EQ(FormatDate(36526.75, fs), u"01.01.2000");
  EXPECT_EQ(FormatTime(36526.75, fs), u"18:00:00");
  EXPECT_EQ(FormatDateTime(45000.5, fs), u"15.03.2023 12:00:00");
}

}  // namespace
}  // namespace velta::platform
