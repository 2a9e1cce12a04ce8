// Texts of the user interface: every caption, hint and message comes from the
// language library by number at run time, through the program's registered
// language binding.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace velta::app {

// The text of a number in the current language (empty without a binding).
QString Txt(int32_t id);
QString Q(const std::u16string& s);
std::u16string U16(const QString& s);

// Numbers formatted like the user's locale ("%.1f" and friends).
QString FormatFixed(double v, int decimals);

}  // namespace velta::app
