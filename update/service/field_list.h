// Lists kept as one text with a separator, such as the program codes of a
// job ("Velta,UP_DEU,"): texts of any length, fields counted from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velta::update {

// The number of fields: one more than the separators; 0 for an empty text.
int32_t CountFields(std::u16string_view text, char16_t sep);
// The index-th field (from 1); empty beyond the last.
std::u16string GetField(std::u16string_view text, char16_t sep, int32_t index);

}  // namespace velta::update
