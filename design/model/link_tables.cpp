#include "design/model/link_tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <istream>
#include <optional>
#include <streambuf>
#include <system_error>
#include <utility>

#include "design/services/json_text.h"
#include "design/services/zlib_stream.h"
#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace velta::design {

namespace fs = std::filesystem;

namespace {
// A text from the file, cut for an error message.
std::string Shown(const std::string& s) {
  if (s.size() <= 60) return s;
  std::string cut;
  cut.reserve(63);
  cut.append(s.data(), 60);
  cut.append("...", 3);
  return cut;
}

// The text of a link-table file as UTF-8, a piece at a time: the zlib
// stream unpacked, its UTF-16 LE code units converted (a surrogate pair
// split between two pieces is joined), and control characters inside
// strings written as \u escapes, as the JSON reader takes them
// (platform/json_reader.h). The first failure of the stream ends the text
// and is kept. No more than one piece is held: a file of a small stream and
// a large text costs the table it holds, not the text.
class TextSource : public std::streambuf {
 public:
  TextSource(std::span<const uint8_t> bytes, size_t max_text_bytes) : FInflater(bytes, max_text_bytes) {}

  // Unpacks what the parser left, for the stream's own checks.
  void Drain() {
    while (Fill()) {
    }
  }
  // The stream's failure; empty when it has none.
  const std::string& Error() const { return FError; }
  bool OddBytes() const { return FInflater.Produced() % 2 != 0; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!Fill()) return traits_type::eof();
    setg(FOut.data(), FOut.data(), FOut.data() + FOut.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  // The next piece into FOut; false at the end of the text.
  bool Fill() {
    while (!FEnded) {
      size_t n = 0;
      try {
        n = FInflater.Read(FRaw);
      } catch (const ZlibError& e) {
        FError = e.what();
        FEnded = true;
        return false;
      }
      std::u16string units = std::move(FHeld);
      FHeld.clear();
      size_t at = 0;
      if (FOdd && n > 0) {
        units.push_back(static_cast<char16_t>(*FOdd | (FRaw[0] << 8)));
        FOdd.reset();
        at = 1;
      }
      for (; at + 1 < n; at += 2) units.push_back(static_cast<char16_t>(FRaw[at] | (FRaw[at + 1] << 8)));
      if (at < n) FOdd = FRaw[at];
      if (n == 0) {
        FEnded = true;  // a high surrogate held back goes out alone
      } else if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        FHeld.push_back(units.back());
        units.pop_back();
      }
      FOut.clear();
      for (const char c : platform::Utf16ToUtf8(units)) Escaped(c);
      if (!FOut.empty()) return true;
    }
    return false;
  }

  void Escaped(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (FStrings.Step(u) == platform::JsonStringTracker::Place::RawControl) {
      const auto e = platform::JsonStringTracker::RawControlEscape(u);
      FOut.append(e.data(), e.size());
    } else {
      FOut.push_back(c);
    }
  }

  ZlibInflater FInflater;
  std::vector<uint8_t> FRaw = std::vector<uint8_t>(size_t{1} << 16);
  std::optional<uint8_t> FOdd;  // the first byte of a code unit split between pieces
  std::u16string FHeld;         // a high surrogate whose partner is in the next piece
  std::string FOut;
  platform::JsonStringTracker FStrings;
  bool FEnded = false;
  std::string FError;
};

// Keeps the first place of every value of the list (as Connect does).
void OhneWiederholung(std::vector<Guid>& list) {
  std::vector<uint32_t> order(list.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return list[a] != list[b] ? list[a] < list[b] : a < b; });
  std::vector<bool> keep(list.size(), false);
  for (size_t i = 0; i < order.size(); ++i) keep[order[i]] = i == 0 || list[order[i]] != list[order[i - 1]];
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i]) list[kept++] = list[i];
  }
  list.resize(kept);
}

// Whether a refused text may be a damaged GUID: its length lies near a
// GUID's text.
bool MayBeGuid(std::string_view s) {
  constexpr size_t kGuid = 38;
  return s.size() + RefusedEntries::kTextNearGuid >= kGuid && s.size() <= kGuid + RefusedEntries::kTextNearGuid;
}

// "an anchor", "an article": the kind with its indefinite article.
std::string EinerArt(std::string_view art) {
  const bool vokal = !art.empty() && std::string_view("aeiou").find(art.front()) != std::string_view::npos;
  return (vokal ? "an " : "a ") + std::string(art);
}

// The parser events of a link table's text, read into a table. Every value
// where a link is expected comes to one point, Entry(): the value of a
// member of the top object, and each element of a member's list. There it
// is taken (a GUID's text in a list whose member's name is a GUID, each
// naming a record of the kind its place expects where the records are
// known) or refused with its key; what lies deeper inside a refused value
// is not looked at. A member whose name names no record is refused once it
// turns out to hold something: a well-formed empty list links nothing. A
// key given more than once, in one spelling or several, has the values of
// all its members in file order, each once. Refusals are counted, the first
// few described, and what each may have held is kept (RefusedEntries).
// Nesting deeper than the JSON reader takes fails the text, as it does
// there.
//
// A short list is kept free of repeats as it grows; a longer one drops them
// each time it has doubled since it last did, so that a list repeating one
// GUID holds it once and a list of n values costs n log n. The values of a
// refused member are kept the same way.
class LinkReader {
 public:
  using Json = nlohmann::json;

  explicit LinkReader(const LinkRecords* records) : FRecords(records) {}

  bool null() {
    return Scalar(Kind::Null, [] { return std::string("null"); });
  }
  bool boolean(bool b) {
    return Scalar(Kind::Boolean, [b] { return std::string(b ? "true" : "false"); });
  }
  bool number_integer(Json::number_integer_t v) {
    return Scalar(Kind::Number, [v] { return std::to_string(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return Scalar(Kind::Number, [v] { return std::to_string(v); });
  }
  bool number_float(Json::number_float_t, const std::string& text) {
    return Scalar(Kind::Number, [&text] { return text; });
  }
  bool string(std::string& v) {
    if (AtEntry()) Entry(Kind::String, v);
    return true;
  }
  bool binary(Json::binary_t&) { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
  bool key(std::string& k) {
    if (FDepth == 1) FName = std::move(k);
    return true;
  }
  bool start_object(std::size_t) { return Open(Kind::Object); }
  bool start_array(std::size_t) { return Open(Kind::List); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool TooDeep() const { return FTooDeep; }
  bool IsObject() const { return FIsObject; }
  RefusedEntries Refused() && {
    for (RefusedEntries::Member& m : FRefused.members) OhneWiederholung(m.values);
    return std::move(FRefused);
  }
  std::map<Guid, std::vector<Guid>> Table() && {
    for (const auto& long_list : FChecked) OhneWiederholung(FTable[long_list.first]);
    return std::move(FTable);
  }

 private:
  enum class Kind { String, Number, Null, Boolean, Object, List };
  static constexpr size_t kShortList = 16;
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // A value at a place where a link is expected: a member's value of the
  // top object, or an element of a member's list.
  bool AtEntry() const { return (FDepth == 1 && FIsObject) || (FDepth == 2 && FInList); }

  template <typename Text>
  bool Scalar(Kind kind, Text text) {
    if (AtEntry()) Entry(kind, text());
    return true;
  }

  bool Open(Kind kind) {
    if (FDepth >= platform::kMaxJsonDepth) {
      FTooDeep = true;
      return false;
    }
    if (FDepth == 0) {
      FIsObject = kind == Kind::Object;
    } else if (AtEntry()) {
      Entry(kind, {});
    }
    ++FDepth;
    return true;
  }
  bool Close() {
    --FDepth;
    if (FDepth == 1) FInList = false;
    return true;
  }

  // The one point where an entry is taken or refused.
  void Entry(Kind kind, const std::string& text) {
    if (FDepth == 1) {
      Member(kind, text);
    } else {
      Element(kind, text);
    }
  }

  // The value of a member: its name must be a GUID (of a record of the
  // keys' kind) and its value a list.
  void Member(Kind kind, const std::string& text) {
    FList = nullptr;
    FListChecked = nullptr;
    FInList = kind == Kind::List;
    FStrayName = false;
    const std::optional<Guid> key = ParseGuid(std::string_view(FName));
    FKeyKnown = key.has_value() && Names(&LinkRecords::keys, *key);
    if (!key) {
      ++FRefused.without_key;
      Refuse([&] { return "the member name \"" + Shown(FName) + "\" is not a GUID"; });
      RefusedMember(FName);
      FRefused.members[FMember].no_guid = true;
      if (kind != Kind::List) FRefused.members[FMember].more = true;
      return;
    }
    FKey = *key;
    if (!FKeyKnown) {
      // Refused with its first value, or now when it holds no list.
      FStrayName = true;
      if (kind != Kind::List) {
        RefuseStrayName();
        FRefused.members[FMember].more = true;
      }
      return;
    }
    if (kind != Kind::List) {
      // In place of a list, whatever it held is not known (a GUID alone may
      // stand for more).
      FRefused.unknown.insert(FKey);
      RefuseValue(kind, text, [&] {
        return "the member \"" + Shown(FName) + "\" holds " + Described(kind, text) + ", not a list of GUIDs";
      });
    }
  }

  // An element of a member's list: a GUID's text (of a record of the values'
  // kind).
  void Element(Kind kind, const std::string& text) {
    const std::optional<Guid> value = kind == Kind::String ? ParseGuid(std::string_view(text)) : std::optional<Guid>();
    if (FStrayName) RefuseStrayName();
    if (!FKeyKnown) {
      // The member was refused by its name: what it held, to tell what its
      // refusal took.
      RefusedEntries::Member& m = FRefused.members[FMember];
      if (value) {
        Add(m.values, *value, FMemberChecked);
      } else {
        m.more = true;
      }
      return;
    }
    if (!value) {
      RefuseValue(kind, text, [&] {
        const std::string of = " of \"" + Shown(FName) + "\" ";
        return kind == Kind::Object || kind == Kind::List
                   ? "an entry" + of + "is " + Described(kind, text) + ", not a GUID"
                   : "the entry " + Described(kind, text) + of + "is not a GUID";
      });
      return;
    }
    if (!Names(&LinkRecords::values, *value)) {
      ++FRefused.stray;
      FRefused.stray_keys.insert(FKey);
      RefuseValue(kind, text, [&] {
        return "the entry \"" + Shown(text) + "\" of \"" + Shown(FName) + "\" " + Naming(&LinkRecords::values, *value);
      });
      return;
    }
    if (FList == nullptr) FList = &FTable[FKey];
    if (FList->size() >= kShortList && FListChecked == nullptr) {
      FListChecked = &FChecked.try_emplace(FKey, kShortList).first->second;
    }
    Add(*FList, *value, FListChecked);
  }

  // Whether the GUID names a record of the kind the place expects (any GUID
  // where the records are not known).
  bool Names(LinkRecordKind LinkRecords::*place, const Guid& g) const {
    if (FRecords == nullptr) return true;
    const LinkRecordKind& art = FRecords->*place;
    return art.guids == nullptr || art.guids->count(g) != 0;
  }

  // What a GUID that names no record of the kind its place expects names:
  // "names an anchor, not an article" or "names no article".
  std::string Naming(LinkRecordKind LinkRecords::*place, const Guid& g) const {
    const LinkRecordKind& erwartet = FRecords->*place;
    std::vector<const LinkRecordKind*> arten = {&FRecords->keys, &FRecords->values};
    for (const LinkRecordKind& a : FRecords->others) arten.push_back(&a);
    for (const LinkRecordKind* a : arten) {
      if (a != &erwartet && a->guids != nullptr && a->guids->count(g) != 0) {
        return "names " + EinerArt(a->name) + ", not " + EinerArt(erwartet.name);
      }
    }
    return "names no " + std::string(erwartet.name);
  }

  // Refuses the member being read for its name, a GUID that names no record
  // of the keys' kind.
  void RefuseStrayName() {
    FStrayName = false;
    ++FRefused.without_key;
    ++FRefused.stray;
    Refuse([&] { return "the member name \"" + Shown(FName) + "\" " + Naming(&LinkRecords::keys, FKey); });
    RefusedMember(FName);
    FRefused.members[FMember].stray = true;
  }

  // Appends the value; a short list stays free of repeats, a longer one is
  // freed of them each time it has doubled.
  static void Add(std::vector<Guid>& list, const Guid& value, size_t* checked) {
    if (list.size() < kShortList || checked == nullptr) {
      if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
      return;
    }
    list.push_back(value);
    if (list.size() >= 2 * *checked) {
      OhneWiederholung(list);
      *checked = list.size();
    }
  }

  // How a refusal shows a value: a string quoted, a number, null, true and
  // false as written, an object or a list by its kind.
  static std::string Described(Kind kind, const std::string& text) {
    switch (kind) {
      case Kind::String: return "\"" + Shown(text) + "\"";
      case Kind::Object: return "an object";
      case Kind::List: return "a list";
      default: return Shown(text);
    }
  }

  // Counts a refusal and describes it while fewer than kDescribed are.
  template <typename Reason>
  void Refuse(Reason reason) {
    ++FRefused.count;
    if (FRefused.reasons.size() < RefusedEntries::kDescribed) FRefused.reasons.push_back(reason());
  }

  // A value of a known key refused: the key lost it; a text that may be a
  // damaged GUID is kept to be read as one.
  template <typename Reason>
  void RefuseValue(Kind kind, const std::string& text, Reason reason) {
    FRefused.keys.insert(FKey);
    Refuse(reason);
    if (kind == Kind::String && MayBeGuid(text)) {
      const std::pair<Guid, std::string> kept(FKey, text);
      if (FRefused.texts.size() < RefusedEntries::kTextsKept || FRefused.texts.count(kept) != 0) {
        FRefused.texts.insert(kept);
        return;
      }
    }
    FRefused.unknown.insert(FKey);
  }

  // Starts the record of a member refused by its name: one of its own when
  // the name may be a damaged GUID, else the one of all such members.
  void RefusedMember(const std::string& name) {
    FMemberChecked = nullptr;
    std::vector<RefusedEntries::Member>& members = FRefused.members;
    if (MayBeGuid(name) && FNamedMembers < RefusedEntries::kTextsKept) {
      ++FNamedMembers;
      FMember = members.size();
      members.push_back({name, {}, false});
    } else {
      if (FNameless == kNone) {
        FNameless = members.size();
        members.push_back({});
      }
      FMember = FNameless;
      FMemberChecked = &FNamelessChecked;
    }
    if (FMemberChecked == nullptr) {
      FMemberCheckedOwn = kShortList;
      FMemberChecked = &FMemberCheckedOwn;
    }
  }

  const LinkRecords* FRecords;  // what keys and values must name; null: any GUID
  size_t FDepth = 0;
  bool FTooDeep = false, FIsObject = false;
  bool FInList = false;    // inside the list of a member of the top object
  bool FKeyKnown = false;  // the member's name is a GUID (of a record of the keys' kind)
  // The member's name is a GUID that names no record of the keys' kind, and
  // the member is not refused yet (it held nothing so far).
  bool FStrayName = false;
  std::string FName;  // the name of the member being read
  Guid FKey;
  std::map<Guid, std::vector<Guid>> FTable;
  // The long lists, with their length when they were last freed of repeats.
  std::map<Guid, size_t> FChecked;
  std::vector<Guid>* FList = nullptr;
  size_t* FListChecked = nullptr;
  RefusedEntries FRefused;
  // The refused member being read (an index into FRefused.members), the
  // one that holds those whose names cannot be GUIDs, and the lengths at
  // which their lists were last freed of repeats.
  size_t FMember = kNone, FNameless = kNone, FNamedMembers = 0;
  size_t FNamelessChecked = kShortList, FMemberCheckedOwn = kShortList;
  size_t* FMemberChecked = nullptr;
};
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
  // The keys are distinct: each member is appended to the object's members
  // directly (operator[] would look each name up among all before it).
  JsonValue doc = JsonValue::object();
  auto& members = doc.get_ref<JsonValue::object_t&>();
  for (const auto& [key, list] : FData) {
    JsonValue values = JsonValue::array();
    for (const Guid& v : list) values.push_back(GuidToString(v));
    members.emplace_back(GuidToString(key), std::move(values));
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

void LinkTable::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& source, size_t max_text_bytes,
                              const LinkRecords* records) {
  auto fail = [&](const std::string& why) -> LinkTableError {
    return LinkTableError("The link table \"" + source + "\" cannot be read: " + why);
  };
  // The text is read as it is unpacked, into a fresh table: a damaged frame
  // leaves this one untouched. A failure of the stream is told before one
  // of the JSON it carried; the entries are taken only once the stream's
  // checksum and the JSON hold, so that an entry is refused alone only
  // where the bytes around it are as they were written.
  TextSource text(bytes, max_text_bytes);
  LinkReader reader(records);
  bool parsed = false;
  {
    std::istream in(&text);
    parsed = nlohmann::json::sax_parse(in, &reader);
  }
  text.Drain();
  if (!text.Error().empty()) throw fail(text.Error());
  if (text.OddBytes()) throw fail("the text is not UTF-16 (odd number of bytes)");
  if (!parsed || reader.TooDeep()) throw fail("the text is not valid JSON");
  if (!reader.IsObject()) throw fail("the text is not a JSON object");
  FRefused = std::move(reader).Refused();
  FData = std::move(reader).Table();
}

void LinkTable::LoadFromFile(const fs::path& file, const LinkRecords* records) {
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
  LoadFromBytes(bytes, file.string(), kMaxTextBytes, records);
}

}  // namespace velta::design
