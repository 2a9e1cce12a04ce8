// What loading the catalogue could not take, and the message that tells the
// user: which files could not be read, which anchors, articles, anchor rods,
// accessories and profiles can therefore not be offered (by name, in the
// interface language) and what to do about it; the technical account of
// every file, record and entry refused goes to the message's details.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velta::design {

struct TKatalogBericht {
  // Files that could not be read at all: the file name and why (technical).
  std::vector<std::pair<std::u16string, std::string>> dateien;
  // No anchor can be offered ("Duebel.db" could not be read, or the damage
  // took every anchor the catalogue offered; then no name is listed), or
  // "Profile.db" could not be read.
  bool keine_duebel = false;
  bool keine_profile = false;
  // "Duebel_Ankerstange.db" or "Produkte_Zubehoer.db" could not be read: no
  // anchor rod (nor an anchor that needs one), or no accessory, can be
  // offered; what they held is not known, so nothing of it is listed.
  bool keine_stangen = false;
  bool kein_zubehoer = false;
  // What can no longer be offered, by the names people know, in file order,
  // each name once.
  std::vector<std::u16string> duebel;
  std::vector<std::u16string> artikel;
  std::vector<std::u16string> zubehoer;  // anchor rods and accessories
  std::vector<std::u16string> profile;
  // The technical account: one paragraph per file and kind of refusal.
  std::vector<std::string> details;

  bool Leer() const { return dateien.empty() && details.empty(); }
};

// At most this many names are listed; the rest are counted.
inline constexpr size_t kGenannteNamen = 20;

// The message for the user in the interface language; empty without the
// language library's texts or for an empty report.
std::u16string KatalogMeldung(const TKatalogBericht& bericht);
// The technical details: the paragraphs, one blank line between them.
std::u16string KatalogDetails(const TKatalogBericht& bericht);
// Reports a report that is not empty once, in the store's error mode (a
// message with details, or EUniListReadError).
void KatalogBerichtMelden(const TKatalogBericht& bericht);

}  // namespace velta::design
