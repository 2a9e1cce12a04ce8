// The format of numbers and dates shown to the user, taken from the user's
// regional settings (the locale of the environment: LC_NUMERIC for the
// decimal separator, LC_TIME for the date): one settings record that the
// edits, the design views and the report all use. A locale without regional
// conventions of its own (C, POSIX) gives "." and dates as yyyy-MM-dd.
#pragma once

#include <QLocale>

#include "platform/number_format.h"

namespace velta::app {

platform::UniFormatSettings UserFormatSettings(const QLocale& locale = QLocale::system());

// Qt's date or time pattern in the format module's letters (d, dd, M, MM, yy,
// yyyy, h, hh, n, nn, s, ss): names of days and months, time zones and the
// AM/PM marker have no counterpart and are left out with the blanks before
// them; quoted texts stay as they stand. Empty when nothing of a date or
// time is left.
std::u16string FormatPattern(const QString& qtPattern);

}  // namespace velta::app
