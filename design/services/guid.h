// GUIDs in the text form of all files of the design data: 38 characters,
// upper-case hexadecimal digits in groups 8-4-4-4-12 with hyphens, in curly
// braces. The all-zero GUID means that nothing is chosen.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velta::design {

struct Guid {
  // The 16 bytes in the order of the text form's digits.
  std::array<uint8_t, 16> bytes{};

  bool IsNull() const;
  auto operator<=>(const Guid&) const = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::u16string GuidToText(const Guid& g);
std::string GuidToString(const Guid& g);
// Reads the text form with braces; hexadecimal digits of either case. No
// value for anything else.
std::optional<Guid> ParseGuid(std::u16string_view text);
std::optional<Guid> ParseGuid(std::string_view text);
// A new random (version 4) GUID.
Guid NewGuid();

// The keyed hash of the process (platform/keyed_hash.h): the GUIDs of the
// catalogue and its link tables come from files, and with an unkeyed hash
// whoever writes them could choose GUIDs that all fall into one bucket.
struct GuidHash {
  size_t operator()(const Guid& g) const noexcept;
};

}  // namespace velta::design
