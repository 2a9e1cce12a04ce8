// A key-store file is a JSON file that administrators and installers write:
// any bytes either read, or fail with KeyStoreError. A write to a store that
// could not be read fails too and leaves the file as it was; a write to one
// that could be read keeps every value that was there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystore.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace {

// The store's file, rewritten for every input, in a folder of this process
// that is removed at the exit.
const std::filesystem::path& StoreFile() {
  static const velta::testing::TempDir folder;
  static const std::filesystem::path file = folder / "store.json";
  return file;
}

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Entry {
  std::u16string key, name;
  velta::platform::KeyValue value;
};

// Every value of the store, depth first; KeyStoreError when it cannot be read.
void Walk(const velta::platform::KeyStore& store, const std::u16string& key, std::vector<Entry>& out, int depth) {
  if (depth > 64) return;
  for (const std::u16string& name : store.ValueNames(key)) {
    auto v = store.Read(key, name);
    if (!v) std::abort();
    out.push_back({key, name, *v});
  }
  for (const std::u16string& sub : store.SubKeyNames(key)) {
    if (sub.empty()) continue;
    Walk(store, key.empty() ? sub : key + u"\\" + sub, out, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::platform;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) std::abort();
  }
  KeyStore store(StoreFile());
  std::vector<Entry> values;
  bool readable = true;
  try {
    Walk(store, u"", values, 0);
  } catch (const KeyStoreError&) {
    readable = false;
  }
  try {
    store.WriteString(u"Software\\Velta\\Fuzz", u"Written", u"x");
  } catch (const KeyStoreError&) {
    if (readable) std::abort();
    if (Bytes(StoreFile()) != bytes) std::abort();
    return 0;
  }
  if (!readable) std::abort();
  if (store.ReadString(u"Software\\Velta\\Fuzz", u"Written") != u"x") std::abort();
  for (const Entry& e : values) {
    if (EqualsNoCase(e.key, u"Software\\Velta\\Fuzz") && EqualsNoCase(e.name, u"Written")) continue;
    auto v = store.Read(e.key, e.name);
    if (!v || !(*v == e.value)) std::abort();
  }
  return 0;
}
