#include "platform/json_reader.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace velta::platform {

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

std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view utf8) {
  nlohmann::ordered_json v = nlohmann::ordered_json::parse(EscapeRawControls(utf8), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file, uint64_t max_size) {
  const std::vector<uint8_t> b = ReadFileBytes(file, max_size);
  std::string utf8;
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    utf8.assign(b.begin() + 3, b.end());
  } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    utf8 = Utf16ToUtf8(DecodeUtf16(b, 2, true));
  } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    utf8 = Utf16ToUtf8(DecodeUtf16(b, 2, false));
  } else {
    utf8 = Utf16ToUtf8(Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
  }
  return ParseJsonText(utf8);
}

}  // namespace velta::platform
