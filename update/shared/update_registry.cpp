#include "update/shared/update_registry.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "update/shared/update_names.h"

namespace velta::update {

using platform::KeyStore;
using platform::KeyStoreError;
using platform::KeyValue;
using platform::ValueKind;

namespace {

std::optional<KeyValue> ReadValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  try {
    return KeyStore::Open(root).Read(key, name);
  } catch (const KeyStoreError&) {
    return std::nullopt;
  }
}

[[noreturn]] void WrongKind(std::u16string_view key, std::u16string_view name, const char* what) {
  throw KeyStoreError("The value \"" + platform::Utf16ToUtf8(key) + "\\" + platform::Utf16ToUtf8(name) + "\" is not " +
                      what);
}

template <typename Fn>
bool WriteValue(RootKey root, std::u16string_view key, Fn&& write) {
  KeyStore store = KeyStore::Open(root);
  try {
    store.KeyExists(key);
  } catch (const KeyStoreError&) {
    return false;
  }
  write(store);
  return true;
}

}  // namespace

bool RegReadString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::String) WrongKind(key, name, "a string");
  value = v->text;
  return true;
}

bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteString(key, name, value); });
}

bool RegReadInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Integer) WrongKind(key, name, "an integer");
  value = v->integer;
  return true;
}

bool RegReadBool(RootKey root, std::u16string_view key, std::u16string_view name, bool& value) {
  int32_t i = 0;
  if (!RegReadInteger(root, key, name, i)) return false;
  value = i != 0;
  return true;
}

bool RegReadBoolDef(RootKey root, std::u16string_view key, std::u16string_view name, bool def) {
  bool v = def;
  RegReadBool(root, key, name, v);
  return v;
}

bool RegWriteBool(RootKey root, std::u16string_view key, std::u16string_view name, bool value) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteInteger(key, name, value ? 1 : 0); });
}

bool RegReadDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Binary || v->binary.size() != 8) WrongKind(key, name, "a date-time");
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | v->binary[static_cast<size_t>(i)];
  value = std::bit_cast<double>(bits);
  return true;
}

bool RegWriteDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> b(8);
  for (size_t i = 0; i < 8; ++i) {
    b[i] = static_cast<uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteBinary(key, name, b); });
}

bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  try {
    KeyStore store = KeyStore::Open(root);
    if (!store.KeyExists(key)) return false;
    return store.DeleteValue(key, name);
  } catch (const KeyStoreError&) {
    return false;
  }
}

std::u16string GetInstallDir() {
  try {
    std::u16string dir;
    if (!RegReadString(RootKey::Machine, kVeltaKey, kInstallDirValue, dir) || dir.empty()) {
      return {};
    }
    if (dir.back() != u'/') dir.push_back(u'/');
    return dir;
  } catch (...) {
    return {};
  }
}

int32_t ReadLanguage() {
  try {
    int32_t v = 0;
    if (RegReadInteger(RootKey::User, kVeltaKey, kLanguageValue, v)) return v;
    if (RegReadInteger(RootKey::Machine, kVeltaKey, kLanguageValue, v)) return v;
  } catch (...) {
  }
  return 1;
}

std::u16string ReadUpdateOptionString(std::u16string_view name, std::u16string_view def) {
  try {
    std::u16string v;
    if (RegReadString(RootKey::Machine, kUpdateOptionsKey, name, v)) return v;
  } catch (...) {
  }
  return std::u16string(def);
}

int32_t ReadUpdateOptionInteger(std::u16string_view name, int32_t def) {
  try {
    int32_t v = 0;
    if (RegReadInteger(RootKey::Machine, kUpdateOptionsKey, name, v)) return v;
  } catch (...) {
  }
  return def;
}

}  // namespace velta::update
