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

// Loads a list file when it exists; the store reports a failure in its error
// mode and leaves the list as it was.
void LadeListe(store::TUniversalList& liste, const std::filesystem::path& datei) {
  if (!DateiVorhanden(datei)) return;
  liste.LoadFrom_File(datei.string(), u"", false);
}

// At most this many records are named one by one in a paragraph.
constexpr size_t kGenannteRecords = 20;

// What becomes of a record: refused for its own values (a number that is not
// finite, a value outside its range), or left out because records it needs
// were refused; both empty for a record that stays.
struct TUrteil {
  std::string abgelehnt;
  std::string ausgelassen;
};

// One paragraph of the message: the file, how many records, why, and the
// records named in file order (`gruende` holds them last to first).
std::string Absatz(std::u16string_view datei, const std::vector<std::string>& gruende, const std::string& einer,
                   const std::string& mehrere, const std::string& warum) {
  std::string m = "The catalogue file \"" + platform::Utf16ToUtf8(datei) +
                  "\": " + (gruende.size() == 1 ? einer : std::to_string(gruende.size()) + " " + mehrere) + warum + ":";
  for (size_t i = 0; i < gruende.size() && i < kGenannteRecords; ++i) m += "\n" + gruende[gruende.size() - 1 - i];
  if (gruende.size() > kGenannteRecords) {
    m += "\n... and " + std::to_string(gruende.size() - kGenannteRecords) + " more.";
  }
  return m;
}

// Removes every record of the list that `urteil` refuses or leaves out and
// adds a paragraph for the file that names each refused record with its
// reason, and one that names each record left out.
template <typename Liste, typename Urteil>
void Aussortieren(Liste& liste, std::u16string_view datei, std::vector<std::string>& meldungen, Urteil urteil) {
  std::vector<std::string> abgelehnt, ausgelassen;
  for (int32_t n = liste.Count() - 1; n >= 0; --n) {
    const TUrteil u = urteil(liste, n);
    if (u.abgelehnt.empty() && u.ausgelassen.empty()) continue;
    const std::string record =
        "record " + std::to_string(n + 1) + " \"" + platform::Utf16ToUtf8(RecordName(*liste.At(n))) + "\": ";
    if (!u.abgelehnt.empty()) {
      abgelehnt.push_back(record + u.abgelehnt + ".");
    } else {
      ausgelassen.push_back(record + u.ausgelassen + ".");
    }
    liste.Delete(n);
  }
  if (!abgelehnt.empty()) {
    meldungen.push_back(Absatz(datei, abgelehnt, "one record is", "records are",
                               " refused, their values lie outside the ranges the design methods allow"));
  }
  if (!ausgelassen.empty()) {
    meldungen.push_back(Absatz(datei, ausgelassen, "one anchor is", "anchors are",
                               " no longer offered, the records they are linked to were refused"));
  }
}

// The verdict on an article, accessory, rod or profile: its own values.
template <typename Pruefe>
TUrteil EigeneWerte(const store::TUniversalObject& o, Pruefe pruefe) {
  std::string f = NichtEndlich(o);
  if (f.empty()) f = pruefe();
  return {f, {}};
}

// Reports what loading refused, in one message in the store's error mode.
void Melden(const std::vector<std::string>& meldungen) {
  if (meldungen.empty()) return;
  std::string m;
  for (const std::string& t : meldungen) m += (m.empty() ? "" : "\n\n") + t;
  store::ReportUniError<store::EUniListReadError>(platform::Utf8ToUtf16(m));
}

// Loads a link table when its file exists; a damaged file is reported in the
// store's error mode (a message, or an exception) and leaves the table as it was.
void LadeVerknuepfung(LinkTable& tabelle, const std::filesystem::path& datei) {
  if (!DateiVorhanden(datei)) {
    tabelle.Clear();
    return;
  }
  try {
    tabelle.LoadFromFile(datei);
  } catch (const std::exception& e) {
    store::ReportUniError<store::EUniListReadError>(platform::Utf8ToUtf16(e.what()));
  }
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

  std::vector<std::string> meldungen;
  LadeListe(*FDuebelListe, Datei(ordner, kDuebelDatei));
  LadeListe(*FZubehoerListe, Datei(ordner, kZubehoerDatei));
  LadeListe(*FProduktListe, Datei(ordner, kProdukteDatei));
  LadeVerknuepfung(FMapping_Duebel_Produkt, Datei(ordner, TMapping_Duebel_Produkt::kFileName));
  LadeVerknuepfung(FMapping_Duebel_Ankerstange, Datei(ordner, TMapping_Duebel_Ankerstange::kFileName));
  LadeVerknuepfung(FMapping_Produkt_Zubehoerteil, Datei(ordner, TMapping_Produkt_Zubehoerteil::kFileName));
  // A record with a number that is not finite or a value outside its range
  // never reaches a design: it is refused alone, named with the value.
  // Articles and rods first, the GUIDs of the whole files gathered before:
  // an anchor that could be offered with them and no longer is, because
  // every article or rod it is linked to was refused, is named too. The
  // anchors' kind, method and steel before the pruning, which reads them;
  // their other values only of the anchors it keeps (an anchor that cannot
  // be offered anyway is dropped without a word, whatever its values).
  const GuidSet alle_produkte = VorhandeneGuids(*FProduktListe);
  const GuidSet alle_stangen = VorhandeneGuids(*FZubehoerListe);
  Aussortieren(*FZubehoerListe, kZubehoerDatei, meldungen, [](const TZubehoerListe& l, int32_t n) {
    return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); });
  });
  Aussortieren(*FProduktListe, kProdukteDatei, meldungen, [](const TProduktListe& l, int32_t n) {
    return EigeneWerte(*l.At(n), [&] { return KatalogWertAusserhalb(l.Record(n)); });
  });
  // The GUIDs of the articles and rods that remain, gathered once.
  const GuidSet produkte = VorhandeneGuids(*FProduktListe);
  const GuidSet stangen = VorhandeneGuids(*FZubehoerListe);
  Aussortieren(*FDuebelListe, kDuebelDatei, meldungen, [&](const TDuebelListe& l, int32_t n) {
    const TDuebelLesen d = l.Record(n);
    TUrteil u = EigeneWerte(*l.At(n), [&] { return KatalogArtAusserhalb(d); });
    if (!u.abgelehnt.empty()) return u;
    if (Anbietbar(d, produkte, stangen)) {
      u.abgelehnt = KatalogWertAusserhalb(d);
    } else if (Anbietbar(d, alle_produkte, alle_stangen)) {
      const bool artikel = Verknuepft(FMapping_Duebel_Produkt.GetProdukteFuerDuebel(d.GUID()), produkte);
      const bool stange = d.Typ() != dtVerbund || d.Material() == CommonTypes::mtBSt500S ||
                          Verknuepft(FMapping_Duebel_Ankerstange.GetAnkerstangenFuerDuebel(d.GUID()), stangen);
      u.ausgelassen = !artikel && !stange ? "the articles and the anchor rods it is linked to were refused"
                      : !artikel          ? "the articles it is linked to were refused"
                                          : "the anchor rods it is linked to were refused";
    }
    return u;
  });
  PruneDuebel(produkte, stangen);
  Melden(meldungen);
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
  std::vector<std::string> meldungen;
  LadeListe(*FProfilListe, Datei(ordner, kProfileDatei));
  Aussortieren(*FProfilListe, kProfileDatei, meldungen, [](const store::TUniversalList& l, int32_t n) {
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
  Melden(meldungen);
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
