#include "design/model/link_tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "design/services/json_text.h"
#include "design/services/zlib_stream.h"
#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace velta::design {

namespace fs = std::filesystem;

namespace {
// A text from the file, cut for an error message.
std::string Shown(const std::string& s) { return s.size() <= 60 ? s : s.substr(0, 60) + "..."; }
}  // namespace

void LinkTable::Connect(const Guid& key, const Guid& value) {
  std::vector<Guid>& list = FData[key];
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void LinkTable::Disconnect(const Guid& key, const Guid& value) {
  const auto it = FData.find(key);
  if (it == FData.end()) return;
  std::erase(it->second, value);
  if (it->second.empty()) FData.erase(it);
}

bool LinkTable::IsConnected(const Guid& key, const Guid& value) const {
  const auto it = FData.find(key);
  return it != FData.end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

std::vector<Guid> LinkTable::Values(const Guid& key) const {
  const auto it = FData.find(key);
  return it == FData.end() ? std::vector<Guid>() : it->second;
}

std::vector<Guid> LinkTable::Keys(const Guid& value) const {
  std::vector<Guid> keys;
  for (const auto& [key, list] : FData)
    if (std::find(list.begin(), list.end(), value) != list.end()) keys.push_back(key);
  return keys;
}

void LinkTable::AssignTable(const LinkTable* other) {
  if (other == this) return;
  Clear();
  // The other table's lists hold every value once already: connecting its
  // pairs one by one gives the same lists.
  if (other) FData = other->FData;
}

std::u16string LinkTable::ToText() const {
  JsonValue doc = JsonValue::object();
  for (const auto& [key, list] : FData) {
    JsonValue values = JsonValue::array();
    for (const Guid& v : list) values.push_back(GuidToString(v));
    doc[GuidToString(key)] = std::move(values);
  }
  return JsonToText(doc, true);
}

std::vector<uint8_t> LinkTable::SaveToBytes() const {
  const std::u16string text = ToText();
  std::vector<uint8_t> utf16le;
  utf16le.reserve(text.size() * 2);
  for (char16_t c : text) {
    utf16le.push_back(static_cast<uint8_t>(c & 0xff));
    utf16le.push_back(static_cast<uint8_t>(c >> 8));
  }
  return ZlibCompress(utf16le);
}

void LinkTable::SaveToFile(const fs::path& file) const { platform::WriteFileAtomic(file, SaveToBytes()); }

void LinkTable::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& source, size_t max_text_bytes) {
  auto fail = [&](const std::string& why) -> LinkTableError {
    return LinkTableError("The link table \"" + source + "\" cannot be read: " + why);
  };
  std::vector<uint8_t> raw;
  try {
    raw = ZlibInflate(bytes, max_text_bytes);
  } catch (const ZlibError& e) {
    throw fail(e.what());
  }
  if (raw.size() % 2 != 0) throw fail("the text is not UTF-16 (odd number of bytes)");
  std::u16string text(raw.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  raw = {};

  std::string utf8 = platform::Utf16ToUtf8(text);
  text = {};
  const std::optional<JsonValue> doc = platform::ParseJsonText(utf8);
  utf8 = {};
  if (!doc) throw fail("the text is not valid JSON");
  if (!doc->is_object()) throw fail("the text is not a JSON object");

  // Read into a fresh table: a damaged entry leaves this one untouched. The
  // values of each key are gathered first and their repeats dropped once at
  // the end (the first place counts, as with Connect), so that a key with
  // many values, or given in several spellings, is read in linear time.
  std::map<Guid, std::vector<Guid>> fresh;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    if (!it.value().is_array()) continue;
    const std::optional<Guid> key = ParseGuid(std::string_view(it.key()));
    if (!key) throw fail("the member name \"" + Shown(it.key()) + "\" is not a GUID");
    std::vector<Guid>* list = nullptr;
    for (const JsonValue& e : it.value()) {
      if (!e.is_string()) continue;
      const std::string& s = e.get_ref<const std::string&>();
      const std::optional<Guid> value = ParseGuid(std::string_view(s));
      if (!value) throw fail("the entry \"" + Shown(s) + "\" of \"" + Shown(it.key()) + "\" is not a GUID");
      if (list == nullptr) list = &fresh[*key];
      list->push_back(*value);
    }
  }
  for (auto& [key, list] : fresh) {
    size_t kept = 0;
    if (list.size() <= 32) {
      for (const Guid& g : list) {
        if (std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kept), g) ==
            list.begin() + static_cast<std::ptrdiff_t>(kept))
          list[kept++] = g;
      }
    } else {
      std::unordered_set<Guid, GuidHash> seen;
      seen.reserve(list.size());
      for (const Guid& g : list) {
        if (seen.insert(g).second) list[kept++] = g;
      }
    }
    list.resize(kept);
  }
  FData.swap(fresh);
}

void LinkTable::LoadFromFile(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) {
    Clear();
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(file, kMaxFileSize);
  } catch (const platform::FileError& e) {
    throw LinkTableError(e.what());
  }
  LoadFromBytes(bytes, file.string());
}

}  // namespace velta::design
