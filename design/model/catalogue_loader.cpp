#include "design/model/catalogue_loader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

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

// Loads a link table when its file exists. A file that cannot be read or
// whose frame is damaged is refused whole (the table stays as it was) and
// added to the report; false then. Entries the table refused alone get a
// paragraph of the details.
bool LadeVerknuepfung(LinkTable& tabelle, const std::filesystem::path& ordner, std::u16string_view name,
                      TKatalogBericht& bericht) {
  const std::filesystem::path datei = Datei(ordner, name);
  if (!DateiVorhanden(datei)) {
    tabelle.Clear();
    return true;
  }
  try {
    tabelle.LoadFromFile(datei);
  } catch (const std::exception& e) {
    bericht.dateien.emplace_back(name, e.what());
    return false;
  }
  const RefusedEntries& r = tabelle.Refused();
  if (!r.Empty()) {
    bericht.details.push_back(
        Absatz(name, r.reasons, r.count, "one entry is", "entries are", " refused for holding no GUID", "link table"));
  }
  return true;
}

// The GUIDs of the list's records (the all-zero GUID, which names nothing
// and is what a record without a readable GUID reads as, left out).
template <typename R>
TKatalogAuswahl::GuidSet VorhandeneGuids(const TKatalogListe<R>& liste) {
  TKatalogAuswahl::GuidSet guids;
  guids.reserve(static_cast<size_t>(liste.Count()));
  for (int32_t i = 0; i < liste.Count(); ++i) {
    const Guid g = liste.Record(i).GUID();
    if (!g.IsNull()) guids.insert(g);
  }
  return guids;
}

// Whether a link names a record that exists.
bool Verknuepft(const std::vector<Guid>& links, const TKatalogAuswahl::GuidSet& vorhanden) {
  return std::any_of(links.begin(), links.end(), [&](const Guid& g) { return vorhanden.count(g) != 0; });
}

// The text with the letters a to z in upper case (other letters as they are):
// two texts that differ at most in the case of A to Z give the same text.
std::u16string OhneAsciiGross(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return s;
}

// The reasons an anchor lacks its articles or rods when every one it is
// linked to was refused.
constexpr const char* kArtikelVerweigert = "the articles it is linked to were refused";
constexpr const char* kStangenVerweigert = "the anchor rods it is linked to were refused";

// One link table of what an anchor needs (its articles, its anchor rods),
// with the files behind it and whether they could be read.
struct TVerknuepfungsSchaden {
  const LinkTable& tabelle;
  bool tabelle_lesbar;
  bool liste_lesbar;  // the file of the records the table links to
  std::u16string_view tabelle_datei;
  std::u16string_view liste_datei;
  const char* was;  // "articles", "anchor rods"

  bool Beschaedigt() const { return !tabelle_lesbar || !tabelle.Refused().Empty(); }

  // Why an anchor lacks what this table links it to, when it is for
  // something refused or damaged; empty when it simply has none (or only
  // links to records that were never there).
  std::string Grund(const Guid& duebel, const std::vector<Guid>& links, const TKatalogAuswahl::GuidSet& alle) const {
    const std::string w(was);
    if (Verknuepft(links, alle)) return "the " + w + " it is linked to were refused";
    if (!liste_lesbar && !links.empty()) {
      return "its " + w + " are in \"" + platform::Utf16ToUtf8(liste_datei) + "\", which cannot be read";
    }
    if (!tabelle_lesbar) {
      return "\"" + platform::Utf16ToUtf8(tabelle_datei) + "\", which links it to its " + w + ", cannot be read";
    }
    if (tabelle.Refused().keys.count(duebel) != 0) {
      return "its entry in \"" + platform::Utf16ToUtf8(tabelle_datei) + "\" holds " + w + " that are no GUID";
    }
    if (links.empty() && tabelle.Refused().without_key != 0) {
      return "it has no entry in \"" + platform::Utf16ToUtf8(tabelle_datei) +
             "\", where an entry whose key is no GUID was refused";
    }
    return {};
  }
};

// Names every record of the list that none of the tables links to: after a
// damaged link entry it may be what that entry held.
template <typename Liste>
void Unverknuepfte(const Liste& liste, std::u16string_view datei, std::initializer_list<const LinkTable*> tabellen,
                   TKatalogBericht& bericht, std::vector<std::u16string>& namen) {
  TKatalogAuswahl::GuidSet verknuepft;
  for (const LinkTable* t : tabellen) {
    for (const auto& [schluessel, werte] : t->Data()) verknuepft.insert(werte.begin(), werte.end());
  }
  std::vector<std::string> gruende;
  size_t anzahl = 0;
  for (int32_t n = 0; n < liste.Count(); ++n) {
    if (verknuepft.count(liste.Record(n).GUID()) != 0) continue;
    const std::u16string name = RecordName(*liste.At(n));
    namen.push_back(name);
    ++anzahl;
    if (gruende.size() < kGenannteRecords) {
      gruende.push_back("record " + std::to_string(n + 1) + " \"" + platform::Utf16ToUtf8(name) + "\".");
    }
  }
  if (anzahl != 0) {
    bericht.details.push_back(Absatz(datei, gruende, anzahl, "one record is", "records are",
                                     " linked to nothing, a damaged link entry may have held them"));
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
  bericht.keine_duebel = !duebel_lesbar;
  const TVerknuepfungsSchaden artikel_links{
      FMapping_Duebel_Produkt,
      LadeVerknuepfung(FMapping_Duebel_Produkt, ordner, TMapping_Duebel_Produkt::kFileName, bericht),
      produkte_lesbar,
      TMapping_Duebel_Produkt::kFileName,
      kProdukteDatei,
      "articles"};
  const TVerknuepfungsSchaden stangen_links{
      FMapping_Duebel_Ankerstange,
      LadeVerknuepfung(FMapping_Duebel_Ankerstange, ordner, TMapping_Duebel_Ankerstange::kFileName, bericht),
      zubehoer_lesbar,
      TMapping_Duebel_Ankerstange::kFileName,
      kZubehoerDatei,
      "anchor rods"};
  const bool zubehoer_links_lesbar =
      LadeVerknuepfung(FMapping_Produkt_Zubehoerteil, ordner, TMapping_Produkt_Zubehoerteil::kFileName, bericht);
  // A record with a number that is not finite or a value outside its range
  // never reaches a design: it is refused alone, named with the value.
  // Articles and rods first, the GUIDs of the whole files gathered before:
  // an anchor that could be offered with them, or with what a damaged file
  // or entry would have held, and no longer is, is named too. The anchors'
  // kind, method and steel before the pruning, which reads them; their
  // other values only of the anchors it keeps (an anchor that cannot be
  // offered anyway is dropped without a word, whatever its values).
  const GuidSet alle_produkte = VorhandeneGuids(*FProduktListe);
  const GuidSet alle_stangen = VorhandeneGuids(*FZubehoerListe);
  Aussortieren(*FZubehoerListe, kZubehoerDatei, bericht, bericht.zubehoer, [](const TZubehoerListe& l, int32_t n) {
    return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); });
  });
  Aussortieren(*FProduktListe, kProdukteDatei, bericht, bericht.artikel, [](const TProduktListe& l, int32_t n) {
    return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); });
  });
  // The GUIDs of the articles and rods that remain, gathered once.
  const GuidSet produkte = VorhandeneGuids(*FProduktListe);
  const GuidSet stangen = VorhandeneGuids(*FZubehoerListe);
  Aussortieren(*FDuebelListe, kDuebelDatei, bericht, bericht.duebel, [&](const TDuebelListe& l, int32_t n) {
    const TDuebelLesen d = l.Record(n);
    TUrteil u = EigeneWerte(*l.At(n), [&] { return KatalogArtAusserhalb(d); });
    if (!u.abgelehnt.empty()) return u;
    if (Anbietbar(d, produkte, stangen)) {
      u.abgelehnt = KatalogWertAusserhalb(d);
      return u;
    }
    if (d.Typ() != dtSpreizKraft && d.Typ() != dtSpreizWeg && d.Typ() != dtVerbund) return u;
    // Whether each part the anchor needs is there, or is missing for a
    // refused record, a file that cannot be read or a damaged entry.
    const std::vector<Guid> artikel = FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID());
    const bool hat_artikel = Verknuepft(artikel, produkte);
    const std::string artikel_grund =
        hat_artikel ? std::string() : artikel_links.Grund(d.GUID(), artikel, alle_produkte);
    const bool braucht_stange = d.Typ() == dtVerbund && d.Material() != CommonTypes::mtBSt500S;
    const std::vector<Guid> staebe = FMapping_Duebel_Ankerstange.GetAnkerstangenFuerDuebel(d.GUID());
    const bool hat_stange = !braucht_stange || Verknuepft(staebe, stangen);
    const std::string stangen_grund = hat_stange ? std::string() : stangen_links.Grund(d.GUID(), staebe, alle_stangen);
    if ((!hat_artikel && artikel_grund.empty()) || (!hat_stange && stangen_grund.empty())) return u;
    if (artikel_grund == kArtikelVerweigert && stangen_grund == kStangenVerweigert) {
      u.ausgelassen = "the articles and the anchor rods it is linked to were refused";
    } else {
      u.ausgelassen = artikel_grund.empty()   ? stangen_grund
                      : stangen_grund.empty() ? artikel_grund
                                              : artikel_grund + "; " + stangen_grund;
    }
    return u;
  });
  PruneDuebel(produkte, stangen);
  // The articles, rods and accessories that a damaged link entry may have
  // held: those no link names any more (unless no anchor can be read, which
  // says it all).
  if (duebel_lesbar) {
    if (artikel_links.Beschaedigt()) {
      Unverknuepfte(*FProduktListe, kProdukteDatei, {&FMapping_Duebel_Produkt}, bericht, bericht.artikel);
    }
    if (stangen_links.Beschaedigt() || !zubehoer_links_lesbar || !FMapping_Produkt_Zubehoerteil.Refused().Empty()) {
      Unverknuepfte(*FZubehoerListe, kZubehoerDatei, {&FMapping_Duebel_Ankerstange, &FMapping_Produkt_Zubehoerteil},
                    bericht, bericht.zubehoer);
    }
  }
  KatalogBerichtMelden(bericht);
}

std::vector<TProdukt> TKatalogAuswahl::VerknuepfteProdukte(const TDuebel& d) const {
  const std::vector<Guid> guids = FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID());
  return FProduktListe->GetProdukteByGUID(guids);
}

std::vector<TZubehoerteil> TKatalogAuswahl::VerknuepfteAnkerstangen(const TDuebel& d) const {
  const std::vector<Guid> guids = FMapping_Duebel_Ankerstange.GetAnkerstangenFuerDuebel(d.GUID());
  return FZubehoerListe->GetZubehoerteileByGuid(guids);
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
    const TDuebel d = FDuebelListe->Record(i);
    const bool bleibt = Anbietbar(d, produkte, stangen);
    if (!bleibt && FDuebel == d) FDuebel = TDuebel();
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

double TKatalogAuswahl::NutzbareKlemmdicke(const TZubehoerteil& stange) const {
  if (stange.tfix() > 0) return stange.tfix();
  const double hef = FErgebnis != nullptr ? FErgebnis->hef : 0.0;
  return static_cast<double>(stange.Laenge()) - stange.UeberstandsLaenge() - hef;
}

TProdukt TKatalogAuswahl::GetBestesProdukt(const std::vector<TProdukt>& produkte) const {
  return BesteNachKlemmdicke(produkte, ErforderlicheKlemmdicke(),
                             [](const TProdukt& p) { return static_cast<double>(p.tfix()); });
}

TZubehoerteil TKatalogAuswahl::GetBesteAnkerstange(const std::vector<TZubehoerteil>& stangen,
                                                   bool laengste_stange) const {
  if (stangen.empty()) return TZubehoerteil();
  if (laengste_stange) {
    TZubehoerteil best = stangen.front();
    for (const TZubehoerteil& s : stangen) {
      if (s.Laenge() > best.Laenge()) best = s;
    }
    return best;
  }
  return BesteNachKlemmdicke(stangen, ErforderlicheKlemmdicke(),
                             [this](const TZubehoerteil& s) { return NutzbareKlemmdicke(s); });
}

void TKatalogAuswahl::AktualisiereProdukte() {
  FDuebelProdukte.clear();
  if (!FDuebel) return;
  FDuebelProdukte = VerknuepfteProdukte(FDuebel);
  TProdukt wahl;
  if (!FDuebelProdukte.empty()) {
    const Guid gespeichert = FEingabe ? FEingabe.ProduktGUID() : Guid{};
    for (const TProdukt& p : FDuebelProdukte) {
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
  TZubehoerteil wahl;
  if (!FDuebelAnkerstangen.empty()) {
    const Guid gespeichert = FEingabe ? FEingabe.AnkerstangeGUID() : Guid{};
    for (const TZubehoerteil& s : FDuebelAnkerstangen) {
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
  for (const TZubehoerteil& z : FZubehoerListe->GetZubehoerteileByGuid(guids)) {
    if (!z.Aktiv()) continue;
    if (vorhanden
            .emplace(OhneAsciiGross(z.ItemName()),
                     OhneAsciiGross(z.Bezeichnung()[static_cast<size_t>(TSprache::sp_deu)]))
            .second) {
      FProduktZubehoer.push_back(z);
    }
  }
}

}  // namespace velta::design
