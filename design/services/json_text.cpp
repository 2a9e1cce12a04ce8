#include "design/services/json_text.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace velta::design {

namespace {

constexpr const char* kNewLine = "\r\n";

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

std::string TJsonPrettyPrinter::Print() {
  fStringBuilder.clear();
  fIndent.clear();
  Value(fJsonValue, false);
  return std::move(fStringBuilder);
}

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
  return value ? JsonToText(*value, indent) : std::u16string();
}

void SaveJsonToFile(const std::filesystem::path& file, const JsonValue& value, TextEncoding encoding, bool indent) {
  // The text's lines, each followed by CR LF.
  std::string text = JsonToUtf8(value, indent);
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
  platform::WriteFileAtomic(file, bytes);
}

namespace {

// Raw control characters inside strings become \u escapes so that the strict
// parser takes them.
std::string EscapeRawControls(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  bool in_string = false, escaped = false;
  for (char c : in) {
    const auto u = static_cast<unsigned char>(c);
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      } else if (u < 0x20) {
        static const char digits[] = "0123456789abcdef";
        out += "\\u00";
        out.push_back(digits[u >> 4]);
        out.push_back(digits[u & 15]);
        continue;
      }
    } else if (c == '"') {
      in_string = true;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string DecodeUtf16(const std::vector<uint8_t>& b, size_t start, bool little_endian) {
  std::u16string s;
  s.reserve((b.size() - start) / 2);
  for (size_t i = start; i + 1 < b.size(); i += 2) {
    s.push_back(little_endian ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                              : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
  }
  return s;
}

}  // namespace

std::optional<JsonValue> ParseJsonText(std::string_view utf8) {
  JsonValue v = JsonValue::parse(EscapeRawControls(utf8), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

std::optional<JsonValue> LoadJsonFromFile(const std::filesystem::path& file, uint64_t max_size) {
  const std::vector<uint8_t> b = platform::ReadFileBytes(file, max_size);
  std::string utf8;
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    utf8.assign(b.begin() + 3, b.end());
  } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    utf8 = platform::Utf16ToUtf8(DecodeUtf16(b, 2, true));
  } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    utf8 = platform::Utf16ToUtf8(DecodeUtf16(b, 2, false));
  } else {
    utf8 = platform::Utf16ToUtf8(
        platform::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
  }
  return ParseJsonText(utf8);
}

}  // namespace velta::design
