// The one JSON reader of our files: the encoding comes from a byte-order mark
// (UTF-8, UTF-16 LE or BE; code page 1252 without one), and raw control
// characters inside strings are accepted (our writers leave them as they are).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velta::platform {

// Deepest nesting of arrays and objects a text may have; our files nest a
// few levels.
inline constexpr size_t kMaxJsonDepth = 200;

// Bounds of a text read from a file: its size in bytes (checked before
// anything is read), its longest string (bytes of UTF-8, escapes counted as
// written) and its most values (each element of an array and member of an
// object counts one). A text beyond a bound of its content does not parse.
struct JsonLimits {
  uint64_t max_size = 64u << 20;
  uint64_t max_string = UINT64_MAX;
  uint64_t max_values = UINT64_MAX;
};

// Follows a JSON text character by character (code points, or the bytes of
// UTF-8) to tell where each one stands, for readers that hand the parser a
// text as they decode it: a raw control character inside a string is to be
// written as its escape (RawControlEscape).
class JsonStringTracker {
 public:
  enum class Place {
    Outside,      // between values
    OpensString,  // the quote that opens a string
    InString,     // inside a string, its closing quote included
    RawControl,   // a raw control character inside a string
  };
  Place Step(char32_t c) {
    if (!fInString) {
      fInString = c == '"';
      return fInString ? Place::OpensString : Place::Outside;
    }
    if (fEscaped) {
      fEscaped = false;
    } else if (c == '\\') {
      fEscaped = true;
    } else if (c == '"') {
      fInString = false;
    } else if (c < 0x20) {
      return Place::RawControl;
    }
    return Place::InString;
  }
  // "\u00XX" of a raw control character.
  static std::array<char, 6> RawControlEscape(char32_t c) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {'\\', 'u', '0', '0', kDigits[(c >> 4) & 15], kDigits[c & 15]};
  }

 private:
  bool fInString = false;
  bool fEscaped = false;
};

// Parses UTF-8 JSON text in time linear in its length; no value when it is
// not valid JSON or nests deeper than kMaxJsonDepth. Members keep their order;
// of a name given twice the later value counts, in the first one's place.
std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view utf8);

// Reads the file as text and parses it; no value when the text is not valid
// JSON. Throws FileError when the file cannot be read or is larger than
// max_size.
std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file,
                                                       uint64_t max_size = 64u << 20);
std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file, const JsonLimits& limits);

}  // namespace velta::platform
