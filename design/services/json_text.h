// JSON text: an indenting and a compact writer whose output is fixed to the
// byte, and the JSON file helpers of the link tables and the contacts file.
// Their files are read by the one JSON reader (platform/json_reader.h).
//
// Both writers put strings between double quotes with only the double quote
// and the backslash escaped (every other character, control characters too,
// stays as it is); member names are written exactly as stored, not escaped.
// The reader therefore accepts raw control characters inside strings.
//
// Indenting form (the indentation starts empty, two spaces per level, CR LF):
//   {
//     "name" : [
//       "a",
//       "b"
//     ],
//     "empty" : []
//   }
// An empty object or array is the two braces or brackets alone.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velta::design {

// Values keep their members in insertion order.
using JsonValue = nlohmann::ordered_json;

// The indenting writer over one value.
class TJsonPrettyPrinter {
 public:
  explicit TJsonPrettyPrinter(const JsonValue& value) : fJsonValue(value) {}
  // The whole text (UTF-8).
  std::string Print();

 private:
  void Value(const JsonValue& v, bool indent_first);
  void Object(const JsonValue& v);
  void Array(const JsonValue& v);

  const JsonValue& fJsonValue;
  std::string fStringBuilder;
  std::string fIndent;
};

// The text of a value, indented or compact; the empty text for no value.
std::u16string JsonToText(const JsonValue* value, bool indent);
std::u16string JsonToText(const JsonValue& value, bool indent);
std::string JsonToUtf8(const JsonValue& value, bool indent);

enum class TextEncoding {
  Utf8,     // with the byte-order mark EF BB BF
  Utf16LE,  // with the byte-order mark FF FE
  Ansi,     // code page 1252, no byte-order mark
};

// Writes the value's text as lines, each ended by CR LF (the last too), in
// the encoding with its byte-order mark. The file is replaced atomically;
// missing folders are created. Throws platform::FileError.
void SaveJsonToFile(const std::filesystem::path& file, const JsonValue& value, TextEncoding encoding, bool indent);

}  // namespace velta::design
