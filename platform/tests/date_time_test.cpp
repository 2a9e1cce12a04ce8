/*
 * Pins the conversions between Unix seconds, fractional day numbers, packed DOS times and log text
 * to fixed values in UTC.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace velta::platform {
namespace date_time_test {

TEST(DateTime, FixedPointsInUtc) {
  {
    // tzset() makes the C library take up the new TZ; the call after the block repeats this once
    // tz is destroyed.
    velta::testing::ScopedEnv tz("TZ", std::string("UTC"));
    ::tzset();
    // 1 January 1970 is day 25569; 12:00 adds one half.
    EXPECT_DOUBLE_EQ(DateTimeFromUnix(0), 25569.0);
    EXPECT_DOUBLE_EQ(DateTimeFromUnix(43200), 25569.5);
    EXPECT_EQ(UnixFromDateTime(25569.5), 43200);
    // 29 February 2024 23:59:58 -> DOS: year 44, month 2, day 29, 23:59, 58/2 = 29.
    const std::time_t t = 1709251198;
    const uint32_t dos = DosDateTimeFromUnix(t);
    EXPECT_EQ(dos, (44u << 25) | (2u << 21) | (29u << 16) | (23u << 11) | (59u << 5) | 29u);
    EXPECT_EQ(UnixFromDosDateTime(dos), t);
    EXPECT_EQ(UnixFromDosDateTime((44u << 25) | (13u << 21) | (1u << 16)), -1);  // month 13
    // Year 0, month 1, day 1: an earlier time becomes 1 January 1980.
    EXPECT_EQ(DosDateTimeFromUnix(0), (1u << 21) | (1u << 16));                  // before 1980
    EXPECT_EQ(FormatLogDateTime(DateTimeFromUnix(t)), "29.02.2024 23:59:58");
    // Day 0 is therefore 30 December 1899.
    EXPECT_EQ(FormatLogDateTime(2.0), "01.01.1900 00:00:00");
  }
  ::tzset();
}

}  // namespace date_time_test
}  // namespace velta::platform
