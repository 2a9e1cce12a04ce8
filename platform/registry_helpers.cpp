/*
 * Wraps single key store calls into typed readers and writers. Readers go through ReadValue, which
 * turns a failing store into "no value", and then check the kind themselves, so a wrong kind still
 * raises. Writers go through WriteValue, which probes the store before writing in order to tell a
 * store that cannot be opened (false) from a write that fails (exception). The install folder and
 * language functions at the end build on these and swallow the key store errors of their reads.
 */
#include "platform/registry_helpers.h"

#include <bit>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace velta::platform {

namespace {

// The value, or nothing when the key or value is missing or the store cannot
// be read (a key that cannot be opened reads as missing).
std::optional<KeyValue> ReadValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  // Both opening and reading are inside the try, so either failure gives nullopt. The kind check
  // of the callers runs outside it, which is why WrongKind gets through to their caller.
  try {
    return KeyStore::Open(root).Read(key, name);
  } catch (const KeyStoreError&) {
    return std::nullopt;
  }
}

[[noreturn]] void WrongKind(RootKey root, std::u16string_view key, std::u16string_view name, const char* expected) {
  throw KeyStoreError("The value \"" + Utf16ToUtf8(key) + "\\" + Utf16ToUtf8(name) + "\" in the " +
                      (root == RootKey::Machine ? "machine" : "user") + " key store is not " + expected);
}

template <typename Fn>
bool WriteValue(RootKey root, std::u16string_view key, Fn&& write) {
  KeyStore store = KeyStore::Open(root);
  try {
    // The result does not matter, since a missing key is no obstacle to writing; only an exception
    // counts.
    store.KeyExists(key);  // opening: a store that cannot be read cannot be written either
  } catch (const KeyStoreError&) {
    return false;
  }
  write(store);  // a failing write raises
  return true;
}

}  // namespace

bool RegReadBool(RootKey root, std::u16string_view key, std::u16string_view name, bool& value) {
  // The integer reader does the kind check, and value is assigned only after it succeeds, so a
  // failed read leaves the caller's value alone.
  int32_t i = 0;
  if (!RegReadInteger(root, key, name, i)) return false;
  value = i != 0;
  return true;
}

bool RegReadBoolDef(RootKey root, std::u16string_view key, std::u16string_view name, bool def) {
  // The default survives because RegReadBool leaves v untouched when it returns false. A value of
  // another kind still raises here.
  bool v = def;
  RegReadBool(root, key, name, v);
  return v;
}

bool RegWriteBool(RootKey root, std::u16string_view key, std::u16string_view name, bool value) {
  return RegWriteInteger(root, key, name, value ? 1 : 0);
}

bool RegReadInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Integer) WrongKind(root, key, name, "an integer");
  value = v->integer;
  return true;
}

bool RegWriteInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t value) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteInteger(key, name, value); });
}

bool RegReadString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::String) WrongKind(root, key, name, "a string");
  value = v->text;
  return true;
}

bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteString(key, name, value); });
}

bool RegReadDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double& value) {
  const std::optional<KeyValue> v = ReadValue(root, key, name);
  if (!v) return false;
  if (v->kind != ValueKind::Binary || v->binary.size() != sizeof(double))
    WrongKind(root, key, name, "a date-time (8 bytes of binary data)");
  uint64_t bits = 0;
  // Runs from byte 7 down to byte 0, so the last byte stored becomes the highest. The bytes 00 00
  // 00 00 00 00 F0 3F give 0x3FF0000000000000, which is 1.0. Shifting keeps the format independent
  // of the machine's byte order.
  for (size_t i = 8; i-- > 0;) bits = (bits << 8) | v->binary[i];
  value = std::bit_cast<double>(bits);
  return true;
}

bool RegWriteDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> bytes(8);
  // Takes the lowest byte first, the mirror image of the loop in RegReadDateTime; the two must
  // change together.
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(bits & 0xff);
    bits >>= 8;
  }
  return WriteValue(root, key, [&](KeyStore& s) { s.WriteBinary(key, name, bytes); });
}

bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name) {
  try {
    KeyStore store = KeyStore::Open(root);
    if (!store.KeyExists(key)) return false;
    return store.DeleteValue(key, name);
  } catch (const KeyStoreError&) {
    return false;  // the store cannot be read, or the deletion failed
  }
}

std::u16string GetInstallDir() {
  std::u16string dir;
  try {
    if (!RegReadString(RootKey::Machine, kVeltaKey, u"InstallDir", dir)) return {};
  } catch (const KeyStoreError&) {
    return {};
  }
  // Callers can append a file name directly. An empty value stays empty, as adding the slash would
  // turn it into the root folder.
  if (!dir.empty() && dir.back() != u'/') dir.push_back(u'/');
  return dir;
}

int32_t ReadLanguage() {
  for (RootKey root : {RootKey::User, RootKey::Machine}) {
    // The try sits inside the loop so that a user value of the wrong kind still lets the machine
    // value be tried.
    try {
      int32_t language = 1;
      if (RegReadInteger(root, kVeltaKey, u"Language", language)) return language;
    } catch (const KeyStoreError&) {
      // a value of another kind counts as missing
    }
  }
  return 1;
}

bool WriteLanguage(int32_t language) { return RegWriteInteger(RootKey::User, kVeltaKey, u"Language", language); }

}  // namespace velta::platform
