// Date-times as the system stores them: a double counting days since
// 30 December 1899, the fraction being the time of day, in local time. Also
// the packed DOS date-time of file headers (local time, two-second steps) and
// the text form of log lines.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/number_format.h"  // NowDateTime

namespace velta::platform {

// The local date-time of a moment given in seconds since 1970 (UTC), with an
// optional fraction of a second.
double DateTimeFromUnix(std::time_t t, double fraction = 0.0);
// The moment of a local date-time, rounded down to the second.
std::time_t UnixFromDateTime(double date_time);

// The packed DOS form of a moment (bits 25-31 year - 1980, 21-24 month,
// 16-20 day, 11-15 hour, 5-10 minute, 0-4 seconds / 2), local time. Moments
// before 1980 give 1 January 1980, after 2107 the last day of 2107.
uint32_t DosDateTimeFromUnix(std::time_t t);
// The moment of a packed DOS date-time; -1 when the fields are out of range.
std::time_t UnixFromDosDateTime(uint32_t dos);

// "dd.MM.yyyy HH:mm:ss" of a local date-time.
std::string FormatLogDateTime(double date_time);

}  // namespace velta::platform
