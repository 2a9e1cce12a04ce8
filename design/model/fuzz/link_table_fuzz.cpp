// Link-table files are outside input: any bytes either load or fail with
// LinkTableError, a failed load leaves the table as it was, and a table that
// loaded writes a file that loads back to the same table. The loader reads
// the text as it unpacks it; it must read what the whole text, unpacked and
// parsed at once by the JSON reader, says: the same table with the same
// entries refused, or a failure (checked where the text names each key once
// and holds no raw control characters, which the simple counter of its
// members needs).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "design/model/fuzz/json_shape.h"
#include "design/model/link_tables.h"
#include "design/services/zlib_stream.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace {

using namespace velta::design;

// The table the whole text gives (the pairs of each array member, repeats
// dropped, the first place kept; a member whose name is no GUID or whose
// value is no list, and an element that is no GUID's text, counted in
// `refused` and left out); none for a text that fails. `compare` is cleared where the text is outside what this
// reference covers.
std::optional<LinkTable> Reference(std::span<const uint8_t> input, size_t cap, bool& compare, size_t& refused) {
  std::vector<uint8_t> raw;
  try {
    raw = ZlibInflate(input, cap);
  } catch (const ZlibError&) {
    return std::nullopt;
  }
  if (raw.size() % 2 != 0) return std::nullopt;
  std::u16string text(raw.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  const std::string utf8 = velta::platform::Utf16ToUtf8(text);
  const std::optional<nlohmann::ordered_json> doc = velta::platform::ParseJsonText(utf8);
  if (!doc || !doc->is_object()) return std::nullopt;
  velta::design::fuzz::JsonShape shape;
  compare = velta::design::fuzz::ShapeOf(utf8, shape) && shape.members == doc->size();
  LinkTable table;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    const std::optional<Guid> key = ParseGuid(std::string_view(it.key()));
    if (!key || !it.value().is_array()) {
      ++refused;
      continue;
    }
    for (const nlohmann::ordered_json& e : it.value()) {
      const std::optional<Guid> value =
          e.is_string() ? ParseGuid(std::string_view(e.get_ref<const std::string&>())) : std::nullopt;
      if (!value) {
        ++refused;
        continue;
      }
      table.Connect(*key, *value);
    }
  }
  return table;
}

}  // namespace
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small cap keeps the fuzzer fast; the loader's own cap works the same way.
  constexpr size_t kCap = 1u << 20;
  LinkTable table;
  Guid marker;
  marker.bytes[15] = 1;
  table.Connect(marker, marker);
  const LinkTable before = table;
  // Inputs starting with 'J' are the unpacked text (UTF-16 LE) and are packed
  // here, so that the fuzzer reaches the JSON and GUID checks past zlib's
  // checksum.
  std::vector<uint8_t> packed;
  std::span<const uint8_t> input(data, size);
  if (size > 0 && data[0] == 'J') {
    packed = ZlibCompress(input.subspan(1));
    input = packed;
  }
  bool loaded = true;
  try {
    table.LoadFromBytes(input, "fuzz", kCap);
  } catch (const LinkTableError&) {
    if (!(table == before)) std::abort();
    loaded = false;
  }
  bool compare = true;
  size_t refused = 0;
  const std::optional<LinkTable> reference = Reference(input, kCap, compare, refused);
  if (compare &&
      (loaded != reference.has_value() || (loaded && (!(table == *reference) || table.Refused().count != refused)))) {
    std::abort();
  }
  if (!loaded) return 0;
  // Every refusal is counted, the first few described.
  const RefusedEntries& r = table.Refused();
  if (r.reasons.size() != std::min(r.count, RefusedEntries::kDescribed)) std::abort();
  if (r.texts.size() > RefusedEntries::kTextsKept) std::abort();
  LinkTable again;
  again.LoadFromBytes(table.SaveToBytes(), "again", 64u << 20);
  if (!(again == table)) std::abort();
  return 0;
}
