// The user-interface languages and the multilingual text of four parts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velta::design {

// The language index of the language library and of the "Language" value.
enum class TSprache : int32_t { sp_deu = 0, sp_eng = 1, sp_bul = 2, sp_dan = 3 };

inline constexpr int32_t kSprachenAnzahl = 4;

// Four texts indexed by TSprache (German, English, Bulgarian, Danish).
using TText = std::array<std::u16string, kSprachenAnzahl>;

// The language of an index 0 to 3; false for any other value.
inline bool SpracheFromIndex(int32_t index, TSprache& out) {
  if (index < 0 || index >= kSprachenAnzahl) return false;
  out = static_cast<TSprache>(index);
  return true;
}

}  // namespace velta::design
