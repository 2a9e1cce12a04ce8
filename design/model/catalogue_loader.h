// Catalogue loading and article selection: the catalogue lists, link tables
// and profile table that the backend owns, the pruning of anchors that cannot
// be offered, the candidates of the current choice and the best-fitting
// article and anchor rod.
//
// The backend owns one TKatalogAuswahl and points it at its input record and
// its result record (read for the plate thickness, the stand-off and the
// embedment depth).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "design/model/catalogue.h"
#include "design/model/catalogue_report.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/model/link_tables.h"
#include "design/services/guid.h"
#include "objectstore/universal_list.h"

namespace velta::design {

// Catalogue file names in the shared "Daten" folder.
inline constexpr std::u16string_view kDuebelDatei = u"Duebel.db";
inline constexpr std::u16string_view kZubehoerDatei = u"Zubehoer.db";
inline constexpr std::u16string_view kProdukteDatei = u"Produkte.db";
inline constexpr std::u16string_view kProfileDatei = u"Profile.db";

// The shared "Daten" and "Bilder" folders (ending in "/").
std::filesystem::path KatalogDatenOrdner();
std::filesystem::path KatalogBilderOrdner();
// The picture file of a catalogue record inside the shared "Bilder" folder;
// empty for a name that is not a plain file name (a folder part, "..", an
// absolute path) or is empty.
std::filesystem::path KatalogBildDatei(std::u16string_view bilddateiname);
std::filesystem::path KatalogBildDatei(const std::filesystem::path& bilder_ordner, std::u16string_view bilddateiname);

// Profile kinds by type id.
inline constexpr int32_t ProfilTypID_I = 1, ProfilTypID_HEA = 2, ProfilTypID_HEB = 3, ProfilTypID_HEM = 4,
                         ProfilTypID_IPE = 5, ProfilTypID_IPEo = 6, ProfilTypID_IPEv = 7, ProfilTypID_StabFlach = 9,
                         ProfilTypID_StabVierkant = 10, ProfilTypID_RohrKreis = 11, ProfilTypID_RohrRechteck = 12,
                         ProfilTypID_RohrQuadrat = 13;
// Short properties of a profile record (mm).
inline constexpr int32_t ProfilId_Hoehe = 1, ProfilId_Breite = 2, ProfilId_Dicke = 3;
// The profile type id of an input profile type (0 for pf_Kein).
int32_t ProfilTypID(TProfil p);

class TKatalogAuswahl {
 public:
  TKatalogAuswahl();
  ~TKatalogAuswahl();
  TKatalogAuswahl(const TKatalogAuswahl&) = delete;
  TKatalogAuswahl& operator=(const TKatalogAuswahl&) = delete;

  // The records read for the required clamping thickness and the rods'
  // usable length (neither owned; both may be changed at any time).
  void SetEingabe(const TEingabeLesen& eingabe) { FEingabe = eingabe; }
  void SetErgebnis(const TErgebnis* ergebnis) { FErgebnis = ergebnis; }

  // Loads, each when its file exists, "Duebel.db", "Zubehoer.db",
  // "Produkte.db" and the three link tables from the folder, then keeps only
  // the anchors that can be offered. A file that cannot be read, or whose
  // frame is damaged, is refused whole and its list or table stays as it
  // was: an object-store image carries no check of its own, so after a
  // damaged byte no part of it can be trusted. Within a file that reads, a
  // record with a number that is not finite or a value outside its range
  // (catalogue_ranges.h) is refused alone, and so is an entry of a link table
  // that holds no GUID or one that names no record of the kind its table
  // links (LinkRecords). What can then no longer be offered is named, each
  // name once: the anchors, articles, rods and accessories the catalogue
  // would offer undamaged and does not offer as loaded (catalogue_offer.h);
  // when no anchor is left, that alone is said. All is reported once, at
  // the end, in the store's error mode: a message in the interface language
  // with the technical account as its details (KatalogBericht()).
  void LadeKatalog();
  void LadeKatalog(const std::filesystem::path& daten_ordner);
  // Removes every anchor that cannot be offered (last to first): expansion
  // anchors need a linked article that exists; bonded anchors a linked
  // article and a linked rod that exist, or the reinforcing-bar material.
  using GuidSet = std::unordered_set<Guid, GuidHash>;
  // produkte and stangen: the GUIDs of the articles and rods that exist.
  void PruneDuebel(const GuidSet& produkte, const GuidSet& stangen);
  // Whether the pruning keeps the anchor.
  bool Anbietbar(const TDuebelLesen& d, const GuidSet& produkte, const GuidSet& stangen) const;

  // Loads "Profile.db" when it exists and names every profile
  // "name (height x width x thickness)" in the user's number format. A file
  // that cannot be read is refused whole, a profile outside its range alone;
  // both are reported as the catalogue's are (ProfilBericht()).
  void LadeProfile();
  void LadeProfile(const std::filesystem::path& daten_ordner);
  // ProfilAuswahl := the profiles of the input's profile type, in list order.
  void FiltereProfile();

  // Required clamping thickness: plate thickness + e1 (0 without stand-off).
  double ErforderlicheKlemmdicke() const;
  // The best-fitting article: the smallest tfix of at least the required
  // thickness, else the largest; the earliest among equals. None for none.
  TProduktLesen GetBestesProdukt(const std::vector<TProduktLesen>& produkte) const;
  // With laengste_stange the longest rod; otherwise the article rule on the
  // usable clamping thickness (tfix, or length - projection - result hef).
  TZubehoerteilLesen GetBesteAnkerstange(const std::vector<TZubehoerteilLesen>& stangen, bool laengste_stange) const;
  // The usable clamping thickness of a rod.
  double NutzbareKlemmdicke(const TZubehoerteilLesen& stange) const;

  void AktualisiereProdukte();
  void AktualisiereAnkerstangen(bool laengste_stange);
  void AktualisiereZubehoer();

  // ---- lists and current choice ----
  TDuebelListe& DuebelListe() { return *FDuebelListe; }
  TProduktListe& ProduktListe() { return *FProduktListe; }
  TZubehoerListe& ZubehoerListe() { return *FZubehoerListe; }
  const TDuebelListe& DuebelListe() const { return *FDuebelListe; }
  const TProduktListe& ProduktListe() const { return *FProduktListe; }
  const TZubehoerListe& ZubehoerListe() const { return *FZubehoerListe; }
  store::TUniversalList& ProfilListe() { return *FProfilListe; }
  TMapping_Duebel_Produkt& Mapping_Duebel_Produkt() { return FMapping_Duebel_Produkt; }
  TMapping_Duebel_Ankerstange& Mapping_Duebel_Ankerstange() { return FMapping_Duebel_Ankerstange; }
  TMapping_Produkt_Zubehoerteil& Mapping_Produkt_Zubehoerteil() { return FMapping_Produkt_Zubehoerteil; }

  // The current choice and its candidates are read, never written, through
  // these views: the catalogue's records change only where it is loaded.
  TDuebelLesen Duebel() const { return FDuebel; }
  void SetDuebel(const TDuebelLesen& d) { FDuebel = d; }
  TProduktLesen Produkt() const { return FProdukt; }
  void SetProdukt(const TProduktLesen& p) { FProdukt = p; }
  TZubehoerteilLesen Ankerstange() const { return FAnkerstange; }
  void SetAnkerstange(const TZubehoerteilLesen& z) { FAnkerstange = z; }

  const std::vector<TProduktLesen>& DuebelProdukte() const { return FDuebelProdukte; }
  const std::vector<TZubehoerteilLesen>& DuebelAnkerstangen() const { return FDuebelAnkerstangen; }
  const std::vector<TZubehoerteilLesen>& ProduktZubehoer() const { return FProduktZubehoer; }
  const std::vector<store::TUniversalObject*>& ProfilAuswahl() const { return FProfilAuswahl; }

  // What the last LadeKatalog and LadeProfile could not take.
  const TKatalogBericht& KatalogBericht() const { return FKatalogBericht; }
  const TKatalogBericht& ProfilBericht() const { return FProfilBericht; }

 private:
  std::vector<TProduktLesen> VerknuepfteProdukte(const TDuebelLesen& d) const;
  std::vector<TZubehoerteilLesen> VerknuepfteAnkerstangen(const TDuebelLesen& d) const;

  std::unique_ptr<TDuebelListe> FDuebelListe;
  std::unique_ptr<TProduktListe> FProduktListe;
  std::unique_ptr<TZubehoerListe> FZubehoerListe;
  TMapping_Duebel_Produkt FMapping_Duebel_Produkt;
  TMapping_Duebel_Ankerstange FMapping_Duebel_Ankerstange;
  TMapping_Produkt_Zubehoerteil FMapping_Produkt_Zubehoerteil;
  std::unique_ptr<store::TUniversalList> FProfilListe;
  std::vector<store::TUniversalObject*> FProfilAuswahl;

  TDuebelLesen FDuebel;
  TProduktLesen FProdukt;
  TZubehoerteilLesen FAnkerstange;
  std::vector<TProduktLesen> FDuebelProdukte;
  std::vector<TZubehoerteilLesen> FDuebelAnkerstangen;
  std::vector<TZubehoerteilLesen> FProduktZubehoer;

  TEingabeLesen FEingabe;
  const TErgebnis* FErgebnis = nullptr;
  TKatalogBericht FKatalogBericht;
  TKatalogBericht FProfilBericht;
};

}  // namespace velta::design
