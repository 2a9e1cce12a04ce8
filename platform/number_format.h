// The one formatting module: text form of numbers and dates shown to people,
// with an explicit settings record (no C locale), and the date-time helpers
// (days since 30 December 1899, the fraction being the time of day). The
// object store, the backend, the user interface, the report and the start
// centre all format through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velta::platform {

struct UniFormatSettings {
  char16_t DecimalSeparator = u',';
  // Between the groups of three digits of a whole number ("2.000 mm"), where
  // a form writes them.
  char16_t ThousandSeparator = u'.';
  // Patterns: d, dd, M, MM, yy, yyyy, h, hh, n, nn, s, ss; other characters as they stand.
  std::u16string ShortDateFormat = u"dd.MM.yyyy";
  std::u16string LongTimeFormat = u"hh:nn:ss";
};

// The settings used by the store's own messages and display texts, for the
// calling thread (every thread starts with the defaults above; a worker that
// formats for the user interface is handed the settings record).
UniFormatSettings& UniFormat();

// "%.3f"-like fixed form with the given decimals and the separator; a value
// that rounds to zero shows without a sign ("0,00", never "-0,00").
std::u16string FormatFixed(double value, int decimals, const UniFormatSettings& fs = UniFormat());
// Shortest general form with at most 15 significant digits, no thousands separators.
std::u16string FormatGeneral(double value, const UniFormatSettings& fs = UniFormat());
// The general form with the digits the value needs to read back as itself
// (up to 17), for messages that say why a value lies outside its range.
std::u16string FormatGeneralExact(double value, const UniFormatSettings& fs = UniFormat());
// A number as the input fields show it: the fixed form with `decimals`,
// its trailing zeros (and a separator left alone) dropped when `trim`. A
// value that rounds to zero at those decimals shows as zero with them
// ("0.00", trimmed "0"): never "-0", never in the general form, so that a
// residue of a sum that cancels (4.66e-10) never reads as a number.
std::u16string FormatShown(double value, int decimals, bool trim, const UniFormatSettings& fs = UniFormat());
std::u16string FormatDate(double date_time, const UniFormatSettings& fs = UniFormat());
// Reads a number as a person types it in the format of the settings: an
// optional sign, digits with at most one decimal separator of the settings,
// an optional exponent ("1,5e3"), blanks around it. No thousands separators,
// and the other separator ("." where "," is the decimal separator, and the
// reverse) is refused rather than guessed, so "1.000" can never become 1 or
// 1000 by accident. False for anything else and for values that are not
// finite.
bool ParseNumber(std::u16string_view text, double& out, const UniFormatSettings& fs = UniFormat());
std::u16string FormatTime(double date_time, const UniFormatSettings& fs = UniFormat());
std::u16string FormatDateTime(double date_time, const UniFormatSettings& fs = UniFormat());

// Date-time helpers.
inline constexpr double kUniDefaultDate = 36526.0;  // 2000-01-01 00:00
double EncodeDate(int year, int month, int day);
void DecodeDate(double date_time, int& year, int& month, int& day);
// Time of day split into parts (milliseconds rounded as the platform does).
void DecodeTime(double date_time, int& hour, int& minute, int& second, int& msec);
double EncodeTime(int hour, int minute, int second, int msec);
// The current local date and time.
double NowDateTime();
double TodayDate();

}  // namespace velta::platform
