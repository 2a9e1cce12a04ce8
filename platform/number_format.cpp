/*
 * Turns numbers, dates and times into UTF-16 text, and text back into numbers, by the separator
 * and patterns of the settings passed in. Digits are handled with a point inside; Widen and
 * ParseNumber swap it with the decimal separator. A date-time is one double: whole days, with
 * 1970-01-01 as day 25569, plus the time as a fraction of a day. The Encode functions make these
 * parts, the Decode functions split them for ApplyPattern.
 */
#include "platform/number_format.h"

#include "platform/number_text.h"
#include "platform/thread_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace velta::platform {

UniFormatSettings& UniFormat() {
  static ThreadState<UniFormatSettings> settings;
  return settings.Get();
}

namespace {

std::u16string Widen(const char* s, size_t n, char16_t sep) {
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(s[i] == '.' ? sep : static_cast<char16_t>(s[i]));
  return out;
}

// Zeros fill up to width but nothing is cut off, and the sign is not counted: Pad(-5, 2) gives
// -05, Pad(123, 2) gives 123.
std::u16string Pad(int v, int width) {
  std::u16string s;
  std::string d = std::to_string(v < 0 ? -v : v);
  while (static_cast<int>(d.size()) < width) d.insert(d.begin(), '0');
  if (v < 0) s.push_back(u'-');
  for (char c : d) s.push_back(static_cast<char16_t>(c));
  return s;
}

// Civil date from days since 1970-01-01 and back (proleptic Gregorian): the
// one calendar of the stored date-times (EncodeDate, DecodeDate, and through
// them the date-times of platform/date_time).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at a year's end and one formula gives the
  // month offsets. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years, which keeps yoe within 0 to
  // 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For day 0, doe 135080 gives (135080 - 92 + 3 -
  // 0) / 365 = 369, then doy 306 and mp 10: 1 January, which belongs to the next civil year, 1970.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Unix day 0 (1970-01-01) is day 25569 of the store's count.
constexpr int64_t kUnixEpochDay = 25569;

// Reads the pattern in runs of one character, whose length picks the form: for 45000.75,
// dd.MM.yyyy gives 15.03.2023 and h:nn gives 18:00. M is the month and n the minute; other
// characters are copied. A value that is not finite leaves every field 0.
std::u16string ApplyPattern(const std::u16string& pattern, double dt) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (std::isfinite(dt)) {
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
  }
  std::u16string out;
  for (size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    switch (c) {
      case u'd': out += Pad(d, n >= 2 ? 2 : 1); break;
      case u'M': out += Pad(mo, n >= 2 ? 2 : 1); break;
      case u'y': out += n >= 3 ? Pad(y, 4) : Pad(y % 100, 2); break;
      case u'h': out += Pad(h, n >= 2 ? 2 : 1); break;
      case u'n': out += Pad(mi, n >= 2 ? 2 : 1); break;
      case u's': out += Pad(s, n >= 2 ? 2 : 1); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

}  // namespace

std::u16string FormatFixed(double value, int decimals, const UniFormatSettings& fs) {
  if (!std::isfinite(value)) return FormatGeneral(value, fs);
  // to_chars, unlike printf, does not follow the C locale's decimal point.
  decimals = std::clamp(decimals, 0, 350);
  // The largest double has 309 digits before the point, 311 characters with sign and point, so
  // to_chars cannot run out of room.
  std::string buf(static_cast<size_t>(decimals) + 330, '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  std::u16string s = Widen(buf.data(), static_cast<size_t>(r.ptr - buf.data()), fs.DecimalSeparator);
  // A value that rounds to zero shows no sign: never "-0" or "-0,00".
  if (!s.empty() && s.front() == u'-' &&
      std::none_of(s.begin(), s.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; })) {
    s.erase(s.begin());
  }
  return s;
}

std::u16string FormatGeneral(double value, const UniFormatSettings& fs) {
  const std::string s = platform::FormatGeneralNumber(value);
  return Widen(s.data(), s.size(), fs.DecimalSeparator);
}

std::u16string FormatGeneralExact(double value, const UniFormatSettings& fs) {
  const std::string s = platform::FormatGeneralNumberExact(value);
  return Widen(s.data(), s.size(), fs.DecimalSeparator);
}

std::u16string FormatShown(double value, int decimals, bool trim, const UniFormatSettings& fs) {
  std::u16string s = FormatFixed(value, decimals, fs);
  // Trimming needs a separator in the text; on 100 it would otherwise leave 1. With two decimals,
  // 2,50 becomes 2,5 and 3,00 becomes 3.
  if (trim && decimals > 0 && s.find(fs.DecimalSeparator) != std::u16string::npos) {
    while (!s.empty() && s.back() == u'0') s.pop_back();
    if (!s.empty() && s.back() == fs.DecimalSeparator) s.pop_back();
  }
  // A value that rounds to zero (a residue such as 4.66e-10 left by a sum
  // that cancels) shows as the zero of the fixed form, whose sign is gone.
  return s;
}

// Apart from outer blanks the whole text must be one number, so 1 234 and 1,2,3 fail. out is
// written only on success.
bool ParseNumber(std::u16string_view text, double& out, const UniFormatSettings& fs) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00a0' || c == u'\u202f'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  std::string ascii;
  ascii.reserve(e - b);
  size_t i = b;
  // A leading plus is accepted but not copied, because from_chars takes only a minus there.
  if (i < e && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii.push_back('-');
    ++i;
  }
  int mantissa_digits = 0;
  bool separator = false;
  for (; i < e; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ascii.push_back(static_cast<char>(c));
      ++mantissa_digits;
    } else if (c == fs.DecimalSeparator && !separator) {
      separator = true;
      ascii.push_back('.');
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  if (i < e && (text[i] == u'e' || text[i] == u'E')) {
    ascii.push_back('e');
    ++i;
    if (i < e && (text[i] == u'+' || text[i] == u'-')) ascii.push_back(static_cast<char>(text[i++]));
    int exponent_digits = 0;
    for (; i < e && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponent_digits)
      ascii.push_back(static_cast<char>(text[i]));
    if (exponent_digits == 0) return false;
  }
  if (i != e) return false;
  double v = 0;
  // from_chars reads "." whatever the C locale says.
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
  // A value too large for a double, such as 1e999, comes back as result_out_of_range and is
  // refused.
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::u16string FormatDate(double dt, const UniFormatSettings& fs) { return ApplyPattern(fs.ShortDateFormat, dt); }
std::u16string FormatTime(double dt, const UniFormatSettings& fs) { return ApplyPattern(fs.LongTimeFormat, dt); }
std::u16string FormatDateTime(double dt, const UniFormatSettings& fs) {
  return FormatDate(dt, fs) + u" " + FormatTime(dt, fs);
}

double EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                             kUnixEpochDay);
}

void DecodeDate(double dt, int& year, int& month, int& day) {
  // The limit keeps the cast and the year within range; beyond it, and for NaN, the date is 0, 0,
  // 0.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e8) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(static_cast<int64_t>(std::trunc(dt)) - kUnixEpochDay, year, month, day);
}

void DecodeTime(double dt, int& hour, int& minute, int& second, int& msec) {
  if (!std::isfinite(dt)) {
    hour = minute = second = msec = 0;
    return;
  }
  // Date and time both split at trunc, so the fraction counts forward for negative values too:
  // -1.25 is day -1 at 06:00.
  double frac = std::fabs(dt - std::trunc(dt));
  int64_t total_ms = static_cast<int64_t>(std::nearbyint(frac * 86400000.0));
  // A fraction that rounds up to a full day is held at 23:59:59.999, since DecodeDate works on its
  // own and would not move to the next day.
  if (total_ms >= 86400000) total_ms = 86399999;
  hour = static_cast<int>(total_ms / 3600000);
  minute = static_cast<int>(total_ms / 60000 % 60);
  second = static_cast<int>(total_ms / 1000 % 60);
  msec = static_cast<int>(total_ms % 1000);
}

double EncodeTime(int hour, int minute, int second, int msec) {
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

double NowDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Taken from the same clock reading as t, so second and millisecond belong together; the date
  // and time are local.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

double TodayDate() { return std::trunc(NowDateTime()); }

}  // namespace velta::platform
