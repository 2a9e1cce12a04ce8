/*
 * Turns JSON values into text, indented or compact, and saves that text in one of three encodings.
 * Both writers recurse through objects and arrays and share Scalar for the rest, so strings and
 * numbers look the same in either form. The text is built as UTF-8 and converted afterwards where
 * UTF-16 or code page 1252 is wanted.
 */
#include "design/services/json_text.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace velta::design {

namespace {

constexpr const char* kNewLine = "\r\n";

// Working byte by byte is sound for UTF-8, since no byte of a multi-byte character equals a quote
// or backslash.
void QuotedString(std::string& out, const std::string& s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// Numbers, true, false, null and strings.
void Scalar(std::string& out, const JsonValue& v) {
  // Strings must not go through dump(), which would also escape control characters and so change
  // the fixed output.
  if (v.is_string()) {
    QuotedString(out, v.get_ref<const std::string&>());
  } else {
    out += v.dump();
  }
}

void Compact(std::string& out, const JsonValue& v) {
  if (v.is_object()) {
    out.push_back('{');
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      out.push_back('"');
      out += it.key();
      out += "\":";
      Compact(out, it.value());
    }
    out.push_back('}');
  } else if (v.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const JsonValue& e : v) {
      if (!first) out.push_back(',');
      first = false;
      Compact(out, e);
    }
    out.push_back(']');
  } else {
    Scalar(out, v);
  }
}

}  // namespace

// The printer keeps only a reference, so the value must outlive it. Moving the buffer out avoids a
// copy; clearing it first allows another call.
std::string TJsonPrettyPrinter::Print() {
  fStringBuilder.clear();
  fIndent.clear();
  Value(fJsonValue, false);
  return std::move(fStringBuilder);
}

// Array elements start a line and need the indentation; an object member's value follows its name
// on the same line and must not get it.
void TJsonPrettyPrinter::Value(const JsonValue& v, bool indent_first) {
  if (indent_first) fStringBuilder += fIndent;
  if (v.is_object()) {
    Object(v);
  } else if (v.is_array()) {
    Array(v);
  } else {
    Scalar(fStringBuilder, v);
  }
}

void TJsonPrettyPrinter::Object(const JsonValue& v) {
  fStringBuilder.push_back('{');
  fIndent += "  ";
  const bool any = !v.empty();
  if (any) fStringBuilder += kNewLine;
  // Counts down the members still to come, so that the last one gets no comma.
  size_t left = v.size();
  for (auto it = v.begin(); it != v.end(); ++it) {
    fStringBuilder += fIndent;
    fStringBuilder.push_back('"');
    fStringBuilder += it.key();
    fStringBuilder += "\" : ";
    Value(it.value(), false);
    if (--left > 0) fStringBuilder.push_back(',');
    fStringBuilder += kNewLine;
  }
  // Taken back before the closing brace, which therefore lines up with the line that opened the
  // object.
  fIndent.resize(fIndent.size() - 2);
  if (any) fStringBuilder += fIndent;
  fStringBuilder.push_back('}');
}

void TJsonPrettyPrinter::Array(const JsonValue& v) {
  fStringBuilder.push_back('[');
  fIndent += "  ";
  const bool any = !v.empty();
  if (any) fStringBuilder += kNewLine;
  size_t left = v.size();
  for (const JsonValue& e : v) {
    Value(e, true);
    if (--left > 0) fStringBuilder.push_back(',');
    fStringBuilder += kNewLine;
  }
  fIndent.resize(fIndent.size() - 2);
  if (any) fStringBuilder += fIndent;
  fStringBuilder.push_back(']');
}

std::string JsonToUtf8(const JsonValue& value, bool indent) {
  if (indent) return TJsonPrettyPrinter(value).Print();
  std::string out;
  Compact(out, value);
  return out;
}

std::u16string JsonToText(const JsonValue& value, bool indent) {
  return platform::Utf8ToUtf16(JsonToUtf8(value, indent));
}

std::u16string JsonToText(const JsonValue* value, bool indent) {
  // A null pointer gives the empty text, whereas a JSON null value gives "null".
  return value ? JsonToText(*value, indent) : std::u16string();
}

void SaveJsonToFile(const std::filesystem::path& file, const JsonValue& value, TextEncoding encoding, bool indent) {
  // The text's lines, each followed by CR LF.
  std::string text = JsonToUtf8(value, indent);
  // Neither writer ends its text with a line break, so the last line gets its own here.
  text += kNewLine;
  std::vector<uint8_t> bytes;
  switch (encoding) {
    case TextEncoding::Utf8:
      bytes = {0xEF, 0xBB, 0xBF};
      bytes.insert(bytes.end(), text.begin(), text.end());
      break;
    case TextEncoding::Utf16LE: {
      bytes = {0xFF, 0xFE};
      for (char16_t c : platform::Utf8ToUtf16(text)) {
        // Low byte first: U+20AC becomes AC 20.
        bytes.push_back(static_cast<uint8_t>(c & 0xff));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
    }
    case TextEncoding::Ansi: {
      const std::string cp = platform::Utf16ToCp1252(platform::Utf8ToUtf16(text));
      bytes.assign(cp.begin(), cp.end());
      break;
    }
  }
  // Written only once the bytes are complete, so an exception during conversion leaves the
  // existing file as it was.
  platform::WriteFileAtomic(file, bytes);
}

}  // namespace velta::design
