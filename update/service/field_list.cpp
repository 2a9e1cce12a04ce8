/*
 * Counts and extracts separator-delimited fields by rescanning the text on each call.
 */
#include "update/service/field_list.h"

#include <algorithm>

namespace velta::update {

int32_t CountFields(std::u16string_view text, char16_t sep) {
  if (text.empty()) return 0;
  // A trailing separator adds an empty field: "Velta,UP_DEU," gives 3.
  return static_cast<int32_t>(std::count(text.begin(), text.end(), sep)) + 1;
}

std::u16string GetField(std::u16string_view text, char16_t sep, int32_t index) {
  if (index < 1) return {};
  size_t start = 0;
  for (int32_t i = 1; i < index; ++i) {
    const size_t p = text.find(sep, start);
    if (p == std::u16string_view::npos) return {};
    start = p + 1;
  }
  const size_t end = text.find(sep, start);
  // After a trailing separator, start equals the size, which substr accepts, returning empty.
  return std::u16string(text.substr(start, end == std::u16string_view::npos ? text.npos : end - start));
}

}  // namespace velta::update
