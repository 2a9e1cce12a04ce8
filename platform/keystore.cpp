/*
 * Keeps a tree of keys with typed values in one JSON file, addressed by backslash-separated paths
 * whose parts compare without regard to case. No state is held between calls: every read loads and
 * checks the whole file, then searches the result. Every change goes through Modify, which takes
 * the lock, loads, applies the change and saves only when the change reports true. Load and Save
 * are the two ends of the file format and have to be altered together. File and format errors
 * surface as KeyStoreError.
 */
#include "platform/keystore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace velta::platform {

namespace fs = std::filesystem;
using nlohmann::json;

// The three factories set the kind together with its matching field; readers must check the kind
// before they use a field.
KeyValue KeyValue::String(std::u16string v) {
  KeyValue k;
  k.kind = ValueKind::String;
  k.text = std::move(v);
  return k;
}
KeyValue KeyValue::Integer(int32_t v) {
  KeyValue k;
  k.kind = ValueKind::Integer;
  k.integer = v;
  return k;
}
KeyValue KeyValue::Binary(std::vector<uint8_t> v) {
  KeyValue k;
  k.kind = ValueKind::Binary;
  k.binary = std::move(v);
  return k;
}

namespace {

// Load refuses a file whose format string differs from this one, so changing it makes existing
// stores unreadable.
constexpr const char* kFormat = "velta-keystore-1";
constexpr uint64_t kMaxStoreSize = 64u << 20;

using Path = std::vector<std::u16string>;

// Empty parts are dropped: "\Software\\Velta\" gives the parts Software and Velta, the same as
// "Software\Velta". An empty key gives the empty path, which stands for the root.
Path SplitKey(std::u16string_view key) {
  Path parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find(u'\\', start);
    if (end == std::u16string_view::npos) end = key.size();
    if (end > start) parts.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Gives the normal form of a key, without leading, trailing or doubled separators.
std::u16string JoinKey(const Path& p) {
  std::u16string s;
  for (size_t i = 0; i < p.size(); ++i) {
    if (i) s.push_back(u'\\');
    s += p[i];
  }
  return s;
}

// True when `prefix` equals the first prefix.size() parts of `path`.
bool StartsWith(const Path& path, const Path& prefix) {
  // This check also keeps path[i] within bounds in the loop below.
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (!EqualsNoCase(path[i], prefix[i])) return false;
  }
  return true;
}

bool SamePath(const Path& a, const Path& b) { return a.size() == b.size() && StartsWith(a, b); }

struct NamedValue {
  std::u16string name;
  KeyValue value;
};

// One record of the flat key list. The path is complete from the root, not relative to a parent
// record.
struct Key {
  Path path;
  std::vector<NamedValue> values;
};

// The tree is implied by the paths; parents need no record of their own. With only "A\B" recorded,
// Exists finds "A" but Find does not.
struct Store {
  std::vector<Key> keys;

  // Linear search where the first match wins. The pointer is good only until keys is added to or
  // erased from.
  Key* Find(const Path& p) {
    for (auto& k : keys)
      if (SamePath(k.path, p)) return &k;
    return nullptr;
  }
  const Key* Find(const Path& p) const { return const_cast<Store*>(this)->Find(p); }

  bool Exists(const Path& p) const {
    // The key itself or any key below it counts. The empty path is a prefix of everything, so the
    // root exists as soon as one key is recorded.
    return std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return StartsWith(k.path, p); });
  }

  // Adds a record for p alone and none for its parents. The reference becomes invalid when another
  // key is added.
  Key& Create(const Path& p) {
    if (Key* k = Find(p)) return *k;
    keys.push_back(Key{p, {}});
    return keys.back();
  }
};

std::string ToHex(const std::vector<uint8_t>& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (uint8_t c : b) {
    s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
  }
  return s;
}

// Accepts both cases although ToHex writes lower case; -1 marks a character that is no hexadecimal
// digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Never returns, which lets Load use it as a guard and rely on the checked condition in the lines
// that follow.
[[noreturn]] void Damaged(const fs::path& file, const std::string& why) {
  throw KeyStoreError("The key store \"" + file.string() + "\" is damaged: " + why);
}

// The store's place must hold a regular file (or nothing): a symbolic link
// there would let a write replace it, or a read follow it elsewhere.
void CheckPlace(const fs::path& file) {
  std::error_code ec;
  // symlink_status looks at the link itself; a plain status call would follow it and report the
  // type of its target.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return;
  if (st.type() == fs::file_type::symlink) {
    throw KeyStoreError("The key store \"" + file.string() + "\" is a symbolic link; it is neither read nor replaced");
  }
  throw KeyStoreError("The key store \"" + file.string() + "\" is not a regular file");
}

Store Load(const fs::path& file) {
  Store store;
  CheckPlace(file);
  std::error_code ec;
  // A store that was never written reads as one without keys, so the first write can create it. An
  // empty file is treated the same way below.
  if (!fs::exists(file, ec)) return store;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(file, kMaxStoreSize);
  } catch (const FileError& e) {
    throw KeyStoreError(e.what());
  }
  if (bytes.empty()) return store;
  // The last argument turns parse exceptions off; bad text comes back as a discarded value and is
  // reported through Damaged.
  json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) Damaged(file, "not a JSON object");
  const auto format = doc.find("format");
  // The type is tested before the get, because get on another type would throw the library's own
  // exception instead of KeyStoreError.
  if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat)
    Damaged(file, "unknown format");
  const auto it = doc.find("keys");
  if (it == doc.end() || !it->is_array()) Damaged(file, "no key list");
  for (const json& jk : *it) {
    // contains has to come before the subscript: on a const object the subscript of a missing
    // member is undefined behaviour.
    if (!jk.is_object() || !jk.contains("path") || !jk["path"].is_string()) Damaged(file, "a key without a path");
    Key key;
    key.path = SplitKey(Utf8ToUtf16(jk["path"].get<std::string>()));
    // The value list is optional; a key without one is loaded as a key with no values.
    if (jk.contains("values")) {
      if (!jk["values"].is_array()) Damaged(file, "a value list is not a list");
      for (const json& jv : jk["values"]) {
        if (!jv.is_object() || !jv.contains("name") || !jv["name"].is_string() || !jv.contains("type") ||
            !jv["type"].is_string() || !jv.contains("data"))
          Damaged(file, "a value without name, type or data");
        NamedValue nv;
        nv.name = Utf8ToUtf16(jv["name"].get<std::string>());
        const std::string type = jv["type"].get<std::string>();
        const json& data = jv["data"];
        if (type == "string" && data.is_string()) {
          nv.value = KeyValue::String(Utf8ToUtf16(data.get<std::string>()));
        } else if (type == "integer" && data.is_number_integer()) {
          // Read as 64 bits so that 2147483648 is refused here and not cut down to a negative
          // 32-bit number.
          const int64_t v = data.get<int64_t>();
          if (v < INT32_MIN || v > INT32_MAX) Damaged(file, "an integer value out of range");
          nv.value = KeyValue::Integer(static_cast<int32_t>(v));
        } else if (type == "binary" && data.is_string()) {
          const std::string hex = data.get<std::string>();
          // Checked first, since the halved length below would silently drop a last single digit.
          if (hex.size() % 2) Damaged(file, "a binary value of odd length");
          std::vector<uint8_t> b(hex.size() / 2);
          for (size_t i = 0; i < b.size(); ++i) {
            const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) Damaged(file, "a binary value that is not hexadecimal");
            // For "7f" hi is 7 and lo is 15, which gives 7 * 16 + 15 = 127.
            b[i] = static_cast<uint8_t>(hi * 16 + lo);
          }
          nv.value = KeyValue::Binary(std::move(b));
        } else {
          // Also reached when the type is known but the data does not fit it, such as "integer"
          // with a string.
          Damaged(file, "a value of unknown type");
        }
        key.values.push_back(std::move(nv));
      }
    }
    store.keys.push_back(std::move(key));
  }
  return store;
}

// Writes the whole store anew, keys and values in their list order. Anything in the file that Load
// does not take into Store is lost at this point.
void Save(const fs::path& file, const Store& store) {
  json keys = json::array();
  for (const Key& k : store.keys) {
    json values = json::array();
    for (const NamedValue& nv : k.values) {
      json jv;
      jv["name"] = Utf16ToUtf8(nv.name);
      // The type names written here must match those that Load compares against.
      switch (nv.value.kind) {
        case ValueKind::String:
          jv["type"] = "string";
          jv["data"] = Utf16ToUtf8(nv.value.text);
          break;
        case ValueKind::Integer:
          jv["type"] = "integer";
          jv["data"] = nv.value.integer;
          break;
        case ValueKind::Binary:
          jv["type"] = "binary";
          jv["data"] = ToHex(nv.value.binary);
          break;
      }
      values.push_back(std::move(jv));
    }
    keys.push_back(json{{"path", Utf16ToUtf8(JoinKey(k.path))}, {"values", std::move(values)}});
  }
  json doc{{"format", kFormat}, {"keys", std::move(keys)}};
  try {
    WriteFileAtomic(file, doc.dump(1) + "\n");
  } catch (const FileError& e) {
    throw KeyStoreError(e.what());
  }
}

// Runs a change under the store's lock on the freshly read file and writes
// the result back when the change says so.
void Modify(const fs::path& file, const std::function<bool(Store&)>& change) {
  // The lock is a file of its own beside the store: a write replaces the store file, and a lock on
  // the replaced file would not hold back a writer that opens the new one.
  fs::path lock = file;
  lock += ".lock";
  // The optional lets the lock be taken inside the try block yet be held until the function
  // returns, after the save.
  std::optional<FileLock> guard;
  try {
    guard.emplace(lock);
  } catch (const FileError& e) {
    throw KeyStoreError(std::string("The key store cannot be locked: ") + e.what());
  }
  // No writer of this store is running now: a temporary file left over is
  // one of a killed writer.
  RemoveAtomicWriteTemporaries(file);
  // Loading must happen under the lock; a store loaded earlier could miss another writer's change
  // and undo it on saving. If the load throws, nothing is written.
  Store store = Load(file);
  if (change(store)) Save(file, store);
}

std::string Describe(std::u16string_view key, std::u16string_view name) {
  return "\"" + Utf16ToUtf8(key) + "\\" + Utf16ToUtf8(name) + "\"";
}

}  // namespace

KeyStore::KeyStore(fs::path file) : file_(std::move(file)) {}

KeyStore KeyStore::Open(KeyScope scope) {
  // The path is fixed here; later changes to the environment do not move a store that is already
  // open.
  return KeyStore(scope == KeyScope::Machine ? folders::MachineKeyStoreFile() : folders::UserKeyStoreFile());
}

bool KeyStore::KeyExists(std::u16string_view key) const { return Load(file_).Exists(SplitKey(key)); }

// A value of any kind counts, and an unreadable store throws instead of answering false.
bool KeyStore::ValueExists(std::u16string_view key, std::u16string_view name) const {
  return Read(key, name).has_value();
}

// Gives no value both when the key has no record and when the name is not in it. The lock is not
// taken for reading.
std::optional<KeyValue> KeyStore::Read(std::u16string_view key, std::u16string_view name) const {
  const Store store = Load(file_);
  const Key* k = store.Find(SplitKey(key));
  if (!k) return std::nullopt;
  for (const NamedValue& nv : k->values)
    if (EqualsNoCase(nv.name, name)) return nv.value;
  return std::nullopt;
}

namespace {
// The member pointer selects the field that belongs to the kind. An absent value is an ordinary
// empty result, but one of another kind throws: asking for an integer where a string is stored is
// an error, not a miss.
template <typename T>
std::optional<T> ReadAs(const KeyStore& ks, std::u16string_view key, std::u16string_view name, ValueKind kind,
                        T KeyValue::*member, const char* kind_name) {
  std::optional<KeyValue> v = ks.Read(key, name);
  if (!v) return std::nullopt;
  if (v->kind != kind) {
    throw KeyStoreError("The value " + Describe(key, name) + " in \"" + ks.File().string() + "\" is not of kind " +
                        kind_name);
  }
  // v is a local copy, so its field can be moved out.
  return std::move((*v).*member);
}
}  // namespace

std::optional<std::u16string> KeyStore::ReadString(std::u16string_view key, std::u16string_view name) const {
  return ReadAs(*this, key, name, ValueKind::String, &KeyValue::text, "string");
}

std::optional<int32_t> KeyStore::ReadInteger(std::u16string_view key, std::u16string_view name) const {
  return ReadAs(*this, key, name, ValueKind::Integer, &KeyValue::integer, "integer");
}

std::optional<std::vector<uint8_t>> KeyStore::ReadBinary(std::u16string_view key, std::u16string_view name) const {
  return ReadAs(*this, key, name, ValueKind::Binary, &KeyValue::binary, "binary");
}

std::vector<std::u16string> KeyStore::ValueNames(std::u16string_view key) const {
  std::vector<std::u16string> names;
  const Store store = Load(file_);
  // A key that is absent, or exists only as the parent of others, gives an empty list.
  if (const Key* k = store.Find(SplitKey(key)))
    for (const NamedValue& nv : k->values) names.push_back(nv.name);
  return names;
}

// Lists direct children only, each once, in the spelling met first. With "A\B\C" and "A\b\D"
// recorded, the parent "A" gives just "B", and the empty key gives "A".
std::vector<std::u16string> KeyStore::SubKeyNames(std::u16string_view key) const {
  std::vector<std::u16string> names;
  const Path parent = SplitKey(key);
  for (const Key& k : Load(file_).keys) {
    // The path must be strictly longer than the parent, or there would be no part at index
    // parent.size().
    if (k.path.size() > parent.size() && StartsWith(k.path, parent)) {
      const std::u16string& child = k.path[parent.size()];
      if (std::none_of(names.begin(), names.end(), [&](const std::u16string& n) { return EqualsNoCase(n, child); }))
        names.push_back(child);
    }
  }
  return names;
}

void KeyStore::CreateKey(std::u16string_view key) {
  const Path p = SplitKey(key);
  Modify(file_, [&](Store& s) {
    // Find is used and not Exists, so a key known only as a parent still gets its own record. An
    // existing record means no write.
    if (s.Find(p)) return false;
    s.Create(p);
    return true;
  });
}

void KeyStore::Write(std::u16string_view key, std::u16string_view name, const KeyValue& value) {
  const Path p = SplitKey(key);
  Modify(file_, [&](Store& s) {
    // Creates the key when needed, so callers need not call CreateKey first.
    Key& k = s.Create(p);
    for (NamedValue& nv : k.values) {
      if (EqualsNoCase(nv.name, name)) {
        // Only the value is replaced, possibly by one of another kind; the name keeps the spelling
        // it was first stored with.
        nv.value = value;
        return true;
      }
    }
    k.values.push_back(NamedValue{std::u16string(name), value});
    return true;
  });
}

void KeyStore::WriteString(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  Write(key, name, KeyValue::String(std::u16string(value)));
}

void KeyStore::WriteInteger(std::u16string_view key, std::u16string_view name, int32_t value) {
  Write(key, name, KeyValue::Integer(value));
}

void KeyStore::WriteBinary(std::u16string_view key, std::u16string_view name, const std::vector<uint8_t>& value) {
  Write(key, name, KeyValue::Binary(value));
}

bool KeyStore::DeleteValue(std::u16string_view key, std::u16string_view name) {
  const Path p = SplitKey(key);
  bool existed = false;
  Modify(file_, [&](Store& s) {
    existed = s.Exists(p);
    Key* k = s.Find(p);
    if (!k) return false;
    const auto it = std::find_if(k->values.begin(), k->values.end(),
                                 [&](const NamedValue& nv) { return EqualsNoCase(nv.name, name); });
    if (it == k->values.end()) return false;
    // The key's record stays even when its last value goes.
    k->values.erase(it);
    return true;
  });
  return existed;
}

bool KeyStore::DeleteKey(std::u16string_view key) {
  const Path p = SplitKey(key);
  if (p.empty()) return false;  // the root is not a key that can go
  bool existed = false;
  Modify(file_, [&](Store& s) {
    existed = s.Exists(p);
    if (!existed) return false;
    // Takes the key with everything below it. Whole parts are compared, so deleting "A\B" removes
    // "A\B\C" but leaves "A\BC".
    std::erase_if(s.keys, [&](const Key& k) { return StartsWith(k.path, p); });
    return true;
  });
  return existed;
}

}  // namespace velta::platform
