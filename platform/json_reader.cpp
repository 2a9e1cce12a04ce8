#include "platform/json_reader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/keyed_hash.h"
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

// Builds the ordered value from parser events. The library's own builder
// inserts each member through the ordered map, which walks every member before
// it, so that an object of n members took n*n/2 comparisons; here each open
// object keeps an index of its member names while it is filled, and a repeated
// name replaces the value in its first place, as the library does. The index
// hashes with the process's key (keyed_hash.h): names chosen to share one
// value of the standard string hash would make every insert walk all names
// before it. Nesting deeper than kMaxJsonDepth refuses the text as soon as it
// is seen.
class OrderedJsonBuilder {
 public:
  using Json = nlohmann::ordered_json;
  using Members = Json::object_t::Container;

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool v) { return Add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Add(Json(v)); }
  bool string(std::string& v) { return Add(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return Fail(); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool key(std::string& k) {
    FStack.back().key = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return Fail(); }

  bool Failed() const { return FFailed || !FStack.empty(); }
  Json Result() && { return std::move(FRoot); }

 private:
  struct Frame {
    Json* value;
    std::string key;                 // name of the member being read (objects)
    KeyedStringMap<size_t> members;  // member name -> place (objects)
  };

  bool Fail() {
    FFailed = true;
    return false;
  }

  // Puts v where the parser stands and returns where it now lives.
  Json* Place(Json&& v) {
    if (FStack.empty()) {
      FRoot = std::move(v);
      return &FRoot;
    }
    Frame& top = FStack.back();
    if (top.value->is_array()) {
      top.value->get_ref<Json::array_t&>().push_back(std::move(v));
      return &top.value->get_ref<Json::array_t&>().back();
    }
    Members& members = top.value->get_ref<Json::object_t&>();
    const auto [it, fresh] = top.members.try_emplace(top.key, members.size());
    if (!fresh) {
      members[it->second].second = std::move(v);
      return &members[it->second].second;
    }
    members.emplace_back(std::move(top.key), std::move(v));
    return &members.back().second;
  }

  bool Add(Json&& v) {
    Place(std::move(v));
    return true;
  }

  bool Open(Json&& container) {
    if (FStack.size() >= kMaxJsonDepth) return Fail();
    // The containers below the top are not written to until the top is
    // closed, so the pointers on the stack stay valid.
    FStack.push_back(Frame{Place(std::move(container)), {}, {}});
    return true;
  }

  bool Close() {
    FStack.pop_back();
    return true;
  }

  Json FRoot;
  std::vector<Frame> FStack;
  bool FFailed = false;
};

}  // namespace

std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view utf8) {
  OrderedJsonBuilder builder;
  const std::string text = EscapeRawControls(utf8);
  if (!nlohmann::ordered_json::sax_parse(text, &builder) || builder.Failed()) return std::nullopt;
  return std::move(builder).Result();
}

std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file, uint64_t max_size) {
  const std::vector<uint8_t> b = ReadFileBytes(file, max_size);
  // Text without a byte-order mark that is all ASCII reads the same in code
  // page 1252 and in UTF-8: parsed as it is, without copies.
  if (std::all_of(b.begin(), b.end(), [](uint8_t c) { return c < 0x80; })) {
    return ParseJsonText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  }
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
