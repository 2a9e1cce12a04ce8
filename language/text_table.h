// The constant text tables of the language library. The data is generated at
// build time from the text files in texts/ (one file per language).
#pragma once

#include <cstdint>

namespace velta::language {

// Text numbers run from kFirstTextNumber to kFirstTextNumber + kTextCount - 1.
inline constexpr int32_t kFirstTextNumber = 20000001;
inline constexpr int32_t kTextCount = 775;

// Language index: 0 German, 1 English, 2 Bulgarian, 3 Danish.
inline constexpr int32_t kLanguageCount = 4;
inline constexpr int32_t kDefaultLanguage = 1;

// One language: all texts one after the other, each followed by a NUL. Text p
// starts at chars[offsets[p]] and has offsets[p + 1] - offsets[p] - 1 code
// units; offsets has kTextCount + 1 entries.
struct TextTable {
  const char16_t* chars;
  const uint32_t* offsets;
};

// Indexed by the language index.
extern const TextTable kTextTables[kLanguageCount];

}  // namespace velta::language
