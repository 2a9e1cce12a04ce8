/*
 * Conversions here pass through calendar fields: the C library's local-time calls link them to
 * Unix moments, while shifts pack them for DOS. Day-count doubles are split by one shared helper,
 * and its two callers first replace or reject non-finite and far-off values.
 */
#include "platform/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace velta::platform {

namespace {

// A stored date-time split into its civil date (the calendar of
// EncodeDate/DecodeDate) and the second of the day, rounded down; for
// values of at most 3 000 000 days either way.
struct DateAndSecond {
  int year = 0, month = 0, day = 0;
  int64_t second = 0;
};

DateAndSecond SplitDateTime(double date_time) {
  // Floor makes the fraction count forward from midnight for negative values too: -1.25 is day -2
  // at 18:00.
  const double day = std::floor(date_time);
  DateAndSecond out;
  // Near day 45000 a double moves in steps of about 0.6 microseconds, so a whole second may be
  // stored slightly low; the added microsecond stops floor from losing it.
  out.second = static_cast<int64_t>(std::floor((date_time - day) * 86400.0 + 1e-6));
  // The added microsecond can reach 86400 just before midnight, which would read as hour 24.
  if (out.second >= 86400) out.second = 86399;
  DecodeDate(day, out.year, out.month, out.day);
  return out;
}

bool LocalTime(std::time_t t, std::tm& out) { return ::localtime_r(&t, &out) != nullptr; }

}  // namespace

double DateTimeFromUnix(std::time_t t, double fraction) {
  std::tm tm{};
  if (!LocalTime(t, tm)) return 0.0;
  const double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + secs / 86400.0;
}

std::time_t UnixFromDateTime(double date_time) {
  if (!std::isfinite(date_time) || std::fabs(date_time) > 3.0e6) return 0;
  const DateAndSecond at = SplitDateTime(date_time);
  std::tm tm{};
  tm.tm_year = at.year - 1900;
  tm.tm_mon = at.month - 1;
  tm.tm_mday = at.day;
  tm.tm_hour = static_cast<int>(at.second / 3600);
  tm.tm_min = static_cast<int>(at.second / 60 % 60);
  tm.tm_sec = static_cast<int>(at.second % 60);
  // Lets mktime work out whether summer time applies; 0 would declare standard time.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

uint32_t DosDateTimeFromUnix(std::time_t t) {
  std::tm tm{};
  if (!LocalTime(t, tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);
  // Year 2107 is 207 here and packs as 127, the most seven bits hold; 29 stands for second 58.
  if (tm.tm_year > 207) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  return (static_cast<uint32_t>(tm.tm_year - 80) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
         (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(tm.tm_sec / 2);
}

std::time_t UnixFromDosDateTime(uint32_t dos) {
  std::tm tm{};
  tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(dos & 0x1F) * 2;
  // Month 0 has become -1 by now, and stored seconds of 30 or 31 have doubled to 60 or 62.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59) {
    return -1;
  }
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string FormatLogDateTime(double date_time) {
  // Unusable values print as day 0 at midnight.
  if (!std::isfinite(date_time) || std::fabs(date_time) > 3.0e6) date_time = 0.0;
  const DateAndSecond at = SplitDateTime(date_time);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02lld:%02lld:%02lld", at.day, at.month, at.year,
                static_cast<long long>(at.second / 3600), static_cast<long long>(at.second / 60 % 60),
                static_cast<long long>(at.second % 60));
  return buf;
}

}  // namespace velta::platform
