// What the catalogue offers, and what a damage took away from it.
//
// The catalogue offers the anchors that loading keeps, the articles and
// anchor rods linked to them and the accessories those articles show. What
// a damage took away is what the catalogue would offer undamaged and does
// not offer as loaded. Undamaged, a record refused for its own values counts
// again, a link counts that a refused entry of a link table held, and where
// a link table or a list file cannot be read, or a refused entry cannot be
// read as a GUID, the most it may have held counts: every record a key may
// have been linked to. So nothing is named that the catalogue would not
// have offered with what it holds, and nothing it lost goes unnamed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/model/catalogue.h"
#include "design/model/link_tables.h"
#include "design/services/guid.h"

namespace velta::design {

using GuidMenge = std::unordered_set<Guid, GuidHash>;

// Reads a damaged GUID text as one of the given GUIDs: the one whose 32
// digits it holds but for at most kFehler edits (a digit changed, lost or
// added; letters in either case), found by its first group of 8 digits or
// its last group of 12, one of which the damage must have left whole (and
// which no more than kGeteilt of the GUIDs share).
// A text that is one of the GUIDs reads as itself; a GUID's text that names
// none of them is read as any other text (a digit of one changed is a
// damaged spelling of it). None when no GUID, or more than one at the same
// distance, is that near. Two GUIDs differ in about 30 digits: a text within
// 8 edits of one is a damaged spelling of it.
class TGuidLeser {
 public:
  static constexpr size_t kFehler = 8;
  // A group that more GUIDs than this share finds none of them.
  static constexpr size_t kGeteilt = 16;
  explicit TGuidLeser(const std::vector<Guid>& guids);
  std::optional<Guid> Lies(std::string_view text) const;

 private:
  std::vector<Guid> FGuids;
  std::vector<std::string> FZiffern;  // the 32 digits of each, upper case
  // "A" + the first group, "E" + the last group, to the GUIDs that have it.
  std::map<std::string, std::vector<uint32_t>, std::less<>> FGruppen;
};

// What a link table held before its damage, as far as can be told from what
// it refused (RefusedEntries) or from its not being read.
struct TVorher {
  // The file could not be read: any key may have had any link.
  bool unlesbar = false;
  // The links refused entries held, read as GUIDs, by key.
  std::unordered_map<Guid, std::vector<Guid>, GuidHash> links;
  // Keys that lost a link that cannot be read.
  GuidMenge irgendwas;
  // Members refused for a name that cannot be read as a key: any key
  // without an entry may have held their values, and with frei_irgendwas
  // some link more. Their names were no GUIDs (frei_ohne_guid), GUIDs that
  // name no record of the keys' kind (frei_fremd), or both.
  bool frei = false;
  std::vector<Guid> frei_werte;
  bool frei_irgendwas = false;
  bool frei_ohne_guid = false, frei_fremd = false;
  // The keys read from damaged member names, with those names and whether
  // the name was a GUID that names no record of the keys' kind.
  struct TName {
    std::string text;
    bool fremd = false;
  };
  std::unordered_map<Guid, TName, GuidHash> namen;

  // Whether the key may have had the links of the members whose key cannot
  // be read: it has no entry, loaded or refused.
  bool Frei(const LinkTable& t, const Guid& key) const;
};

// The TVorher of a table as loaded: `lesbar` whether its file could be
// read; `schluessel` and `werte`, the GUIDs of the records its keys and its
// values name, against which damaged texts are read.
TVorher Vorher(const LinkTable& t, bool lesbar, const std::vector<Guid>& schluessel, const std::vector<Guid>& werte);

// One reading of a link table: as loaded, or (with a TVorher) as it may have
// been before its damage.
struct TLesart {
  const LinkTable& tabelle;
  const TVorher* vorher = nullptr;
};

// The catalogue's records and what became of them.
struct TKatalogStand {
  const TDuebelListe& duebel;
  const TProduktListe& produkte;
  const TZubehoerListe& zubehoer;
  // Their GUIDs, by index (read once).
  std::vector<Guid> duebel_guids, produkte_guids, zubehoer_guids;
  // Refused for their own values, by index.
  std::vector<bool> duebel_verweigert, produkte_verweigert, zubehoer_verweigert;
  // Anchors whose kind, method or steel was refused: what they are cannot be
  // told, so undamaged they count as any kind that has an article.
  std::vector<bool> duebel_art_unbekannt;
  // Whether "Produkte.db" and "Zubehoer.db" could be read: undamaged, a
  // link into a file that cannot be read names a record.
  bool produkte_lesbar = true, zubehoer_lesbar = true;
};

// What the catalogue offers, by index into its lists (an article or a rod
// or accessory counts once, at the first record of its GUID, as the lookups
// by GUID find it).
struct TAngebot {
  std::vector<bool> duebel, produkte, zubehoer;
  bool KeinDuebel() const;
};

// Offered as loaded (`ungeschaedigt` false: records refused for their own
// values do not count, links as the tables were loaded) or undamaged (every
// record counts, and each table as its TLesart with TVorher says).
TAngebot Angebot(const TKatalogStand& stand, const TLesart& duebel_produkt, const TLesart& duebel_stange,
                 const TLesart& produkt_zubehoer, bool ungeschaedigt);

// The text with the letters a to z in upper case (other letters as they
// are): two texts that differ at most in the case of A to Z give the same.
std::u16string OhneAsciiGross(std::u16string s);
// An accessory's item name and German designation so: an article shows one
// accessory of each.
std::pair<std::u16string, std::u16string> ZubehoerSchluessel(const TZubehoerteilLesen& z);

}  // namespace velta::design
