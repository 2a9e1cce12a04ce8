// The installation's typed key store: keys written with backslashes as the
// callers know them ("Software\Velta\Options"), values of three kinds, key and
// value names compared without regard to case.
//
// Each scope is one JSON file. Readers take no lock (writers replace the file
// by rename); a writer takes an exclusive lock, reads the current file, changes
// it and writes it to a temporary file that is renamed over the old one, so
// two processes writing different values lose neither and a crash mid-write
// leaves the old file whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velta::platform {

enum class KeyScope { Machine, User };
enum class ValueKind { String, Integer, Binary };

struct KeyValue {
  ValueKind kind = ValueKind::String;
  std::u16string text;
  int32_t integer = 0;
  std::vector<uint8_t> binary;

  static KeyValue String(std::u16string v);
  static KeyValue Integer(int32_t v);
  static KeyValue Binary(std::vector<uint8_t> v);
  bool operator==(const KeyValue&) const = default;
};

// A damaged store file, a value of another kind than asked for, or a write
// that failed. Names the file.
class KeyStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyStore {
 public:
  explicit KeyStore(std::filesystem::path file);
  // The store of a scope, at the file the folder provider names.
  static KeyStore Open(KeyScope scope);

  const std::filesystem::path& File() const { return file_; }

  // A key exists when it was created or written, or when one of its
  // sub-keys exists.
  bool KeyExists(std::u16string_view key) const;
  bool ValueExists(std::u16string_view key, std::u16string_view name) const;

  // Missing key or value: no value. Never throws for a missing file.
  std::optional<KeyValue> Read(std::u16string_view key, std::u16string_view name) const;
  // As Read; throws KeyStoreError when the value exists with another kind.
  std::optional<std::u16string> ReadString(std::u16string_view key, std::u16string_view name) const;
  std::optional<int32_t> ReadInteger(std::u16string_view key, std::u16string_view name) const;
  std::optional<std::vector<uint8_t>> ReadBinary(std::u16string_view key, std::u16string_view name) const;

  std::vector<std::u16string> ValueNames(std::u16string_view key) const;
  std::vector<std::u16string> SubKeyNames(std::u16string_view key) const;

  // Writers create the key when missing; they throw KeyStoreError when the
  // file cannot be written.
  void CreateKey(std::u16string_view key);
  void Write(std::u16string_view key, std::u16string_view name, const KeyValue& value);
  void WriteString(std::u16string_view key, std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view key, std::u16string_view name, int32_t value);
  void WriteBinary(std::u16string_view key, std::u16string_view name, const std::vector<uint8_t>& value);

  // False when the key does not exist; True when the value was deleted or
  // was not there.
  bool DeleteValue(std::u16string_view key, std::u16string_view name);
  // Deletes the key with its values and sub-keys; False when it did not exist.
  bool DeleteKey(std::u16string_view key);

 private:
  std::filesystem::path file_;
};

}  // namespace velta::platform
