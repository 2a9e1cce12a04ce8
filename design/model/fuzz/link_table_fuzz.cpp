// Link-table files are outside input: any bytes either load or fail with
// LinkTableError, a failed load leaves the table as it was, and a table that
// loaded writes a file that loads back to the same table. The loader reads
// the text as it unpacks it; it must read what the whole text, unpacked and
// parsed at once by the JSON reader, says: the same table with the same
// entries refused, or a failure (checked where the text names each key once
// and holds no raw control characters, which the simple counter of its
// members needs). Loaded once more with the records it links known (a few
// fixed GUIDs of anchors, articles and rods, those of the seeds), it keeps
// only links from an anchor to an article and refuses the others as the
// whole text says, and fails where the first load failed.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "design/model/fuzz/json_shape.h"
#include "design/model/link_tables.h"
#include "design/services/zlib_stream.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace {

using namespace velta::design;

using GuidSet = std::unordered_set<Guid, GuidHash>;

Guid G(const char* text) { return *ParseGuid(std::string_view(text)); }

// The records of the second load: anchors, articles and a rod.
const GuidSet kAnker = {G("{00000000-0000-0000-0000-00000000000A}"), G("{C0FFEE00-1234-4ABC-8DEF-0123456789AB}")};
const GuidSet kArtikel = {G("{00000000-0000-0000-0000-00000000000B}"), G("{D0000000-0000-0000-0000-000000000000}")};
const GuidSet kTeile = {G("{E0000000-0000-4000-8000-00000000000E}")};
const LinkRecords kRecords{{"anchor", &kAnker}, {"article", &kArtikel}, {{"anchor rod or accessory", &kTeile}}};

// What the whole text gives, without the records and with kRecords.
struct Gelesen {
  LinkTable table, checked;
  size_t refused = 0, refused_checked = 0;
};

// The tables the whole text gives (the pairs of each array member, repeats
// dropped, the first place kept; a member whose name is no GUID or whose
// value is no list, and an element that is no GUID's text, counted as
// refused and left out; with the records, also a member whose name names no
// anchor, once, unless its list is empty, and an element that names no
// article); none for a text that fails. `compare` is cleared where the text
// is outside what this reference covers.
std::optional<Gelesen> Reference(std::span<const uint8_t> input, size_t cap, bool& compare) {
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
  Gelesen g;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    const std::optional<Guid> key = ParseGuid(std::string_view(it.key()));
    if (!key || !it.value().is_array()) {
      ++g.refused;
      ++g.refused_checked;
      continue;
    }
    const bool anker = kAnker.count(*key) != 0;
    if (!anker && !it.value().empty()) ++g.refused_checked;
    for (const nlohmann::ordered_json& e : it.value()) {
      const std::optional<Guid> value =
          e.is_string() ? ParseGuid(std::string_view(e.get_ref<const std::string&>())) : std::nullopt;
      if (!value) {
        ++g.refused;
        g.refused_checked += anker ? 1 : 0;
        continue;
      }
      g.table.Connect(*key, *value);
      if (!anker) continue;
      if (kArtikel.count(*value) != 0) {
        g.checked.Connect(*key, *value);
      } else {
        ++g.refused_checked;
      }
    }
  }
  return g;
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
  const std::optional<Gelesen> reference = Reference(input, kCap, compare);
  if (compare && (loaded != reference.has_value() ||
                  (loaded && (!(table == reference->table) || table.Refused().count != reference->refused)))) {
    std::abort();
  }
  // With the records known: only an anchor's links to articles are taken.
  LinkTable checked;
  bool checked_loaded = true;
  try {
    checked.LoadFromBytes(input, "fuzz", kCap, &kRecords);
  } catch (const LinkTableError&) {
    checked_loaded = false;
  }
  if (checked_loaded != loaded) std::abort();
  if (!loaded) return 0;
  if (compare && (!(checked == reference->checked) || checked.Refused().count != reference->refused_checked)) {
    std::abort();
  }
  for (const auto& [key, values] : checked.Data()) {
    if (kAnker.count(key) == 0) std::abort();
    for (const Guid& v : values) {
      if (kArtikel.count(v) == 0) std::abort();
    }
  }
  // Every refusal is counted, the first few described.
  for (const RefusedEntries* r : {&table.Refused(), &checked.Refused()}) {
    if (r->reasons.size() != std::min(r->count, RefusedEntries::kDescribed)) std::abort();
    if (r->texts.size() > RefusedEntries::kTextsKept) std::abort();
    if (r->stray > r->count) std::abort();
    for (const Guid& k : r->stray_keys) {
      if (r->keys.count(k) == 0) std::abort();
    }
  }
  if (table.Refused().stray != 0) std::abort();
  LinkTable again;
  again.LoadFromBytes(table.SaveToBytes(), "again", 64u << 20);
  if (!(again == table)) std::abort();
  return 0;
}
