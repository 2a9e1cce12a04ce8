#include "design/services/registry_helpers.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace velta::design {

using platform::KeyStore;
using platform::KeyStoreError;
using platform::KeyValue;
using platform::ValueKind;

namespace {

// The value, or nothing when the key or value is missing or the store cannot
// be read (a key that cannot be opened reads as missing).
std::optional<KeyValue> ReadValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  try {
    return KeyStore::Open(root).Read(key, name);
  } catch (const KeyStoreError&) {
    return std::nullopt;
  }
}

[[noreturn]] void WrongKind(RootKey root, std::u16string_view key, std::u16string_view name, const char* expected) {
  throw KeyStoreError("The value \"" + platform::Utf16ToUtf8(key) + "\\" + platform::Utf16ToUtf8(name) + "\" in the " +
                      (root == RootKey::Machine ? "machine" : "user") + " key store is not " + expected);
}

template <typename Fn>
bool WriteValue(RootKey root, std::u16string_view key, Fn&& write) {
  KeyStore store = KeyStore::Open(root);
  try {
    store.KeyExists(key);  // opening: a store that cannot be read cannot be written either
  } catch (const KeyStoreError&) {
    return false;
  }
  write(store);  // a failing write raises
  return true;
}

}  // namespace

bool RegReadBool(RootKey root, std::u16string_view key, bool& value, std::u16string_view name) {
  int32_t i = 0;
  if (!RegReadInteger(root, key, i, name)) return false;
  value = i != 0;
  return true;
}

bool RegReadBoolDef(RootKey root, std::u16string_view key, bool def, std::u16string_view name) {
  bool v = def;
  RegReadBool(root, key, v, name);
  return v;
}

bool RegWriteBool(RootKey root, std::u16string_view key, bool value, std::u16string_view name) {
  return RegWriteInteger(root, key, value ? 1 : 0, name);
}

bool RegReadInteger(RootKey root, std::u16string_view key, int32_t& value, std::u16string_view name) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Integer) WrongKind(root, key, name, "an integer");
  value = v->integer;
  return true;
}

bool RegWriteInteger(RootKey root, std::u16string_view key, int32_t value, std::u16string_view name) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteInteger(key, name, value); });
}

bool RegReadString(RootKey root, std::u16string_view key, std::u16string& value, std::u16string_view name) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::String) WrongKind(root, key, name, "a string");
  value = v->text;
  return true;
}

bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view value, std::u16string_view name) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteString(key, name, value); });
}

bool RegReadDateTime(RootKey root, std::u16string_view key, double& value, std::u16string_view name) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Binary || v->binary.size() != sizeof(double))
    WrongKind(root, key, name, "a date-time (8 bytes of binary data)");
  uint64_t bits = 0;
  for (size_t i = 8; i-- > 0;) bits = (bits << 8) | v->binary[i];
  value = std::bit_cast<double>(bits);
  return true;
}

bool RegWriteDateTime(RootKey root, std::u16string_view key, double value, std::u16string_view name) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> bytes(8);
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(bits & 0xff);
    bits >>= 8;
  }
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteBinary(key, name, bytes); });
}

bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  KeyStore store = KeyStore::Open(root);
  try {
    if (!store.KeyExists(key)) return false;
  } catch (const KeyStoreError&) {
    return false;
  }
  try {
    return store.DeleteValue(key, name);
  } catch (const KeyStoreError&) {
    return false;  // the deletion failed
  }
}

std::u16string GetInstallDir() {
  std::u16string dir;
  try {
    if (!RegReadString(RootKey::Machine, kVeltaKey, dir, u"InstallDir")) return {};
  } catch (const KeyStoreError&) {
    return {};
  }
  if (!dir.empty() && dir.back() != u'/') dir.push_back(u'/');
  return dir;
}

int32_t ReadLanguage() {
  int32_t language = 1;
  if (RegReadInteger(RootKey::User, kVeltaKey, language, u"Language")) return language;
  if (RegReadInteger(RootKey::Machine, kVeltaKey, language, u"Language")) return language;
  return 1;
}

bool WriteLanguage(int32_t language) { return RegWriteInteger(RootKey::User, kVeltaKey, language, u"Language"); }

namespace {

// The access code that was built into earlier versions; a machine setting
// overrides it.
std::u16string DefaultAccessCode() { return std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8"; }

// Compares without stopping at the first difference.
bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  char16_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<char16_t>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool IsSupervisorMode() {
  try {
    std::u16string value;
    if (!RegReadString(RootKey::User, kSupervisorKey, value, u"EnableQKT")) return false;
    std::u16string code;
    if (!RegReadString(RootKey::Machine, kSupervisorKey, code, u"AccessCode")) {
      code = DefaultAccessCode();
    }
    if (code.empty()) return false;  // an empty code never opens the mode
    return SameText(value, code);
  } catch (const KeyStoreError&) {
    return false;
  }
}

}  // namespace velta::design
