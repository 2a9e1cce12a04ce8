/*
 * Converts GUIDs between 16 bytes and their text form, creates random ones and hashes them for
 * containers. Reader and writer walk the same positions 1 to 36, skip the same hyphens and count
 * hexadecimal digits in `nibble`, so what one writes the other reads back.
 */
#include "design/services/guid.h"

#include <random>
#include <span>

#include "platform/keyed_hash.h"

namespace velta::design {

namespace {

// Positions of the hyphens in the text form (inside the braces, from 0).
constexpr bool IsHyphenAt(size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// The length is tested first, so front and back are never asked of an empty text.
template <typename Char>
std::optional<Guid> Parse(std::basic_string_view<Char> t) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  Guid g;
  size_t nibble = 0;
  for (size_t i = 1; i < 37; ++i) {
    if (IsHyphenAt(i)) {
      if (t[i] != '-') return std::nullopt;
      continue;
    }
    const int v = HexValue(static_cast<char32_t>(t[i]));
    if (v < 0) return std::nullopt;
    uint8_t& b = g.bytes[nibble / 2];
    // The first digit of a pair overwrites the byte with its high half, the second adds the low
    // half: 'A' then '7' gives A0, then A7. The 36 positions less 4 hyphens make 32 digits,
    // exactly 16 bytes.
    b = static_cast<uint8_t>(nibble % 2 ? (b | v) : (v << 4));
    ++nibble;
  }
  return g;
}

}  // namespace

bool Guid::IsNull() const {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

std::string GuidToString(const Guid& g) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(38);
  s.push_back('{');
  size_t nibble = 0;
  for (size_t i = 1; i < 37; ++i) {
    if (IsHyphenAt(i)) {
      s.push_back('-');
      continue;
    }
    const uint8_t b = g.bytes[nibble / 2];
    s.push_back(digits[nibble % 2 ? (b & 15) : (b >> 4)]);
    ++nibble;
  }
  s.push_back('}');
  return s;
}

std::u16string GuidToText(const Guid& g) {
  const std::string s = GuidToString(g);
  // Widening char by char is enough, as the text holds only ASCII.
  return std::u16string(s.begin(), s.end());
}

std::optional<Guid> ParseGuid(std::u16string_view text) { return Parse(text); }
std::optional<Guid> ParseGuid(std::string_view text) { return Parse(text); }

Guid NewGuid() {
  static thread_local std::random_device device;
  Guid g;
  for (size_t i = 0; i < 16; i += 4) {
    const uint32_t r = device();
    // Each draw of 32 bits fills four bytes, lowest first.
    for (size_t k = 0; k < 4; ++k) g.bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // The third group of the text then starts with 4, and the fourth with 8, 9, A or B.
  g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0f) | 0x40);  // version 4
  g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3f) | 0x80);  // variant 1
  return g;
}

size_t GuidHash::operator()(const Guid& g) const noexcept {
  return static_cast<size_t>(platform::KeyedHash(std::span<const uint8_t>(g.bytes)));
}

}  // namespace velta::design
