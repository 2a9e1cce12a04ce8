#include "update/shared/update_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"
#include "update/shared/folder_handles.h"

namespace velta::update {

namespace {

std::u16string DecodeUtf16(std::span<const uint8_t> b, size_t start, bool little) {
  std::u16string s;
  s.reserve((b.size() - start) / 2);
  for (size_t i = start; i + 1 < b.size(); i += 2) {
    s.push_back(little ? static_cast<char16_t>(b[i] | (b[i + 1] << 8)) : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
  }
  return s;
}

const JsonObject* Member(const JsonObject& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(std::string(key));
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

std::string JsonToText(const JsonObject& value, bool indent, bool escape) {
  const std::string text = value.dump(indent ? 2 : -1, ' ', escape, nlohmann::json::error_handler_t::replace);
  if (!indent) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  out += "\r\n";
  return out;
}

std::optional<JsonObject> ParseJson(std::string_view utf8) { return platform::ParseJsonText(utf8); }

std::optional<JsonObject> LoadSuperObjectFromFile(const std::filesystem::path& file) {
  return LoadSuperObjectFromFile(file, TJsonFileLimits{});
}

std::optional<JsonObject> LoadSuperObjectFromFile(const std::filesystem::path& file, const TJsonFileLimits& limits) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
  return platform::LoadJsonFromFile(file, platform::JsonLimits{limits.MaxSize, limits.MaxString, limits.MaxValues});
}

void SaveSuperObjectToFile(const JsonObject& value, const std::filesystem::path& file, bool indent, bool escape,
                           unsigned mode) {
  std::string text = "\xEF\xBB\xBF" + JsonToText(value, indent, escape);
  if (!indent) text += "\r\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (BelowFolderRoot(file)) {
    // A file of the update system's own folders: through the folder's
    // handle, never through a link in its place.
    const int err = PlaceBytesIn(file, bytes, mode != 0 ? std::optional<unsigned>(mode) : std::nullopt);
    if (err != 0) {
      volatile char* p = text.data();
      for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
      throw platform::FileError("Cannot write \"" + file.string() + "\": " + std::strerror(err), err);
    }
  } else if (mode != 0) {
    platform::WriteFileAtomicWithMode(file, bytes, mode);
  } else {
    platform::WriteFileAtomic(file, bytes);
  }
  // The text may hold credentials: clear the copy before it is freed.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

uint8_t BytesToByte(std::span<const uint8_t> bytes) { return bytes.empty() ? 0 : bytes[0]; }

std::u16string BytesToString(std::span<const uint8_t> bytes) { return DecodeUtf16(bytes, 0, true); }

std::optional<JsonObject> BytesToSuperObject(std::span<const uint8_t> bytes) {
  return ParseJson(platform::Utf16ToUtf8(BytesToString(bytes)));
}

bool JsonReadInt(const JsonObject& obj, std::string_view key, int64_t& value, int64_t missing) {
  const JsonObject* m = Member(obj, key);
  if (m == nullptr || m->is_null()) {
    value = missing;
    return true;
  }
  if (m->is_number_integer()) {
    value = m->is_number_unsigned() ? static_cast<int64_t>(m->get<uint64_t>()) : m->get<int64_t>();
    return true;
  }
  if (m->is_number_float()) {
    const double d = m->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return false;
    value = static_cast<int64_t>(std::trunc(d));
    return true;
  }
  if (m->is_boolean()) {
    value = m->get<bool>() ? 1 : 0;
    return true;
  }
  return false;
}

bool JsonReadBool(const JsonObject& obj, std::string_view key, bool& value, bool missing) {
  const JsonObject* m = Member(obj, key);
  if (m == nullptr || m->is_null()) {
    value = missing;
    return true;
  }
  if (m->is_boolean()) {
    value = m->get<bool>();
    return true;
  }
  if (m->is_number_integer()) {
    value = m->get<int64_t>() != 0;
    return true;
  }
  return false;
}

bool JsonReadDouble(const JsonObject& obj, std::string_view key, double& value, double missing) {
  const JsonObject* m = Member(obj, key);
  if (m == nullptr || m->is_null()) {
    value = missing;
    return true;
  }
  if (!m->is_number()) return false;
  const double d = m->get<double>();
  if (!std::isfinite(d)) return false;
  value = d;
  return true;
}

bool JsonReadString(const JsonObject& obj, std::string_view key, std::u16string& value) {
  const JsonObject* m = Member(obj, key);
  if (m == nullptr || m->is_null()) {
    value.clear();
    return true;
  }
  if (!m->is_string()) return false;
  value = platform::Utf8ToUtf16(m->get_ref<const std::string&>());
  return true;
}

}  // namespace velta::update
