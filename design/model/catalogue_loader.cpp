#include "design/model/catalogue_loader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

#include "design/model/catalogue_offer.h"
#include "design/model/catalogue_ranges.h"
#include "design/services/shared_folders.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"
#include "platform/files.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace velta::design {

namespace {

// Whatever stands at the file's place counts as there: a FIFO, a folder or a
// device is then refused by the reader with a clear error (and never blocks
// it), instead of passing for a missing file.
bool DateiVorhanden(const std::filesystem::path& p) {
  std::error_code ec;
  const auto st = std::filesystem::status(p, ec);
  return !ec && std::filesystem::exists(st);
}

std::filesystem::path Datei(const std::filesystem::path& ordner, std::u16string_view name) {
  return ordner / PathFromText(name);
}

// The name by which a catalogue record is known to people: the anchor's short
// name, the article's item name, else the object's name.
std::u16string RecordName(const store::TUniversalObject& o) {
  if (const store::TPropertyList_Short* props = o.ShortProps()) {
    for (const int32_t id : {DuebelId::KurzBezeichnung, DBItemId::ItemName}) {
      for (int32_t k = 0; k < props->Count(); ++k) {
        const store::TPropertyObject_Short* p = props->At(k);
        if (p->ID() == id && p->PropertyKind() != store::pkDouble) return p->GetValueAsString();
      }
    }
  }
  return o.Name();
}

// The first number of the record (and of its child records) that is not
// finite, as "the value 201 = NaN is not a finite number": a NaN compares
// false everywhere and would switch a check of the design off. Empty when
// every number is finite.
std::string NichtEndlich(const store::TUniversalObject& o) {
  if (const store::TPropertyList_Short* props = o.ShortProps()) {
    for (int32_t k = 0; k < props->Count(); ++k) {
      const store::TPropertyObject_Short* p = props->At(k);
      bool zahl = false;
      const double v = p->GetValueAsDouble(zahl);
      if (zahl && !std::isfinite(v)) {
        return "the value " + std::to_string(p->ID()) + " = " +
               (std::isnan(v) ? "NaN"
                : v < 0       ? "-infinity"
                              : "infinity") +
               " is not a finite number";
      }
    }
  }
  if (const store::TUniversalList* kinder = o.ChildList()) {
    for (int32_t n = 0; n < kinder->Count(); ++n) {
      const store::TUniversalObject* kind = kinder->GetItem(n);
      const std::string f = NichtEndlich(*kind);
      if (!f.empty()) {
        return "child record " + std::to_string(n + 1) + " \"" + platform::Utf16ToUtf8(RecordName(*kind)) + "\": " + f;
      }
    }
  }
  return {};
}

// Loads a list file when it exists. A file that cannot be read or whose
// image is damaged is refused whole (its list stays as it was) and added to
// the report with the store's account of the failure; false then.
bool LadeListe(store::TUniversalList& liste, const std::filesystem::path& ordner, std::u16string_view name,
               TKatalogBericht& bericht) {
  const std::filesystem::path datei = Datei(ordner, name);
  if (!DateiVorhanden(datei)) return true;
  std::string grund;
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(datei, store::kMaxImageFileSize);
    store::UniExceptionModeGuard fehler_werfen;
    if (liste.LoadImage(bytes, u"", nullptr, store::kMaxImageFileSize) == store::kLoadOk) return true;
    grund = "the file is no catalogue list";
  } catch (const store::EUniListError& e) {
    grund = platform::Utf16ToUtf8(e.Message());
  } catch (const std::exception& e) {
    grund = e.what();
  }
  // The store's texts end their lines in CR LF.
  std::erase(grund, '\r');
  bericht.dateien.emplace_back(name, grund);
  return false;
}

// At most this many records are named one by one in a paragraph.
constexpr size_t kGenannteRecords = 20;

// What becomes of a record: refused for its own values (a number that is not
// finite, a value outside its range), or left out because what it needs was
// refused or cannot be read; both empty for a record that stays.
struct TUrteil {
  std::string abgelehnt;
  std::string ausgelassen;
};

// One paragraph of the details: the file, how many records or entries, why,
// and each of them in file order.
std::string Absatz(std::u16string_view datei, const std::vector<std::string>& gruende, size_t anzahl,
                   const std::string& einer, const std::string& mehrere, const std::string& warum,
                   const char* art = "catalogue file") {
  std::string m = std::string("The ") + art + " \"" + platform::Utf16ToUtf8(datei) +
                  "\": " + (anzahl == 1 ? einer : std::to_string(anzahl) + " " + mehrere) + warum + ":";
  for (size_t i = 0; i < gruende.size() && i < kGenannteRecords; ++i) m += "\n" + gruende[i];
  if (anzahl > kGenannteRecords) m += "\n... and " + std::to_string(anzahl - kGenannteRecords) + " more.";
  return m;
}

// Removes, in one pass, every record of the list that `urteil` refuses or
// leaves out; names each in `namen` and adds a paragraph for the file that
// gives each refused record with its reason, and one for the records left
// out. `urteil` sees the list as loaded (indices before any removal).
template <typename Liste, typename Urteil>
void Aussortieren(Liste& liste, std::u16string_view datei, TKatalogBericht& bericht, std::vector<std::u16string>& namen,
                  Urteil urteil) {
  // The first records of each kind described, all counted.
  std::vector<std::string> abgelehnt, ausgelassen;
  size_t anzahl_abgelehnt = 0, anzahl_ausgelassen = 0;
  liste.DeleteIf([&](int32_t n) {
    const TUrteil u = urteil(liste, n);
    if (u.abgelehnt.empty() && u.ausgelassen.empty()) return false;
    const std::u16string name = RecordName(*liste.At(n));
    const bool verweigert = !u.abgelehnt.empty();
    std::vector<std::string>& gruende = verweigert ? abgelehnt : ausgelassen;
    ++(verweigert ? anzahl_abgelehnt : anzahl_ausgelassen);
    if (gruende.size() < kGenannteRecords) {
      gruende.push_back("record " + std::to_string(n + 1) + " \"" + platform::Utf16ToUtf8(name) +
                        "\": " + (verweigert ? u.abgelehnt : u.ausgelassen) + ".");
    }
    namen.push_back(name);
    return true;
  });
  if (anzahl_abgelehnt != 0) {
    bericht.details.push_back(Absatz(datei, abgelehnt, anzahl_abgelehnt, "one record is", "records are",
                                     " refused, their values lie outside the ranges the design methods allow"));
  }
  if (anzahl_ausgelassen != 0) {
    bericht.details.push_back(Absatz(datei, ausgelassen, anzahl_ausgelassen, "one anchor is", "anchors are",
                                     " no longer offered, what they are linked to was refused or cannot be read"));
  }
}

// The verdict on an article, accessory, rod or profile: its own values.
template <typename Pruefe>
TUrteil EigeneWerte(const store::TUniversalObject& o, Pruefe pruefe) {
  std::string f = NichtEndlich(o);
  if (f.empty()) f = pruefe();
  return {f, {}};
}

// Loads a link table when its file exists, its keys and values checked
// against the records they must name. A file that cannot be read or whose
// frame is damaged is refused whole (the table stays as it was) and added to
// the report; false then. Entries the table refused alone get a paragraph of
// the details.
bool LadeVerknuepfung(LinkTable& tabelle, const std::filesystem::path& ordner, std::u16string_view name,
                      const LinkRecords& arten, TKatalogBericht& bericht) {
  const std::filesystem::path datei = Datei(ordner, name);
  if (!DateiVorhanden(datei)) {
    tabelle.Clear();
    return true;
  }
  try {
    tabelle.LoadFromFile(datei, &arten);
  } catch (const std::exception& e) {
    bericht.dateien.emplace_back(name, e.what());
    return false;
  }
  const RefusedEntries& r = tabelle.Refused();
  if (!r.Empty()) {
    const char* warum = r.stray == 0         ? " refused for holding no GUID"
                        : r.stray == r.count ? " refused for naming no catalogue record of the kind expected"
                                             : " refused for holding no GUID or naming no catalogue record of the kind "
                                               "expected";
    bericht.details.push_back(Absatz(name, r.reasons, r.count, "one entry is", "entries are", warum, "link table"));
  }
  return true;
}

// Whether a link names a record that exists.
bool Verknuepft(const std::vector<Guid>& links, const TKatalogAuswahl::GuidSet& vorhanden) {
  return std::any_of(links.begin(), links.end(), [&](const Guid& g) { return vorhanden.count(g) != 0; });
}

// The GUIDs of the records of a list, by index.
template <typename R>
std::vector<Guid> GuidsDerListe(const TKatalogListe<R>& liste) {
  std::vector<Guid> guids(static_cast<size_t>(liste.Count()));
  for (int32_t i = 0; i < liste.Count(); ++i) guids[static_cast<size_t>(i)] = liste.Record(i).GUID();
  return guids;
}

// The GUIDs as a set (the all-zero GUID names nothing).
TKatalogAuswahl::GuidSet Menge(const std::vector<Guid>& guids) {
  TKatalogAuswahl::GuidSet menge;
  menge.reserve(guids.size());
  for (const Guid& g : guids) {
    if (!g.IsNull()) menge.insert(g);
  }
  return menge;
}

// The GUIDs to read a table's damaged texts against: none when it refused
// nothing.
const std::vector<Guid>& ZumLesen(const LinkTable& tabelle, const std::vector<Guid>& guids) {
  static const std::vector<Guid> keine;
  return tabelle.Refused().Empty() ? keine : guids;
}

// The reasons an anchor lacks its articles or rods when every one it is
// linked to was refused.
constexpr const char* kArtikelVerweigert = "the articles it is linked to were refused";
constexpr const char* kStangenVerweigert = "the anchor rods it is linked to were refused";

// One link table of what an anchor needs (its articles, its anchor rods),
// with the files behind it, whether they could be read and what the table
// held before its damage.
struct TVerknuepfungsSchaden {
  const LinkTable& tabelle;
  bool tabelle_lesbar;
  bool liste_lesbar;  // the file of the records the table links to
  std::u16string_view tabelle_datei;
  std::u16string_view liste_datei;
  const char* was;  // "articles", "anchor rods"
  const TVorher& vorher;

  // Why an anchor that the undamaged catalogue offers lacks what this table
  // links it to; empty when this is not what it lacks.
  std::string Grund(const Guid& duebel, const TKatalogAuswahl::GuidSet& vorhanden,
                    const TKatalogAuswahl::GuidSet& alle) const {
    const std::vector<Guid> links = tabelle.Values(duebel);
    if (Verknuepft(links, vorhanden)) return {};
    const std::string w(was);
    const std::string t = platform::Utf16ToUtf8(tabelle_datei);
    if (Verknuepft(links, alle)) return "the " + w + " it is linked to were refused";
    if (!liste_lesbar && !links.empty()) {
      return "its " + w + " are in \"" + platform::Utf16ToUtf8(liste_datei) + "\", which cannot be read";
    }
    if (!tabelle_lesbar) return "\"" + t + "\", which links it to its " + w + ", cannot be read";
    if (const auto it = vorher.namen.find(duebel); it != vorher.namen.end()) {
      return "its entry in \"" + t + "\" was refused, its name \"" + it->second.text + "\" " +
             (it->second.fremd ? "names no anchor" : "is not a GUID");
    }
    if (tabelle.Refused().stray_keys.count(duebel) != 0) {
      return "its entry in \"" + t + "\" names " + w + " that \"" + platform::Utf16ToUtf8(liste_datei) +
             "\" does not hold";
    }
    if (tabelle.Refused().keys.count(duebel) != 0) return "its entry in \"" + t + "\" holds " + w + " that are no GUID";
    if (vorher.Frei(tabelle, duebel)) {
      const char* schluessel = !vorher.frei_fremd       ? "is no GUID"
                               : !vorher.frei_ohne_guid ? "names no anchor"
                                                        : "is no GUID or names no anchor";
      return "it has no entry in \"" + t + "\", where an entry whose key " + schluessel + " was refused";
    }
    return {};
  }
};

// The verdict on each record of the list: why it is refused for its own
// values, empty for one that is not.
template <typename Liste, typename Pruefe>
std::vector<std::string> EigeneUrteile(const Liste& liste, Pruefe pruefe) {
  std::vector<std::string> urteile(static_cast<size_t>(liste.Count()));
  for (int32_t n = 0; n < liste.Count(); ++n) urteile[static_cast<size_t>(n)] = pruefe(liste, n);
  return urteile;
}

std::vector<bool> Gesetzt(const std::vector<std::string>& urteile) {
  std::vector<bool> b(urteile.size());
  for (size_t i = 0; i < urteile.size(); ++i) b[i] = !urteile[i].empty();
  return b;
}

// A paragraph of the details for the records of the list that `grund`
// describes (an empty text: not this record), each with its reason when
// `mit_grund`.
template <typename Liste, typename Grund>
void Nennen(const Liste& liste, std::u16string_view datei, TKatalogBericht& bericht, const std::string& einer,
            const std::string& mehrere, const std::string& warum, bool mit_grund, Grund grund) {
  std::vector<std::string> zeilen;
  size_t anzahl = 0;
  for (int32_t n = 0; n < liste.Count(); ++n) {
    const std::string g = grund(n);
    if (g.empty()) continue;
    ++anzahl;
    if (zeilen.size() < kGenannteRecords) {
      zeilen.push_back("record " + std::to_string(n + 1) + " \"" + platform::Utf16ToUtf8(RecordName(*liste.At(n))) +
                       "\"" + (mit_grund ? ": " + g : std::string()) + ".");
    }
  }
  if (anzahl != 0) bericht.details.push_back(Absatz(datei, zeilen, anzahl, einer, mehrere, warum));
}

// The names of the records that the undamaged catalogue offers and the
// loaded one does not, in file order, each name once.
template <typename Liste>
void Verloren(const Liste& liste, const std::vector<bool>& vorher, const std::vector<bool>& jetzt,
              std::vector<std::u16string>& namen) {
  std::set<std::u16string> genannt;
  for (int32_t n = 0; n < liste.Count(); ++n) {
    const size_t i = static_cast<size_t>(n);
    if (!vorher[i] || jetzt[i]) continue;
    std::u16string name = RecordName(*liste.At(n));
    if (genannt.insert(name).second) namen.push_back(std::move(name));
  }
}

// The best of the candidates on a clamping thickness (first-wins rule).
template <typename R, typename Dicke>
R BesteNachKlemmdicke(const std::vector<R>& kandidaten, double t_req, Dicke dicke) {
  if (kandidaten.empty()) return R();
  R best = kandidaten.front();
  double tb = dicke(best);
  for (size_t i = 1; i < kandidaten.size(); ++i) {
    const double tc = dicke(kandidaten[i]);
    if ((tc > tb && tb < t_req) || (tc < tb && tc >= t_req)) {
      best = kandidaten[i];
      tb = tc;
    }
  }
  return best;
}

}  // namespace

std::filesystem::path KatalogDatenOrdner() { return PathFromText(GetCommonFilesDir() + u"Velta Shared/Daten/"); }

std::filesystem::path KatalogBilderOrdner() { return PathFromText(GetCommonFilesDir() + u"Velta Shared/Bilder/"); }

std::filesystem::path KatalogBildDatei(const std::filesystem::path& bilder_ordner, std::u16string_view bilddateiname) {
  if (!platform::IsPlainFileName(bilddateiname)) return {};
  return Datei(bilder_ordner, bilddateiname);
}

std::filesystem::path KatalogBildDatei(std::u16string_view bilddateiname) {
  return KatalogBildDatei(KatalogBilderOrdner(), bilddateiname);
}

int32_t ProfilTypID(TProfil p) {
  switch (p) {
    case pf_I: return ProfilTypID_I;
    case pf_IPE: return ProfilTypID_IPE;
    case pf_IPEo: return ProfilTypID_IPEo;
    case pf_IPEv: return ProfilTypID_IPEv;
    case pf_HEA: return ProfilTypID_HEA;
    case pf_HEB: return ProfilTypID_HEB;
    case pf_HEM: return ProfilTypID_HEM;
    case pf_RohrKreis: return ProfilTypID_RohrKreis;
    case pf_RohrQuadrat: return ProfilTypID_RohrQuadrat;
    case pf_RohrRechteck: return ProfilTypID_RohrRechteck;
    case pf_StabFlach: return ProfilTypID_StabFlach;
    case pf_StabVierkant: return ProfilTypID_StabVierkant;
    default: return 0;
  }
}

TKatalogAuswahl::TKatalogAuswahl()
    : FDuebelListe(std::make_unique<TDuebelListe>()),
      FProduktListe(std::make_unique<TProduktListe>()),
      FZubehoerListe(std::make_unique<TZubehoerListe>()),
      FProfilListe(std::make_unique<store::TUniversalList>()) {}

TKatalogAuswahl::~TKatalogAuswahl() = default;

// ---- loading --------------------------------------------------------------------------------

void TKatalogAuswahl::LadeKatalog() { LadeKatalog(KatalogDatenOrdner()); }

void TKatalogAuswahl::LadeKatalog(const std::filesystem::path& ordner) {
  // The current choice refers into the lists, which loading replaces.
  FDuebel = TDuebel();
  FProdukt = TProdukt();
  FAnkerstange = TZubehoerteil();
  FDuebelProdukte.clear();
  FDuebelAnkerstangen.clear();
  FProduktZubehoer.clear();

  FKatalogBericht = {};
  TKatalogBericht& bericht = FKatalogBericht;
  const bool duebel_lesbar = LadeListe(*FDuebelListe, ordner, kDuebelDatei, bericht);
  const bool zubehoer_lesbar = LadeListe(*FZubehoerListe, ordner, kZubehoerDatei, bericht);
  const bool produkte_lesbar = LadeListe(*FProduktListe, ordner, kProdukteDatei, bericht);
  std::vector<Guid> duebel_guids = GuidsDerListe(*FDuebelListe), produkte_guids = GuidsDerListe(*FProduktListe),
                    zubehoer_guids = GuidsDerListe(*FZubehoerListe);
  // A link names a record of its table's kind or is refused: the GUIDs of
  // every record of each file that could be read (those refused for their
  // own values too: their links are taken and name them). Anchor rods and
  // accessories share one file and no mark tells them apart.
  const GuidSet alle_duebel = Menge(duebel_guids), alle_produkte = Menge(produkte_guids),
                alle_teile = Menge(zubehoer_guids);
  // A file that is missing is passed over without a word, as its links
  // are: the pruning then drops the anchors that need its records.
  const auto geprueft = [&](std::u16string_view datei, bool lesbar) {
    return lesbar && DateiVorhanden(Datei(ordner, datei));
  };
  const bool duebel_geprueft = geprueft(kDuebelDatei, duebel_lesbar),
             produkte_geprueft = geprueft(kProdukteDatei, produkte_lesbar),
             zubehoer_geprueft = geprueft(kZubehoerDatei, zubehoer_lesbar);
  const auto art = [](std::string_view name, bool geprueft, const GuidSet& guids) {
    return LinkRecordKind{name, geprueft ? &guids : nullptr};
  };
  const LinkRecordKind anker = art("anchor", duebel_geprueft, alle_duebel),
                       artikel = art("article", produkte_geprueft, alle_produkte),
                       teil = art("anchor rod or accessory", zubehoer_geprueft, alle_teile);
  const LinkRecords artikel_arten{anker, artikel, {teil}};
  const LinkRecords stangen_arten{anker, art("anchor rod", zubehoer_geprueft, alle_teile), {artikel}};
  const LinkRecords zubehoer_arten{artikel, art("accessory", zubehoer_geprueft, alle_teile), {anker}};
  const bool artikel_links_lesbar =
      LadeVerknuepfung(FMapping_Duebel_Produkt, ordner, TMapping_Duebel_Produkt::kFileName, artikel_arten, bericht);
  const bool stangen_links_lesbar = LadeVerknuepfung(FMapping_Duebel_Ankerstange, ordner,
                                                     TMapping_Duebel_Ankerstange::kFileName, stangen_arten, bericht);
  const bool zubehoer_links_lesbar = LadeVerknuepfung(
      FMapping_Produkt_Zubehoerteil, ordner, TMapping_Produkt_Zubehoerteil::kFileName, zubehoer_arten, bericht);

  // A record with a number that is not finite or a value outside its range
  // never reaches a design: it is refused alone, named with the value.
  // Articles and rods first; an anchor's kind, method and steel, which the
  // pruning reads, always, and its other values only where the pruning
  // keeps it (an anchor that cannot be offered anyway is dropped without a
  // word, whatever its values).
  TKatalogStand stand{*FDuebelListe,
                      *FProduktListe,
                      *FZubehoerListe,
                      std::move(duebel_guids),
                      std::move(produkte_guids),
                      std::move(zubehoer_guids),
                      {},
                      {},
                      {},
                      {},
                      produkte_lesbar,
                      zubehoer_lesbar};
  const std::vector<std::string> zubehoer_urteil =
      EigeneUrteile(*FZubehoerListe, [](const TZubehoerListe& l, int32_t n) {
        return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); }).abgelehnt;
      });
  const std::vector<std::string> produkt_urteil = EigeneUrteile(*FProduktListe, [](const TProduktListe& l, int32_t n) {
    return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); }).abgelehnt;
  });
  stand.zubehoer_verweigert = Gesetzt(zubehoer_urteil);
  stand.produkte_verweigert = Gesetzt(produkt_urteil);
  // The GUIDs of the articles and rods that remain, gathered once.
  GuidSet produkte, stangen;
  const auto sammeln = [](const std::vector<Guid>& guids, const std::vector<bool>& verweigert, GuidSet& bleiben) {
    for (size_t n = 0; n < guids.size(); ++n) {
      if (!guids[n].IsNull() && !verweigert[n]) bleiben.insert(guids[n]);
    }
  };
  sammeln(stand.produkte_guids, stand.produkte_verweigert, produkte);
  sammeln(stand.zubehoer_guids, stand.zubehoer_verweigert, stangen);
  stand.duebel_art_unbekannt.assign(static_cast<size_t>(FDuebelListe->Count()), false);
  const std::vector<std::string> duebel_urteil = EigeneUrteile(*FDuebelListe, [&](const TDuebelListe& l, int32_t n) {
    const TDuebelLesen d = l.Record(n);
    const std::string art = KatalogArtAusserhalb(d);
    stand.duebel_art_unbekannt[static_cast<size_t>(n)] = !art.empty();
    std::string f = NichtEndlich(*l.At(n));
    if (f.empty()) f = art;
    if (f.empty() && Anbietbar(d, produkte, stangen)) f = KatalogWertAusserhalb(d);
    return f;
  });
  stand.duebel_verweigert = Gesetzt(duebel_urteil);

  // What the catalogue offers as loaded, and what it would offer undamaged:
  // the difference is what the damage took away.
  const TVorher artikel_vorher =
      Vorher(FMapping_Duebel_Produkt, artikel_links_lesbar, ZumLesen(FMapping_Duebel_Produkt, stand.duebel_guids),
             ZumLesen(FMapping_Duebel_Produkt, stand.produkte_guids));
  const TVorher stangen_vorher = Vorher(FMapping_Duebel_Ankerstange, stangen_links_lesbar,
                                        ZumLesen(FMapping_Duebel_Ankerstange, stand.duebel_guids),
                                        ZumLesen(FMapping_Duebel_Ankerstange, stand.zubehoer_guids));
  const TVorher zubehoer_vorher = Vorher(FMapping_Produkt_Zubehoerteil, zubehoer_links_lesbar,
                                         ZumLesen(FMapping_Produkt_Zubehoerteil, stand.produkte_guids),
                                         ZumLesen(FMapping_Produkt_Zubehoerteil, stand.zubehoer_guids));
  // An undamaged catalogue (every file read, nothing refused) lost nothing.
  const auto einer = [](const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); };
  const bool beschaedigt =
      !bericht.dateien.empty() || einer(stand.duebel_verweigert) || einer(stand.produkte_verweigert) ||
      einer(stand.zubehoer_verweigert) || !FMapping_Duebel_Produkt.Refused().Empty() ||
      !FMapping_Duebel_Ankerstange.Refused().Empty() || !FMapping_Produkt_Zubehoerteil.Refused().Empty();
  TAngebot jetzt, vorher;
  if (beschaedigt) {
    jetzt = Angebot(stand, {FMapping_Duebel_Produkt}, {FMapping_Duebel_Ankerstange}, {FMapping_Produkt_Zubehoerteil},
                    false);
    vorher = Angebot(stand, {FMapping_Duebel_Produkt, &artikel_vorher}, {FMapping_Duebel_Ankerstange, &stangen_vorher},
                     {FMapping_Produkt_Zubehoerteil, &zubehoer_vorher}, true);
  } else {
    for (TAngebot* a : {&jetzt, &vorher}) {
      a->duebel.assign(stand.duebel_guids.size(), false);
      a->produkte.assign(stand.produkte_guids.size(), false);
      a->zubehoer.assign(stand.zubehoer_guids.size(), false);
    }
  }

  // The details: the records refused, then what is no longer offered.
  const auto abgelehnt = [&bericht](const auto& liste, std::u16string_view datei, const std::vector<std::string>& u) {
    Nennen(liste, datei, bericht, "one record is", "records are",
           " refused, their values lie outside the ranges the design methods allow", true,
           [&u](int32_t n) { return u[static_cast<size_t>(n)]; });
  };
  abgelehnt(*FZubehoerListe, kZubehoerDatei, zubehoer_urteil);
  abgelehnt(*FProduktListe, kProdukteDatei, produkt_urteil);
  abgelehnt(*FDuebelListe, kDuebelDatei, duebel_urteil);
  const TVerknuepfungsSchaden artikel_links{
      FMapping_Duebel_Produkt, artikel_links_lesbar, produkte_lesbar, TMapping_Duebel_Produkt::kFileName,
      kProdukteDatei,          "articles",           artikel_vorher};
  const TVerknuepfungsSchaden stangen_links{FMapping_Duebel_Ankerstange,
                                            stangen_links_lesbar,
                                            zubehoer_lesbar,
                                            TMapping_Duebel_Ankerstange::kFileName,
                                            kZubehoerDatei,
                                            "anchor rods",
                                            stangen_vorher};
  Nennen(*FDuebelListe, kDuebelDatei, bericht, "one anchor is", "anchors are",
         " no longer offered, what they are linked to was refused or cannot be read", true, [&](int32_t n) {
           const size_t i = static_cast<size_t>(n);
           if (!vorher.duebel[i] || jetzt.duebel[i] || stand.duebel_verweigert[i]) return std::string();
           const TDuebelLesen d = FDuebelListe->Record(n);
           const Guid& g = stand.duebel_guids[i];
           const std::string artikel_grund = artikel_links.Grund(g, produkte, alle_produkte);
           const bool braucht_stange = d.Typ() == dtVerbund && d.Material() != CommonTypes::mtBSt500S;
           const std::string stangen_grund =
               braucht_stange ? stangen_links.Grund(g, stangen, alle_teile) : std::string();
           if (artikel_grund == kArtikelVerweigert && stangen_grund == kStangenVerweigert) {
             return std::string("the articles and the anchor rods it is linked to were refused");
           }
           if (artikel_grund.empty() && stangen_grund.empty()) {
             return std::string("what it is linked to was refused or cannot be read");
           }
           return artikel_grund.empty()   ? stangen_grund
                  : stangen_grund.empty() ? artikel_grund
                                          : artikel_grund + "; " + stangen_grund;
         });
  const auto nicht_mehr = [&bericht](const auto& liste, std::u16string_view datei, const std::vector<bool>& v,
                                     const std::vector<bool>& j, const std::vector<bool>& verweigert) {
    Nennen(liste, datei, bericht, "one record is", "records are",
           " no longer offered, what they belong to or what links them was refused or cannot be read", false,
           [&](int32_t n) {
             const size_t i = static_cast<size_t>(n);
             return v[i] && !j[i] && !verweigert[i] ? std::string("lost") : std::string();
           });
  };
  nicht_mehr(*FProduktListe, kProdukteDatei, vorher.produkte, jetzt.produkte, stand.produkte_verweigert);
  nicht_mehr(*FZubehoerListe, kZubehoerDatei, vorher.zubehoer, jetzt.zubehoer, stand.zubehoer_verweigert);

  // The message names what is no longer offered; when no anchor is left it
  // says so. What a link table that cannot be read held is not known: the
  // message names nothing that only it could have offered (that may never
  // have been offered), but says what can no longer be offered at all
  // without it; the details above keep every record it could have offered.
  bericht.keine_duebel = !duebel_lesbar || (jetzt.KeinDuebel() && !vorher.KeinDuebel());
  bericht.keine_stangen = !stangen_links_lesbar;
  bericht.kein_zubehoer = !zubehoer_links_lesbar;
  if (!bericht.keine_duebel) {
    const TVorher unbekannt;  // a table that cannot be read: no link of it counts
    const TAngebot gewiss =
        !beschaedigt || (artikel_links_lesbar && stangen_links_lesbar && zubehoer_links_lesbar)
            ? vorher
            : Angebot(stand, {FMapping_Duebel_Produkt, artikel_links_lesbar ? &artikel_vorher : &unbekannt},
                      {FMapping_Duebel_Ankerstange, stangen_links_lesbar ? &stangen_vorher : &unbekannt},
                      {FMapping_Produkt_Zubehoerteil, zubehoer_links_lesbar ? &zubehoer_vorher : &unbekannt}, true);
    Verloren(*FDuebelListe, gewiss.duebel, jetzt.duebel, bericht.duebel);
    Verloren(*FProduktListe, gewiss.produkte, jetzt.produkte, bericht.artikel);
    Verloren(*FZubehoerListe, gewiss.zubehoer, jetzt.zubehoer, bericht.zubehoer);
  }

  FZubehoerListe->DeleteIf([&](int32_t n) { return stand.zubehoer_verweigert[static_cast<size_t>(n)]; });
  FProduktListe->DeleteIf([&](int32_t n) { return stand.produkte_verweigert[static_cast<size_t>(n)]; });
  FDuebelListe->DeleteIf([&](int32_t n) { return stand.duebel_verweigert[static_cast<size_t>(n)]; });
  PruneDuebel(produkte, stangen);
  KatalogBerichtMelden(bericht);
}

std::vector<TProduktLesen> TKatalogAuswahl::VerknuepfteProdukte(const TDuebelLesen& d) const {
  const std::vector<Guid> guids = FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID());
  return std::as_const(*FProduktListe).GetProdukteByGUID(guids);
}

std::vector<TZubehoerteilLesen> TKatalogAuswahl::VerknuepfteAnkerstangen(const TDuebelLesen& d) const {
  const std::vector<Guid> guids = FMapping_Duebel_Ankerstange.GetAnkerstangenFuerDuebel(d.GUID());
  return std::as_const(*FZubehoerListe).GetZubehoerteileByGuid(guids);
}

bool TKatalogAuswahl::Anbietbar(const TDuebelLesen& d, const GuidSet& produkte, const GuidSet& stangen) const {
  switch (d.Typ()) {
    case dtSpreizKraft:
    case dtSpreizWeg: return Verknuepft(FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID()), produkte);
    case dtVerbund:
      return Verknuepft(FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID()), produkte) &&
             (Verknuepft(FMapping_Duebel_Ankerstange.GetAnkerstangenFuerDuebel(d.GUID()), stangen) ||
              d.Material() == CommonTypes::mtBSt500S);
    default: return false;
  }
}

void TKatalogAuswahl::PruneDuebel(const GuidSet& produkte, const GuidSet& stangen) {
  // Each link is checked against the sets in constant time and the anchors
  // that cannot be offered go in one pass: the catalogue loads in time
  // linear in its size.
  FDuebelListe->DeleteIf([&](int32_t i) {
    const TDuebelLesen d = FDuebelListe->Record(i);
    const bool bleibt = Anbietbar(d, produkte, stangen);
    if (!bleibt && FDuebel == d) FDuebel = TDuebelLesen();
    return !bleibt;
  });
}

void TKatalogAuswahl::LadeProfile() { LadeProfile(KatalogDatenOrdner()); }

void TKatalogAuswahl::LadeProfile(const std::filesystem::path& ordner) {
  FProfilAuswahl.clear();
  FProfilBericht = {};
  FProfilBericht.keine_profile = !LadeListe(*FProfilListe, ordner, kProfileDatei, FProfilBericht);
  Aussortieren(*FProfilListe, kProfileDatei, FProfilBericht, FProfilBericht.profile,
               [](const store::TUniversalList& l, int32_t n) {
                 return EigeneWerte(*l.At(n), [&] { return ProfilWertAusserhalb(*l.At(n)); });
               });
  const platform::UniFormatSettings& fs = platform::UniFormat();
  for (int32_t i = 0; i < FProfilListe->Count(); ++i) {
    store::TUniversalObject* p = FProfilListe->At(i);
    double h = 0, b = 0, t = 0;
    store::GetShortProp_Double(p, ProfilId_Hoehe, h);
    store::GetShortProp_Double(p, ProfilId_Breite, b);
    store::GetShortProp_Double(p, ProfilId_Dicke, t);
    p->SetName(p->Name() + u" (" + AllgemeineZahl(h, fs.DecimalSeparator) + u" x " +
               AllgemeineZahl(b, fs.DecimalSeparator) + u" x " + AllgemeineZahl(t, fs.DecimalSeparator) + u")");
  }
  KatalogBerichtMelden(FProfilBericht);
}

void TKatalogAuswahl::FiltereProfile() {
  FProfilAuswahl.clear();
  const int32_t typ = ProfilTypID(FEingabe ? FEingabe.ProfilTyp() : pf_Kein);
  for (int32_t i = 0; i < FProfilListe->Count(); ++i) {
    if (FProfilListe->At(i)->TypID() == typ) FProfilAuswahl.push_back(FProfilListe->At(i));
  }
}

// ---- selection ------------------------------------------------------------------------------

double TKatalogAuswahl::ErforderlicheKlemmdicke() const {
  if (!FEingabe) return 0.0;
  return FEingabe.AnkerplattenDicke() + FEingabe.e1();
}

double TKatalogAuswahl::NutzbareKlemmdicke(const TZubehoerteilLesen& stange) const {
  if (stange.tfix() > 0) return stange.tfix();
  const double hef = FErgebnis != nullptr ? FErgebnis->hef : 0.0;
  return static_cast<double>(stange.Laenge()) - stange.UeberstandsLaenge() - hef;
}

TProduktLesen TKatalogAuswahl::GetBestesProdukt(const std::vector<TProduktLesen>& produkte) const {
  return BesteNachKlemmdicke(produkte, ErforderlicheKlemmdicke(),
                             [](const TProduktLesen& p) { return static_cast<double>(p.tfix()); });
}

TZubehoerteilLesen TKatalogAuswahl::GetBesteAnkerstange(const std::vector<TZubehoerteilLesen>& stangen,
                                                        bool laengste_stange) const {
  if (stangen.empty()) return TZubehoerteilLesen();
  if (laengste_stange) {
    TZubehoerteilLesen best = stangen.front();
    for (const TZubehoerteilLesen& s : stangen) {
      if (s.Laenge() > best.Laenge()) best = s;
    }
    return best;
  }
  return BesteNachKlemmdicke(stangen, ErforderlicheKlemmdicke(),
                             [this](const TZubehoerteilLesen& s) { return NutzbareKlemmdicke(s); });
}

void TKatalogAuswahl::AktualisiereProdukte() {
  FDuebelProdukte.clear();
  if (!FDuebel) return;
  FDuebelProdukte = VerknuepfteProdukte(FDuebel);
  TProduktLesen wahl;
  if (!FDuebelProdukte.empty()) {
    const Guid gespeichert = FEingabe ? FEingabe.ProduktGUID() : Guid{};
    for (const TProduktLesen& p : FDuebelProdukte) {
      if (!gespeichert.IsNull() && p.GUID() == gespeichert) {
        wahl = p;
        break;
      }
    }
    if (!wahl) wahl = GetBestesProdukt(FDuebelProdukte);
  }
  FProdukt = wahl;
}

void TKatalogAuswahl::AktualisiereAnkerstangen(bool laengste_stange) {
  FDuebelAnkerstangen.clear();
  if (!FDuebel) return;
  FDuebelAnkerstangen = VerknuepfteAnkerstangen(FDuebel);
  TZubehoerteilLesen wahl;
  if (!FDuebelAnkerstangen.empty()) {
    const Guid gespeichert = FEingabe ? FEingabe.AnkerstangeGUID() : Guid{};
    for (const TZubehoerteilLesen& s : FDuebelAnkerstangen) {
      if (!gespeichert.IsNull() && s.GUID() == gespeichert) {
        wahl = s;
        break;
      }
    }
    if (!wahl) wahl = GetBesteAnkerstange(FDuebelAnkerstangen, laengste_stange);
  }
  FAnkerstange = wahl;
}

void TKatalogAuswahl::AktualisiereZubehoer() {
  FProduktZubehoer.clear();
  if (!FProdukt) return;
  const std::vector<Guid> guids = FMapping_Produkt_Zubehoerteil.GetZubehoerteileFuerProdukt(FProdukt.GUID());
  // The accessories already taken, by item name and German designation with
  // the letters A to Z in one case: a repeat is found without comparing it
  // with every accessory before it.
  std::set<std::pair<std::u16string, std::u16string>> vorhanden;
  for (const TZubehoerteilLesen& z : FZubehoerListe->GetZubehoerteileByGuid(guids)) {
    if (!z.Aktiv()) continue;
    if (vorhanden.insert(ZubehoerSchluessel(z)).second) {
      FProduktZubehoer.push_back(z);
    }
  }
}

}  // namespace velta::design
