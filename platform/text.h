// Text conversions at the edges of the core: UTF-8, UTF-16 and code page 1252.
#pragma once

#include <string>
#include <string_view>

namespace velta::platform {

// Invalid sequences become U+FFFD; nothing throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Windows code page 1252. The five unassigned bytes map to the C1 control
// characters of the same value (as the Windows conversion does); characters
// that code page 1252 cannot hold become '?'.
std::u16string Cp1252ToUtf16(std::string_view bytes);
std::string Utf16ToCp1252(std::u16string_view text);
char16_t Cp1252ToChar(unsigned char byte);

// Case-insensitive comparison for names (key names, value names, file names):
// folds ASCII and the Latin-1 letters.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace velta::platform
