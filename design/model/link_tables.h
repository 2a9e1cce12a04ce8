// The catalogue's link tables: each maps a GUID to a list of GUIDs (which
// articles belong to an anchor type, which anchor rods fit it, which
// accessories belong to an article).
//
// A value list never holds a GUID twice and keeps insertion order; a key with
// an empty list does not exist. Keys are enumerated in GUID order.
//
// File form: a zlib stream (default level) of UTF-16 LE text without
// byte-order mark: one JSON object in the indenting form of json_text.h,
// one member per key (the key GUID's text form), its value the array of the
// value GUIDs' text forms in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/services/guid.h"

namespace velta::design {

// A link-table file that cannot be read or is damaged; names the file.
class LinkTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A kind of catalogue record that a link table's keys or values name: its
// name as the details give it ("anchor", "article") and the GUIDs of its
// records. Without GUIDs (its file could not be read) the kind is not known
// and any GUID passes for one of its records.
struct LinkRecordKind {
  std::string_view name;
  const std::unordered_set<Guid, GuidHash>* guids = nullptr;
};

// The records a table links, when the catalogue's lists are known: a key
// must name a record of `keys`, a value one of `values`. `others` are the
// kinds a wrong GUID may name instead, to tell which it names.
struct LinkRecords {
  LinkRecordKind keys, values;
  std::vector<LinkRecordKind> others;
};

// The entries of a link-table file that were not taken: wherever the table
// holds something other than a GUID where a link is expected, or other than
// a list of them as a member's value. A member whose name is no GUID is
// refused with its values; an element of a list that is not a GUID's text
// (another string, a number, null, true or false, an object, a list) is
// refused by itself, and so is a member's value that is not a list. Where
// the records are known (LinkRecords), a GUID that names no record of the
// kind expected there (none at all, or one of another kind) is refused the
// same way: as a member's name with its values (a member whose list is
// empty links nothing and is not refused), as an element by itself.
//
// What a refused entry may have held is kept too, so that the catalogue can
// tell what the damage took away: the text of a refused string that may be a
// damaged GUID, that a key lost something unknown, and the GUIDs a member
// held whose name is none.
struct RefusedEntries {
  // At most this many are described one by one.
  static constexpr size_t kDescribed = 20;
  // A refused text is kept to be read as a damaged GUID when its length lies
  // within this many characters of a GUID's text (38).
  static constexpr size_t kTextNearGuid = 8;
  // At most this many texts and member names are kept so; beyond them a
  // refused value counts as unknown, and a member joins those whose name
  // cannot be read.
  static constexpr size_t kTextsKept = 1024;

  // A refused member whose name is no GUID.
  struct Member {
    // Its name, when it may be a damaged GUID; empty for the members whose
    // names cannot be (they are kept together as one).
    std::string name;
    // The GUIDs of its list, each once.
    std::vector<Guid> values;
    // It held something else too (a value that is no GUID, or no list).
    bool more = false;
    // Its name is no GUID; its name is a GUID that names no record of the
    // keys' kind (the members kept together may have either).
    bool no_guid = false;
    bool stray = false;
  };

  size_t count = 0;
  // Members refused for their names (no GUID, or one that names no record
  // of the keys' kind): whose links they held is not known.
  size_t without_key = 0;
  // Of count: the GUIDs refused for naming no record of the kind expected,
  // as a member's name or as a value.
  size_t stray = 0;
  // The keys that lost a value.
  std::set<Guid> keys;
  // Of those, the keys that lost a GUID naming no record of the values'
  // kind.
  std::set<Guid> stray_keys;
  // The first kDescribed, in file order, as "the entry "B" of "{...}" is not
  // a GUID" or "the entry "{...}" of "{...}" names an anchor, not an
  // article".
  std::vector<std::string> reasons;
  // Refused strings of a key that may be a damaged GUID, each once.
  std::set<std::pair<Guid, std::string>> texts;
  // Keys that lost a value of which nothing can be told: not a string, a
  // string that cannot be a GUID, or anything in place of the list.
  std::set<Guid> unknown;
  // The refused members, in file order.
  std::vector<Member> members;

  bool Empty() const { return count == 0; }
};

class LinkTable {
 public:
  // Largest file and largest unpacked text accepted.
  static constexpr uint64_t kMaxFileSize = 64u << 20;
  static constexpr size_t kMaxTextBytes = 256u << 20;

  void Connect(const Guid& key, const Guid& value);
  // Removes the pair; the key goes with its last value. Nothing happens for a
  // pair that does not exist.
  void Disconnect(const Guid& key, const Guid& value);
  bool IsConnected(const Guid& key, const Guid& value) const;
  // A copy of the key's list in insertion order; empty for an unknown key.
  std::vector<Guid> Values(const Guid& key) const;
  // Every key whose list holds the value, each once, in key order.
  std::vector<Guid> Keys(const Guid& value) const;

  void Clear() {
    FData.clear();
    FRefused = {};
  }
  bool Empty() const { return FData.empty(); }
  const std::map<Guid, std::vector<Guid>>& Data() const { return FData; }
  bool operator==(const LinkTable& other) const { return FData == other.FData; }

  // A missing file leaves the table empty. A file that cannot be read or
  // whose frame is damaged (not a zlib stream or one whose checksum fails,
  // too large, not UTF-16 JSON text, not an object) throws LinkTableError and
  // leaves the table as it was: nothing of it can be trusted. Inside an
  // intact frame every entry is either taken or refused alone (a member name
  // that is no GUID with its values, a member's value that is not a list,
  // an element of a list that is not a GUID's text) and listed in
  // Refused(); the others load. With `records` a GUID must also name a
  // record of the kind its place expects (LinkRecords), else it is refused
  // as one that holds no GUID is. A key given in several members (one
  // spelling or several) has the values of all of them. The text is read as
  // it is unpacked and repeated values are dropped as they come: the memory
  // is that of the table read, whatever the text (and of what was refused,
  // no more than a bounded number of texts and one entry per key).
  void LoadFromFile(const std::filesystem::path& file, const LinkRecords* records = nullptr);
  // The same for the file's bytes; `source` names them in errors.
  void LoadFromBytes(std::span<const uint8_t> bytes, const std::string& source, size_t max_text_bytes = kMaxTextBytes,
                     const LinkRecords* records = nullptr);
  // Writes the file atomically, creating missing folders; throws
  // platform::FileError.
  void SaveToFile(const std::filesystem::path& file) const;
  std::vector<uint8_t> SaveToBytes() const;
  // The JSON text of the table (indenting form).
  std::u16string ToText() const;
  // What the last load refused (nothing after a failed load, Clear or an
  // assignment).
  const RefusedEntries& Refused() const { return FRefused; }

 protected:
  // Clears the table and connects every pair of the other (none: empty).
  void AssignTable(const LinkTable* other);

 private:
  std::map<Guid, std::vector<Guid>> FData;
  RefusedEntries FRefused;
};

// Articles of an anchor type: "Duebel_Produkte.db".
class TMapping_Duebel_Produkt : public LinkTable {
 public:
  static constexpr std::u16string_view kFileName = u"Duebel_Produkte.db";
  std::vector<Guid> GetProdukteFuerDuebel(const Guid& duebel) const { return Values(duebel); }
  std::vector<Guid> GetDuebelFuerProdukt(const Guid& produkt) const { return Keys(produkt); }
  void Assign(const TMapping_Duebel_Produkt* other) { AssignTable(other); }
};

// Anchor rods of an anchor type: "Duebel_Ankerstange.db".
class TMapping_Duebel_Ankerstange : public LinkTable {
 public:
  static constexpr std::u16string_view kFileName = u"Duebel_Ankerstange.db";
  std::vector<Guid> GetAnkerstangenFuerDuebel(const Guid& duebel) const { return Values(duebel); }
  std::vector<Guid> GetDuebelFuerAnkerstange(const Guid& stange) const { return Keys(stange); }
  void Assign(const TMapping_Duebel_Ankerstange* other) { AssignTable(other); }
};

// Accessories of an article: "Produkte_Zubehoer.db".
class TMapping_Produkt_Zubehoerteil : public LinkTable {
 public:
  static constexpr std::u16string_view kFileName = u"Produkte_Zubehoer.db";
  std::vector<Guid> GetZubehoerteileFuerProdukt(const Guid& produkt) const { return Values(produkt); }
  std::vector<Guid> GetProdukteFuerZubehoerteil(const Guid& teil) const { return Keys(teil); }
  void Assign(const TMapping_Produkt_Zubehoerteil* other) { AssignTable(other); }
};

}  // namespace velta::design
