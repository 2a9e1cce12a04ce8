/*
 * Keeps the project's input record, the parameter list the design calculation works on and the
 * catalogue selection in step, and runs the design on them. A value setter stores into the record,
 * carries the value into the list through the typed wrappers and usually ends in Neubemessung,
 * which checks the input, calculates, takes over the result and fires the change events.
 * EingabeNachDLL does the same for a complete record at once. Bemessen designs a candidate on a
 * copy of the list, and Snapshot gathers the present state for readers. The record must be written
 * before a transfer, because the transfers read from it.
 */
#include "design/model/backend.h"

#include <algorithm>
#include <cmath>

#include "design/model/display_texts.h"
#include "design/model/input_checks.h"
#include "design/model/load_axes.h"
#include "design/model/result_mapping.h"
#include "design/params/param_list_store.h"

namespace velta::design {

using namespace DLLDatenstruktur;

namespace {

// Serves the enums, flags and integers of the setters. Two doubles go to the overload below, since
// a non-template function wins over an equally good template.
template <typename T>
bool Gleich(const T& a, const T& b) {
  return a == b;
}
// A value that does not compare (not a number) counts as equal.
bool Gleich(double a, double b) { return a == b || std::isnan(a) || std::isnan(b); }

// The list takes these measures as 32-bit integers, so a double passes through this one conversion
// on its way in.
int32_t R(double v, const char* name) { return RundeNachDLL(v, name); }

// The combination (0..2) whose value `wert(i)` is the largest above 0, the
// first of equal ones; -1 when none is above 0.
template <typename Wert>
int32_t KombinationDesGroessten(Wert wert) {
  // With the values 0, 12 and 12 the result is 1: 0 is not above the starting 0, the first 12 is
  // taken, and the second is not greater than it.
  int32_t k = -1;
  double groesster = 0;
  for (int32_t i = 0; i < 3; ++i) {
    if (wert(i) > groesster) {
      groesster = wert(i);
      k = i;
    }
  }
  return k;
}

}  // namespace

// ---- creation and destruction ----------------------------------------------------------------

TFormBackendMain::TFormBackendMain() {
  // The list comes first because every wrapper below is built on its pointer.
  FDLL_ParameterList = std::make_unique<store::TUniversalList>();
  auto* list = FDLL_ParameterList.get();
  FDLL_Geometrie = std::make_unique<TGeometrie>(list);
  FDLL_Belastung = std::make_unique<TBelastung>(list);
  FDLL_Material = std::make_unique<DLLDatenstruktur::TMaterial>(list);
  FDLL_AnschlussProfil = std::make_unique<TAnschlussprofil>(list);
  FDLL_DuebelList = std::make_unique<TDuebelList>(list);
  FDLL_ProgrammEinstellungen = std::make_unique<TProgrammeinstellungen>(list);
  FDLL_Ergebnis = std::make_unique<TErgebnisOld>(list);
  FDLL_Geometrie->CreateGeometrie();
  FDLL_Belastung->CreateBelastung();
  FDLL_Material->CreateMaterial();
  FDLL_AnschlussProfil->CreateAnschlussprofil();
  // The anchor list is created from the geometry, so CreateGeometrie has to run before this.
  FDLL_DuebelList->CreateDuebelList(*FDLL_Geometrie);
  FDLL_ProgrammEinstellungen->CreateProgrammeinstellungen();
  FDLL_Ergebnis->CreateErgebnis();
  FDLL_Ergebnis->SetVerfahrenInx(kVerfahrenEtagAnnexC);

  FProjekt = std::make_unique<TProjekt>();
  FKatalog = std::make_unique<TKatalogAuswahl>();
  FKatalog->SetEingabe(FProjekt->Eingabe());
  // The address stays good between runs because Neubemessung assigns into FErgebnis and does not
  // replace the object.
  FKatalog->SetErgebnis(&FErgebnis);
  // Articles, anchors and profiles must be loaded before EingabeNachDLL below looks up the
  // record's GUIDs and filters the profiles.
  FKatalog->LadeKatalog();
  FKatalog->LadeProfile();
  // From here on the project can start the transfer itself; the direct call that follows carries
  // the record it was created with.
  FProjekt->OnEingabeNachDLL = [this] { EingabeNachDLL(); };
  EingabeNachDLL();
  // The transfer above may log changes, for example when Neubemessung picks another article. A new
  // backend counts as unmodified all the same, so the flag is cleared last.
  FProjekt->SetGeaendert(false);
}

TFormBackendMain::~TFormBackendMain() {
  // The handlers go first, so that none can be called while the members are being taken down.
  OnChangeBemessung = nullptr;
  OnNotifyChange = nullptr;
  // The wrappers go before the list whose pointer they were given, and the catalogue before the
  // project whose record it was handed.
  FDLL_Ergebnis.reset();
  FDLL_ProgrammEinstellungen.reset();
  FDLL_DuebelList.reset();
  FDLL_AnschlussProfil.reset();
  FDLL_Material.reset();
  FDLL_Belastung.reset();
  FDLL_Geometrie.reset();
  FDLL_ParameterList.reset();
  FKatalog.reset();
  FProjekt.reset();
}

// Reads all wrappers anew from the list. A run may have replaced items in it, and without this
// step the wrappers would not follow. Neubemessung therefore calls it after a successful run as
// well as after one that threw.
void TFormBackendMain::LadeDLLDaten() {
  auto* list = FDLL_ParameterList.get();
  FDLL_Geometrie->LoadGeometrieFromUniList(list);
  FDLL_Belastung->LoadBelastungFromUniList(list);
  FDLL_Material->LoadMaterialFromUniList(list);
  FDLL_AnschlussProfil->LoadAnschlussprofilFromUniList(list);
  FDLL_DuebelList->LoadDuebelListFromUniList(list);
  FDLL_ProgrammEinstellungen->LoadProgrammeinstellungenFromUniList(list);
  FDLL_Ergebnis->LoadErgebnisFromUniList(list);
}

// ---- recalculation ---------------------------------------------------------------------------

void TFormBackendMain::Ereignisse() {
  // Either handler may be unset, as in the constructor's own run, before a caller can have
  // assigned one.
  if (OnChangeBemessung) OnChangeBemessung(nullptr);
  if (OnNotifyChange) OnNotifyChange(nullptr);
}

// Designs the current record and informs the listeners. When the input check leaves errors in
// FFehlerListe, the calculation is skipped and FErgebnis keeps its earlier values except hef. With
// BesteAuswahl the article and the rod are chosen afresh from the new result; a setter that has
// just stored the user's article or rod passes false to keep it.
void TFormBackendMain::Neubemessung(bool BesteAuswahl) {
  const TEingabeLesen e = Eingabe();
  const TDuebelLesen duebel = Duebel();
  const TPruefDaten daten{FAnkerplattenPunkte, FDLL_DuebelList.get(), FDLL_Geometrie->LanglochValue(),
                          FDLL_AnschlussProfil->Einbaurichtung()};
  PruefeEingabe(e, duebel, daten, FFehlerListe);
  // The depths belong to the anchor list, but the geometry needs them too. They are copied before
  // the branch because both paths read hef back from the geometry.
  FDLL_Geometrie->Sethef(FDLL_DuebelList->hef());
  FDLL_Geometrie->Sethefmax(FDLL_DuebelList->hefmax());

  if (FFehlerListe.Count() > 0) {
    FErgebnis.hef = FDLL_Geometrie->hef();
  } else {
    // The run fills a local result, so an exception leaves FErgebnis as it was.
    TErgebnis neu;
    double dicke = 0;
    try {
      BerechneUndUebernehme(duebel, *FDLL_ParameterList, neu, *FDLL_Ergebnis, e, &dicke);
    } catch (...) {
      // The run may already have replaced the items of the list.
      LadeDLLDaten();
      throw;
    }
    // Only the backend's own run writes the computed thickness back.
    if (e.BerechneAnkerplattenDicke()) {
      // This writes to the record directly. The backend's own SetAnkerplattenDicke would clear the
      // article and start another Neubemessung from within this one.
      Eingabe().SetAnkerplattenDicke(dicke);
      ProtokolliereAenderung();
    }
    FErgebnis = neu;
    // The reload has to come before hef is read, so that the result shows the depth the list holds
    // after the run.
    LadeDLLDaten();
    FErgebnis.hef = FDLL_Geometrie->hef();
    if (BesteAuswahl) {
      // The article comes before the rod, since a change of article also refreshes the
      // accessories. Neither call recalculates, so there is no recursion.
      SetBestesProdukt(DuebelProdukte());
      SetBesteAnkerstange(DuebelAnkerstangen());
    }
    // The check runs after the selection because it judges the result against the article and rod
    // that are now chosen.
    PruefeErgebnis(Eingabe(), FErgebnis, Produkt(), Ankerstange(), *FDLL_DuebelList, FFehlerListe);
  }
  Ereignisse();
  // Both the error path and the calculated path end with the mark set. SetDuebel, SetProdukt and
  // SetAnkerstange save it beforehand and put the old value back; the other setters leave it set.
  FNeubemessungNoetig = true;
}

// Turns kopie into the parameter list as it would be with aDuebel chosen. Temporary wrappers on
// the copy receive the anchor, so the backend's own list and wrappers are not written.
void TFormBackendMain::KandidatenListe(const TDuebelLesen& aDuebel, store::TUniversalList& kopie) const {
  kopie.Assign(FDLL_ParameterList.get(), false, true, 0, false);
  TDuebelList dl(&kopie);
  TErgebnisOld eo(&kopie);
  DLLDatenstruktur::TMaterial ma(&kopie);
  TGeometrie geo(&kopie);
  dl.LoadDuebelListFromUniList(&kopie);
  eo.LoadErgebnisFromUniList(&kopie);
  ma.LoadMaterialFromUniList(&kopie);
  design::DuebelNachDLL(aDuebel, Eingabe(), dl, eo, ma);
  geo.LoadGeometrieFromUniList(&kopie);
  // The depths are read only after DuebelNachDLL has put the candidate into dl; before that they
  // would be those of the current anchor. Neubemessung makes the same copy for its own list.
  geo.Sethef(dl.hef());
  geo.Sethefmax(dl.hefmax());
}

// Designs one candidate with the current record. Errors in the input give nullopt, with the
// reasons in fehler. After a calculation the result is returned even if PruefeErgebnis adds
// entries, so a caller has to look at fehler as well as at the optional.
std::optional<TErgebnis> TFormBackendMain::Bemessen(const TDuebelLesen& aDuebel, const TProduktLesen& aProdukt,
                                                    const TZubehoerteilLesen& aAnkerstange, TFehlerListe& fehler) {
  const TEingabeLesen e = Eingabe();
  const TPruefDaten daten{FAnkerplattenPunkte, FDLL_DuebelList.get(), FDLL_Geometrie->LanglochValue(),
                          FDLL_AnschlussProfil->Einbaurichtung()};
  PruefeEingabe(e, aDuebel, daten, fehler);
  if (fehler.Count() > 0) return std::nullopt;

  store::TUniversalList kopie;
  KandidatenListe(aDuebel, kopie);
  TErgebnisOld eo(&kopie);
  // The wrappers KandidatenListe used are gone, but what they wrote is in the copy, so a new
  // wrapper is read from it.
  eo.LoadErgebnisFromUniList(&kopie);

  // If the run throws, there is nothing to reload as in Neubemessung, because only the local copy
  // was worked on.
  TErgebnis ergebnis;
  // No thickness is asked back: a candidate leaves the input record alone.
  BerechneUndUebernehme(aDuebel, kopie, ergebnis, eo, e, nullptr);
  PruefeErgebnis(e, ergebnis, aProdukt, aAnkerstange, *FDLL_DuebelList, fehler);
  return ergebnis;
}

// Stores the best article without recalculating, since Neubemessung calls it with the result
// already at hand. When the article is the one in the record, nothing is logged and the
// accessories stay as they are.
void TFormBackendMain::SetBestesProdukt(const std::vector<TProduktLesen>& aProduktListe) {
  const TProduktLesen best = FKatalog->GetBestesProdukt(aProduktListe);
  const Guid g = best ? best.GUID() : Guid{};
  if (g == Eingabe().ProduktGUID()) return;
  Eingabe().SetProduktGUID(g);
  FKatalog->SetProdukt(best);
  ProtokolliereAenderung();
  FKatalog->AktualisiereZubehoer();
}

// The counterpart of SetBestesProdukt for the rod, likewise without a new run. The article stays
// the same here, so the accessories need no refresh.
void TFormBackendMain::SetBesteAnkerstange(const std::vector<TZubehoerteilLesen>& aAnkerstangenListe) {
  const TZubehoerteilLesen best = FKatalog->GetBesteAnkerstange(aAnkerstangenListe, false);
  const Guid g = best ? best.GUID() : Guid{};
  if (g == Eingabe().AnkerstangeGUID()) return;
  Eingabe().SetAnkerstangeGUID(g);
  FKatalog->SetAnkerstange(best);
  ProtokolliereAenderung();
}

// ---- snapshot --------------------------------------------------------------------------------

DesignSnapshot TFormBackendMain::Snapshot() const {
  // Collects the record, the selection, the result, the messages and the values per anchor in one
  // builder. The method is const: it reads the wrappers as they stand and starts no calculation.
  DesignSnapshotBuilder s;
  s.SetEingabe(Eingabe());
  s.SetDuebel(Duebel());
  s.SetProdukt(Produkt());
  s.SetAnkerstange(Ankerstange());
  const std::vector<TZubehoerteilLesen>& zubehoer = ProduktZubehoer();
  s.SetProduktZubehoer(std::vector<TZubehoerteilLesen>(zubehoer.begin(), zubehoer.end()));
  s.SetHatDuebelProdukte(!DuebelProdukte().empty());
  // The report prints the mortar quantity of the current article, which the
  // result holds only after someone asked for it since the last recalculation.
  TErgebnis ergebnis = FErgebnis;
  // The quantity goes into the copy, so FErgebnis stays unchanged; BerechneFuellmenge is the call
  // that stores it there.
  ergebnis.Kartusche = Fuellmenge();
  s.SetErgebnis(ergebnis);
  s.SetFehlerListe(FFehlerListe);
  const TDuebelList& dl = *FDLL_DuebelList;
  std::vector<TAnkerWerte> anker;
  // A negative count converted to size_t would ask for an enormous reserve, so it is held at 0;
  // the loop then does not run either.
  anker.reserve(static_cast<size_t>(std::max(dl.Count(), 0)));
  for (int32_t i = 0; i < dl.Count(); ++i) {
    const TPrivateDuebel& d = dl.GetItem(i);
    // The last two values are combination indices from 0 to 2, found separately for GetKraft and
    // GetQuerKraft. They are -1 for an anchor without a force above 0, so a reader must test them
    // before using them as an index.
    anker.push_back({d.DPoint(), d.MaxKraft(), d.MaxQuerKraft(), GetLanglochRichtung(i),
                     KombinationDesGroessten([&d](int32_t k) { return d.GetKraft(k); }),
                     KombinationDesGroessten([&d](int32_t k) { return d.GetQuerKraft(k); })});
  }
  s.SetAnker(std::move(anker));
  const TBelastung& bel = *FDLL_Belastung;
  // Each load under the program's name it was written with.
  TLastKombinationen k{};
  for (int komponente = 0; komponente < kLastKomponenten; ++komponente) {
    for (int i = 0; i < 3; ++i) {
      // The first index is the load component, the second the combination.
      k[static_cast<size_t>(komponente)][static_cast<size_t>(i)] =
          KombinationsLast(bel, static_cast<TLastKomponente>(komponente), i);
    }
  }
  s.SetLastKombinationen(k);
  s.SetPsiC(psi_c());
  s.SetAnkerplattenPunkte(FAnkerplattenPunkte);
  // Build is called on the moved builder, so s must not be used after this.
  return std::move(s).Build();
}

// ---- transfer --------------------------------------------------------------------------------

void TFormBackendMain::BerechneAnkerplattenPunkte() {
  // The qualifier is needed: inside the class the plain name finds this member and hides the free
  // function. The points come from the record, so a setter stores the new shape or size before
  // calling this.
  FAnkerplattenPunkte = design::BerechneAnkerplattenPunkte(Eingabe());
}

void TFormBackendMain::AbstaendeNachDLL() { design::AbstaendeNachDLL(Eingabe(), *FDLL_Geometrie, *FDLL_DuebelList); }

// Carries the chosen anchor together with the record into three wrappers. Callers that change the
// anchor set it in FKatalog first, so that Duebel() already gives the new one.
void TFormBackendMain::DuebelNachDLL() {
  design::DuebelNachDLL(Duebel(), Eingabe(), *FDLL_DuebelList, *FDLL_Ergebnis, *FDLL_Material);
}

TLanglochRichtung TFormBackendMain::GetLanglochRichtung(int32_t DuebelIndex) const {
  return design::GetLanglochRichtung(FDLL_Geometrie->LanglochValue(), DuebelIndex);
}

void TFormBackendMain::AktualisiereProdukte() {
  FKatalog->AktualisiereProdukte();
  // A new choice goes through the article setter (store, accessories,
  // recalculation) when it differs from the record.
  SetProdukt(FKatalog->Produkt());
}

// SetAnkerstange returns at once when the rod is the one in the record, so a refresh that changes
// nothing costs no recalculation.
void TFormBackendMain::AktualisiereAnkerstangen(bool LaengsteStange) {
  FKatalog->AktualisiereAnkerstangen(LaengsteStange);
  SetAnkerstange(FKatalog->Ankerstange());
}

// Carries the whole record into the list, then resolves its GUIDs in the catalogue and designs
// once at the end. It calls the setters of FKatalog and not SetDuebel, SetProdukt or
// SetAnkerstange, which would each recalculate on a partly filled list and log a change.
void TFormBackendMain::EingabeNachDLL() {
  TEingabe e = Eingabe();
  // A record written with a value the list cannot carry (a project saved
  // with an edge distance of 99.6 mm) holds from now on what was always
  // designed (100 mm): the fields, the drawings and the report show it. The
  // design does not change, so neither does the modified flag.
  AufGetrageneWerte(e);
  // Handed over again, so that the catalogue works on the same record as this transfer.
  FKatalog->SetEingabe(e);
  TGeometrie& geo = *FDLL_Geometrie;
  DLLDatenstruktur::TMaterial& ma = *FDLL_Material;
  TBelastung& bel = *FDLL_Belastung;
  TDuebelList& dl = *FDLL_DuebelList;

  ma.Setfyk(R(e.StahlStreckgrenze(), "StahlStreckgrenze"));
  FestigkeitsklasseNachDLL(e, ma, dl);
  ma.SetGerissen(e.Gerissen());
  ma.SetBewehrungRBO3vorh(e.BewehrungVorhanden());
  ma.SetFloodedBoreHole(e.Wassergefuellt());
  ma.SetDicht(e.Dicht());
  BewehrungNachDLL(e, ma);
  TemperaturNachDLL(e, bel);
  ma.SetFeuer(R(e.FeuerDauer(), "FeuerDauer"));
  geo.SetTyp(GeometrieTyp(e));
  LanglochNachDLL(e, geo);
  RaenderNachDLL(e, geo);
  geo.SetDicke(R(e.h(), "h"));
  geo.SetTyp(GeometrieTyp(e));
  AnkerplattenMasseNachDLL(e, geo);
  // The plate thickness goes in as a double, unlike the concrete thickness h above, which is
  // rounded.
  geo.Seth(e.AnkerplattenDicke());
  AbstaendeNachDLL();
  ma.SetMitBemessungAP(e.BerechneAnkerplattenDicke());
  FDLL_AnschlussProfil->Sethp(e.ProfilHoehe());
  FDLL_AnschlussProfil->Setbp(e.ProfilBreite());
  ProfilPositionNachDLL(e, geo);
  // Only an angle of exactly 0 gives true: 0 sets the flag, 90 clears it.
  FDLL_AnschlussProfil->SetEinbaurichtung(e.ProfilWinkel() == 0);
  bel.SetBemessungswerte(e.LastArt() == laBemessung);
  BemessungslastenNachDLL(e, bel);
  CharakteristischeLastenNachDLL(e, bel);
  AbstandsmontageNachDLL(e, dl);

  // The anchor has to be in the catalogue before DuebelNachDLL and the two refreshes that follow.
  FKatalog->SetDuebel(DuebelListe().GetDuebelByGUID(e.DuebelGUID()));
  DuebelNachDLL();
  FKatalog->AktualisiereProdukte();
  FKatalog->AktualisiereAnkerstangen(true);
  // The article and, below, the rod of the record are set after the refreshes, because a refresh
  // makes a selection of its own that would otherwise replace them. The final Neubemessung(true)
  // may still move on to better ones.
  FKatalog->SetProdukt(ProduktListe().GetProduktByGUID(e.ProduktGUID()));
  FKatalog->AktualisiereZubehoer();
  FKatalog->SetAnkerstange(ZubehoerListe().GetZubehoerteilByGuid(e.AnkerstangeGUID()));
  BerechneAnkerplattenPunkte();
  FKatalog->FiltereProfile();
  Neubemessung(true);
}

// ---- helpers ---------------------------------------------------------------------------------

geo::TPoint3D TFormBackendMain::DuebelVorn() const { return design::DuebelVorn(*FDLL_DuebelList); }
geo::TPoint3D TFormBackendMain::DuebelHinten() const { return design::DuebelHinten(*FDLL_DuebelList); }
geo::TPoint3D TFormBackendMain::DuebelLinks() const { return design::DuebelLinks(*FDLL_DuebelList); }
geo::TPoint3D TFormBackendMain::DuebelRechts() const { return design::DuebelRechts(*FDLL_DuebelList); }
bool TFormBackendMain::AnkerplattenUeberstand() const {
  return design::AnkerplattenUeberstand(Eingabe(), *FDLL_DuebelList);
}
double TFormBackendMain::psi_c() const { return FDLL_Material->PsiBeton(); }

void TFormBackendMain::BerechneFuellmenge() { FErgebnis.Kartusche = Fuellmenge(); }

// Works out the mortar quantity for the present anchor count, anchor, article and depth. It starts
// from a copy of the stored values, which is why both the const Snapshot and the storing
// BerechneFuellmenge can use it.
TErgebnisKartusche TFormBackendMain::Fuellmenge() const {
  TErgebnisKartusche k = FErgebnis.Kartusche;
  const TDuebelLesen d = Duebel();
  const TProduktLesen p = Produkt();
  // Without an anchor or an article there is nothing to calculate from, and the stored values come
  // back unchanged.
  if (!d || !p) return k;
  BerechneMoertelmenge(FDLL_DuebelList->Count(), d.Material() == CommonTypes::mtBSt500S, k, d.d(), d.do_(),
                       FErgebnis.hef, FErgebnis.hef, p.KartuschenGroesse());
  return k;
}

// ---- project ---------------------------------------------------------------------------------

void TFormBackendMain::ProjektNeu() { FProjekt->ProjektNeu(); }
bool TFormBackendMain::ProjektOeffnen(const std::filesystem::path& datei) { return FProjekt->ProjektOeffnen(datei); }
bool TFormBackendMain::ProjektSpeichern(const std::filesystem::path& datei) {
  return FProjekt->ProjektSpeichern(datei);
}

// ---- property facade -------------------------------------------------------------------------

void TFormBackendMain::SetDuebel(const TDuebelLesen& v) {
  // No anchor is held as a default Guid, so setting none when none was set is no change either.
  // The same holds for the article and rod setters below.
  const Guid g = v ? v.GUID() : Guid{};
  if (g == Eingabe().DuebelGUID()) return;
  Eingabe().SetDuebelGUID(g);
  FKatalog->SetDuebel(v);
  ProtokolliereAenderung();
  DuebelNachDLL();
  // With the article cleared, any article AktualisiereProdukte finds differs from the record.
  // SetProdukt then goes through all its steps, even when the same article is found again.
  Eingabe().SetProduktGUID(Guid{});
  // The runs below set the mark, so its present value is kept and put back after them.
  const bool mark = FNeubemessungNoetig;
  AktualisiereProdukte();
  AktualisiereAnkerstangen(true);
  Neubemessung(true);
  FNeubemessungNoetig = mark;
  // The rod is selected a second time, now with LaengsteStange false and with the result of the
  // run above available. Clearing the GUID makes SetAnkerstange treat any rod it is given as new
  // and recalculate with it.
  Eingabe().SetAnkerstangeGUID(Guid{});
  AktualisiereAnkerstangen(false);
}

void TFormBackendMain::SetProdukt(const TProduktLesen& v) {
  const Guid g = v ? v.GUID() : Guid{};
  if (g == Eingabe().ProduktGUID()) return;
  Eingabe().SetProduktGUID(g);
  FKatalog->SetProdukt(v);
  ProtokolliereAenderung();
  FKatalog->AktualisiereZubehoer();
  const bool mark = FNeubemessungNoetig;
  // False keeps the article just stored; with true the run would select the best article and could
  // replace it at once.
  Neubemessung(false);
  FNeubemessungNoetig = mark;
}

void TFormBackendMain::SetAnkerstange(const TZubehoerteilLesen& v) {
  const Guid g = v ? v.GUID() : Guid{};
  if (g == Eingabe().AnkerstangeGUID()) return;
  Eingabe().SetAnkerstangeGUID(g);
  FKatalog->SetAnkerstange(v);
  ProtokolliereAenderung();
  const bool mark = FNeubemessungNoetig;
  // False for the same reason as in SetProdukt: the rod just stored must survive the run.
  Neubemessung(false);
  FNeubemessungNoetig = mark;
}

// The common steps of a value setter: compare, flag, store, carry, recalc.
#define VELTA_SETTER(Typ, Name, Lies, Schreib, Transfer, Recalc)  \
  Typ TFormBackendMain::Name() const { return Eingabe().Lies(); } \
  void TFormBackendMain::Set##Name(Typ v) {                       \
    TEingabe e = Eingabe();                                       \
    if (Gleich(v, static_cast<Typ>(e.Lies()))) return;            \
    ProtokolliereAenderung();                                     \
    e.Schreib(v);                                                 \
    Transfer;                                                     \
    if (Recalc) Neubemessung(true);                               \
  }
// A value that the list carries whole is stored as the list carries it, so
// that the record holds what is designed.
#define VELTA_SETTER_GANZ(Name, Lies, Schreib, Transfer)             \
  double TFormBackendMain::Name() const { return Eingabe().Lies(); } \
  void TFormBackendMain::Set##Name(double v) {                       \
    v = GetragenerWert(EingabeId::Lies, v);                          \
    TEingabe e = Eingabe();                                          \
    if (Gleich(v, e.Lies())) return;                                 \
    ProtokolliereAenderung();                                        \
    e.Schreib(v);                                                    \
    Transfer;                                                        \
    Neubemessung(true);                                              \
  }

// Short names for the transfer argument of the setters below. A transfer of several steps stands
// in parentheses, since the preprocessor would split it at its commas; the comma operator then
// runs the steps from left to right. The transfer comes after the store, so it reads the new value
// from e. In the GANZ form an edge distance of 99.6 becomes 100 before the comparison, so entering
// it while the record holds 100 changes nothing.
#define GEO (*FDLL_Geometrie)
#define MA (*FDLL_Material)
#define BEL (*FDLL_Belastung)
#define DL (*FDLL_DuebelList)
#define AP (*FDLL_AnschlussProfil)

// The setters differ mainly in their transfer. Where the choice of article depends on the value,
// as with AnkerplattenDicke, Abstandsmontage and MontageAbstand, the article is cleared and
// selected again before the run. A change to characteristic loads empties the loads in the list
// before writing the new ones. DurchgangslochOkay reaches the list as true under bvTR029, whatever
// the record says. AnkerplatteAmDuebel has nothing to carry but still recalculates, whereas
// ProfilDicke only changes the record.
VELTA_SETTER(TStahlMaterial, StahlMaterial, StahlMaterial, SetStahlMaterial,
             MA.Setfyk(R(e.StahlStreckgrenze(), "StahlStreckgrenze")), true)
VELTA_SETTER_GANZ(StahlStreckgrenze, StahlStreckgrenze, SetStahlStreckgrenze,
                  MA.Setfyk(R(e.StahlStreckgrenze(), "StahlStreckgrenze")))
VELTA_SETTER(TFestigkeitsklasse, Festigkeitsklasse, Festigkeitsklasse, SetFestigkeitsklasse,
             FestigkeitsklasseNachDLL(e, MA, DL), true)
VELTA_SETTER(bool, Gerissen, Gerissen, SetGerissen, (MA.SetGerissen(e.Gerissen()), DuebelNachDLL()), true)
VELTA_SETTER(bool, BewehrungVorhanden, BewehrungVorhanden, SetBewehrungVorhanden,
             MA.SetBewehrungRBO3vorh(e.BewehrungVorhanden()), true)
VELTA_SETTER(bool, Wassergefuellt, Wassergefuellt, SetWassergefuellt, MA.SetFloodedBoreHole(e.Wassergefuellt()), true)
VELTA_SETTER(bool, Dicht, Dicht, SetDicht, MA.SetDicht(e.Dicht()), true)
VELTA_SETTER(TBewehrung, Bewehrung, Bewehrung, SetBewehrung, BewehrungNachDLL(e, MA), true)
VELTA_SETTER(TTemperaturBereich, TemperaturBereich, TemperaturBereich, SetTemperaturBereich, TemperaturNachDLL(e, BEL),
             true)
VELTA_SETTER_GANZ(FeuerDauer, FeuerDauer, SetFeuerDauer, MA.SetFeuer(R(e.FeuerDauer(), "FeuerDauer")))
VELTA_SETTER(TDuebelGruppe, DuebelGruppe, DuebelGruppenTyp, SetDuebelGruppenTyp,
             (GEO.SetTyp(GeometrieTyp(e)), GEO.SetLanglochValue(TLangLoecher{}), AbstaendeNachDLL()), true)
VELTA_SETTER(int32_t, LanglochTyp, LanglochTyp, SetLanglochTyp, LanglochNachDLL(e, GEO), true)
VELTA_SETTER_GANZ(RandAbstandLinks, c_links, Setc_links, RaenderNachDLL(e, GEO))
VELTA_SETTER_GANZ(RandAbstandRechts, c_rechts, Setc_rechts, RaenderNachDLL(e, GEO))
VELTA_SETTER_GANZ(RandAbstandOben, c_oben, Setc_oben, RaenderNachDLL(e, GEO))
VELTA_SETTER_GANZ(RandAbstandUnten, c_unten, Setc_unten, RaenderNachDLL(e, GEO))
VELTA_SETTER(bool, RandLinks, RandLinks, SetRandLinks, RaenderNachDLL(e, GEO), true)
VELTA_SETTER(bool, RandRechts, RandRechts, SetRandRechts, RaenderNachDLL(e, GEO), true)
VELTA_SETTER(bool, RandOben, RandOben, SetRandOben, RaenderNachDLL(e, GEO), true)
VELTA_SETTER(bool, RandUnten, RandUnten, SetRandUnten, RaenderNachDLL(e, GEO), true)
VELTA_SETTER_GANZ(Betondicke, h, Seth, GEO.SetDicke(R(e.h(), "h")))
VELTA_SETTER_GANZ(AchsAbstandX, sx, Setsx, AbstaendeNachDLL())
VELTA_SETTER_GANZ(AchsAbstandY, sy, Setsy, AbstaendeNachDLL())
VELTA_SETTER(TAnkerplattenForm, AnkerplattenForm, AnkerplattenForm, SetAnkerplattenForm,
             (BerechneAnkerplattenPunkte(), GEO.SetTyp(GeometrieTyp(e)), AnkerplattenMasseNachDLL(e, GEO),
              AbstaendeNachDLL()),
             true)
VELTA_SETTER_GANZ(AnkerplattenBreite, AnkerplattenBreite, SetAnkerplattenBreite,
                  (BerechneAnkerplattenPunkte(), AnkerplattenMasseNachDLL(e, GEO), AbstaendeNachDLL()))
VELTA_SETTER_GANZ(AnkerplattenLaenge, AnkerplattenLaenge, SetAnkerplattenLaenge,
                  (BerechneAnkerplattenPunkte(), AnkerplattenMasseNachDLL(e, GEO), AbstaendeNachDLL()))
VELTA_SETTER(double, AnkerplattenDicke, AnkerplattenDicke, SetAnkerplattenDicke,
             (GEO.Seth(e.AnkerplattenDicke()), e.SetProduktGUID(Guid{}), AktualisiereProdukte()), true)
VELTA_SETTER_GANZ(GruppenPositionX, GruppenPositionX, SetGruppenPositionX, AbstaendeNachDLL())
VELTA_SETTER_GANZ(GruppenPositionY, GruppenPositionY, SetGruppenPositionY, AbstaendeNachDLL())
VELTA_SETTER(bool, BerechneAnkerplattenDicke, BerechneAnkerplattenDicke, SetBerechneAnkerplattenDicke,
             MA.SetMitBemessungAP(e.BerechneAnkerplattenDicke()), true)
VELTA_SETTER(bool, FesteVerankerungstiefe, Festes_hef, SetFestes_hef, DuebelNachDLL(), true)
VELTA_SETTER_GANZ(Verankerungstiefe, hef, Sethef, DuebelNachDLL())
VELTA_SETTER(TLastArt, LastArt, LastArt, SetLastArt,
             (BEL.SetBemessungswerte(e.LastArt() == laBemessung),
              e.LastArt() == laBemessung ? BemessungslastenNachDLL(e, BEL)
                                         : (LastenNachDLLLoeschen(BEL), CharakteristischeLastenNachDLL(e, BEL))),
             true)
VELTA_SETTER(double, gamma_g, gamma_g, Setgamma_g,
             (CharakteristischeLastenNachDLL(e, BEL), BemessungslastenNachDLL(e, BEL)), true)
VELTA_SETTER(double, gamma_q, gamma_q, Setgamma_q,
             (CharakteristischeLastenNachDLL(e, BEL), BemessungslastenNachDLL(e, BEL)), true)
VELTA_SETTER(bool, Abstandsmontage, Abstandsmontage, SetAbstandsmontage,
             (AbstandsmontageNachDLL(e, DL), e.SetProduktGUID(Guid{}), AktualisiereProdukte()), true)
VELTA_SETTER(bool, AnkerplatteAmDuebel, AnkerplatteAmDuebel, SetAnkerplatteAmDuebel, (void)0, true)
VELTA_SETTER(bool, DurchgangslochOkay, DurchgangslochOkay, SetDurchgangslochOkay,
             DL.SetDurchgangslochOk((Duebel() && Duebel().Bemessungsverfahren() == bvTR029) ? true
                                                                                            : e.DurchgangslochOkay()),
             true)
VELTA_SETTER_GANZ(MontageAbstand, e1, Sete1,
                  (DL.Sete1(R(e.e1(), "e1")), e.SetProduktGUID(Guid{}), AktualisiereProdukte()))
VELTA_SETTER(double, Einspanngrad, alphaM, SetalphaM, DL.SetalphaM(e.alphaM()), true)
VELTA_SETTER(bool, Geklemmt, Geklemmt, SetGeklemmt, DL.SetKlemmung(e.Geklemmt()), true)
VELTA_SETTER(bool, Unterfuettert, Unterfuettert, SetUnterfuettert,
             (DL.SetalphaM(e.alphaM()), DL.SetKlemmung(e.Geklemmt())), true)
VELTA_SETTER(double, ProfilHoehe, ProfilHoehe, SetProfilHoehe, AP.Sethp(e.ProfilHoehe()), true)
VELTA_SETTER(double, ProfilBreite, ProfilBreite, SetProfilBreite, AP.Setbp(e.ProfilBreite()), true)
VELTA_SETTER(double, ProfilDicke, ProfilDicke, SetProfilDicke, (void)0, false)
VELTA_SETTER_GANZ(ProfilPositionX, ProfilPositionX, SetProfilPositionX, ProfilPositionNachDLL(e, GEO))
VELTA_SETTER_GANZ(ProfilPositionY, ProfilPositionY, SetProfilPositionY, ProfilPositionNachDLL(e, GEO))
VELTA_SETTER(double, ProfilWinkel, ProfilWinkel, SetProfilWinkel, AP.SetEinbaurichtung(e.ProfilWinkel() == 0), true)

// Loads: design values (d) carry one value; characteristic values (g, q) and
// the partial factors also change the design value the record derives.
double TFormBackendMain::GetLast(char art, int k) const { return Eingabe().Last(art, k); }

// Stores one load and carries it into the list. The design loads are written for every art,
// because a change to 'g' or 'q' also alters the design value derived from them; the
// characteristic loads are left alone when only a 'd' value changes.
void TFormBackendMain::SetLast(char art, int k, double v) {
  TEingabe e = Eingabe();
  // Gleich counts a value that is not a number as equal, so such an input ends here and does not
  // reach the record.
  if (Gleich(v, GetLast(art, k))) return;
  ProtokolliereAenderung();
  e.SetLast(art, k, v);
  BemessungslastenNachDLL(e, BEL);
  if (art != 'd') CharakteristischeLastenNachDLL(e, BEL);
  Neubemessung(true);
}

// The index k runs from 0 to 5 over N, Vx, Vy, Mx, My and Mz, so SetLastMx_g(v) becomes
// SetLast('g', 3, v).
#define VELTA_LAST(Name, art, k)                                    \
  double TFormBackendMain::Name() const { return GetLast(art, k); } \
  void TFormBackendMain::Set##Name(double v) { SetLast(art, k, v); }
VELTA_LAST(LastN_d, 'd', 0)
VELTA_LAST(LastVx_d, 'd', 1)
VELTA_LAST(LastVy_d, 'd', 2)
VELTA_LAST(LastMx_d, 'd', 3)
VELTA_LAST(LastMy_d, 'd', 4)
VELTA_LAST(LastMz_d, 'd', 5)
VELTA_LAST(LastN_g, 'g', 0)
VELTA_LAST(LastVx_g, 'g', 1)
VELTA_LAST(LastVy_g, 'g', 2)
VELTA_LAST(LastMx_g, 'g', 3)
VELTA_LAST(LastMy_g, 'g', 4)
VELTA_LAST(LastMz_g, 'g', 5)
VELTA_LAST(LastN_q, 'q', 0)
VELTA_LAST(LastVx_q, 'q', 1)
VELTA_LAST(LastVy_q, 'q', 2)
VELTA_LAST(LastMx_q, 'q', 3)
VELTA_LAST(LastMy_q, 'q', 4)
VELTA_LAST(LastMz_q, 'q', 5)
#undef VELTA_LAST

// Profiles: the selection of the type; the first profile's measures.
TProfil TFormBackendMain::ProfilTyp() const { return Eingabe().ProfilTyp(); }
// Changes the profile type and takes over the first profile of that type. The measures are written
// to the record and the wrapper directly, so the change of name, height, width and thickness costs
// a single recalculation.
void TFormBackendMain::SetProfilTyp(TProfil v) {
  TEingabe e = Eingabe();
  if (v == e.ProfilTyp()) return;
  ProtokolliereAenderung();
  e.SetProfilTyp(v);
  // The new type has to be in the record by now, as the filter is called without an argument.
  FKatalog->FiltereProfile();
  const auto& auswahl = FKatalog->ProfilAuswahl();
  // A type without profiles gives a null pointer here and an empty profile name.
  store::TUniversalObject* erstes = auswahl.empty() ? nullptr : auswahl.front();
  e.SetProfilName(erstes != nullptr ? erstes->Name() : std::u16string());
  e.SetProfilHoehe(detail::ReadDouble(erstes, ProfilId_Hoehe));
  e.SetProfilBreite(detail::ReadDouble(erstes, ProfilId_Breite));
  e.SetProfilDicke(detail::ReadDouble(erstes, ProfilId_Dicke));
  // Only height and width go into the list; the thickness stays in the record, as in its own
  // setter.
  AP.Sethp(e.ProfilHoehe());
  AP.Setbp(e.ProfilBreite());
  Neubemessung(true);
}

std::u16string TFormBackendMain::ProfilName() const { return Eingabe().ProfilName(); }
// Takes over the measures of the named profile along with its name. A name that is not in the
// current selection is stored too, but the measures then stay as they were; the design runs in
// both cases.
void TFormBackendMain::SetProfilName(std::u16string v) {
  TEingabe e = Eingabe();
  if (v == e.ProfilName()) return;
  ProtokolliereAenderung();
  e.SetProfilName(v);
  for (store::TUniversalObject* p : FKatalog->ProfilAuswahl()) {
    if (p->Name() != v) continue;
    e.SetProfilHoehe(detail::ReadDouble(p, ProfilId_Hoehe));
    e.SetProfilBreite(detail::ReadDouble(p, ProfilId_Breite));
    e.SetProfilDicke(detail::ReadDouble(p, ProfilId_Dicke));
    AP.Sethp(e.ProfilHoehe());
    AP.Setbp(e.ProfilBreite());
    // The first profile with the name counts; later ones of the same name are ignored.
    break;
  }
  Neubemessung(true);
}

std::u16string TFormBackendMain::ProjektText(TProjektText id) const { return Eingabe().ProjektText(id); }
// Project texts have no place in the parameter list, so a change is logged and stored without a
// transfer or a recalculation.
void TFormBackendMain::SetProjektText(TProjektText id, const std::u16string& v) {
  TEingabe e = Eingabe();
  if (v == e.ProjektText(id)) return;
  ProtokolliereAenderung();
  e.SetProjektText(id, v);
}

#undef GEO
#undef MA
#undef BEL
#undef DL
#undef AP
#undef VELTA_SETTER
#undef VELTA_SETTER_GANZ

}  // namespace velta::design
