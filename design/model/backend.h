// The calculation backend of the design program: owns the project with its
// input record, the catalogue with its link tables and profiles, the
// parameter list exchanged with the calculation libraries and its typed
// views, the result record and the error list of the last design.
//
// The user interface reads and changes every design value through the
// property facade below; each accepted change is stored in the input record,
// carried into the parameter list (exactly as the full transfer would carry
// it) and, where it affects the design, followed by a recalculation. A value
// that the list carries only as a whole number (GanzzahligGetragen) is stored
// as the list carries it, when it is set and when a project is opened, so
// that the record holds what is designed. A
// recalculation raises OnChangeBemessung, then OnNotifyChange, synchronously
// and with an empty sender. A library error stops it and passes to the
// caller; no event is raised then.
//
// Everything runs on the caller's thread; nothing here starts a thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/model/catalogue.h"
#include "design/model/catalogue_loader.h"
#include "design/model/design_snapshot.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/model/input_transfer.h"
#include "design/model/project_file.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "geometry/types.h"
#include "objectstore/universal_list.h"

namespace velta::design {

// A change event: the sender is always empty (nullptr).
using TNotifyEvent = std::function<void(void* sender)>;

class TFormBackendMain : public DesignSnapshotSource {
 public:
  // Builds the parameter list, the project with its start values, loads the
  // catalogue and the profiles, carries the whole input into the list and
  // recalculates once (no handler is attached yet). Geaendert is False
  // afterwards. A library error of that first run passes on.
  TFormBackendMain();
  ~TFormBackendMain();
  TFormBackendMain(const TFormBackendMain&) = delete;
  TFormBackendMain& operator=(const TFormBackendMain&) = delete;

  // ---- recalculation and candidate design ----
  void Neubemessung(bool BesteAuswahl);
  // The parameter list of a candidate design: a copy of the current list with
  // the anchor's values in it, ready for the libraries. The backend's own
  // list and input record stay as they are.
  void KandidatenListe(const TDuebelLesen& aDuebel, store::TUniversalList& kopie) const;
  // Designs a candidate on a scratch copy of the parameter list; nothing of
  // the backend changes (neither the choice, the list, the result, the error
  // list nor the input record). Nothing when the input check of the
  // candidate fails (`fehler` then holds why).
  std::optional<TErgebnis> Bemessen(const TDuebelLesen& aDuebel, const TProduktLesen& aProdukt,
                                    const TZubehoerteilLesen& aAnkerstange, TFehlerListe& fehler);

  void SetBestesProdukt(const std::vector<TProduktLesen>& aProduktListe);
  void SetBesteAnkerstange(const std::vector<TZubehoerteilLesen>& aAnkerstangenListe);

  // The read-only picture of the design as it stands now (after the last
  // recalculation and the changes since): what the views and the report read.
  DesignSnapshot Snapshot() const override;

  // ---- the full transfer and its parts ----
  void EingabeNachDLL();
  void LadeDLLDaten();
  TLanglochRichtung GetLanglochRichtung(int32_t DuebelIndex) const;

  // ---- helpers for the design view ----
  geo::TPoint3D DuebelVorn() const;
  geo::TPoint3D DuebelHinten() const;
  geo::TPoint3D DuebelLinks() const;
  geo::TPoint3D DuebelRechts() const;
  bool AnkerplattenUeberstand() const;
  double psi_c() const;
  // The mortar quantity of the current anchor and article into the result's
  // cartridge part (which every recalculation clears).
  void BerechneFuellmenge();
  // The same quantity without storing it; the cartridge part as it stands
  // without a current anchor or article.
  TErgebnisKartusche Fuellmenge() const;
  void AddDebugMessage(const std::u16string&, uint32_t) {}

  // ---- project ----
  void ProjektNeu();
  bool ProjektOeffnen(const std::filesystem::path& datei);
  bool ProjektSpeichern(const std::filesystem::path& datei);

  // ---- state ----
  TProjektListe& ProjektListe() { return FProjekt->ProjektListe(); }
  TEingabe Eingabe() { return FProjekt->Eingabe(); }
  TEingabeLesen Eingabe() const { return std::as_const(*FProjekt).Eingabe(); }
  bool NeubemessungNoetig() const { return FNeubemessungNoetig; }
  void SetNeubemessungNoetig(bool v) { FNeubemessungNoetig = v; }
  bool Geaendert() const { return FProjekt->Geaendert(); }
  TDuebelListe& DuebelListe() { return FKatalog->DuebelListe(); }
  TProduktListe& ProduktListe() { return FKatalog->ProduktListe(); }
  TZubehoerListe& ZubehoerListe() { return FKatalog->ZubehoerListe(); }
  TKatalogAuswahl& Katalog() { return *FKatalog; }
  const std::vector<TProduktLesen>& DuebelProdukte() const { return FKatalog->DuebelProdukte(); }
  const std::vector<TZubehoerteilLesen>& DuebelAnkerstangen() const { return FKatalog->DuebelAnkerstangen(); }
  const std::vector<TZubehoerteilLesen>& ProduktZubehoer() const { return FKatalog->ProduktZubehoer(); }
  const std::vector<store::TUniversalObject*>& ProfilAuswahl() const { return FKatalog->ProfilAuswahl(); }
  const TErgebnis& Ergebnis() const { return FErgebnis; }
  void SetErgebnis(const TErgebnis& e) { FErgebnis = e; }
  const TFehlerListe& FehlerListe() const { return FFehlerListe; }
  const geo::TPointList& AnkerplattenPunkte() const { return FAnkerplattenPunkte; }
  store::TUniversalList& ParameterListe() { return *FDLL_ParameterList; }
  DLLDatenstruktur::TDuebelList& DuebelList() { return *FDLL_DuebelList; }
  DLLDatenstruktur::TBelastung& Belastung() { return *FDLL_Belastung; }
  DLLDatenstruktur::TGeometrie& Geometrie() { return *FDLL_Geometrie; }
  DLLDatenstruktur::TMaterial& Material() { return *FDLL_Material; }
  DLLDatenstruktur::TAnschlussprofil& AnschlussProfil() { return *FDLL_AnschlussProfil; }
  DLLDatenstruktur::TErgebnisOld& ErgebnisDLL() { return *FDLL_Ergebnis; }

  TNotifyEvent OnChangeBemessung;
  TNotifyEvent OnNotifyChange;

  // ---- property facade: the current anchor, article and anchor rod ----
  TDuebelLesen Duebel() const { return FKatalog->Duebel(); }
  void SetDuebel(const TDuebelLesen& v);
  TProduktLesen Produkt() const { return FKatalog->Produkt(); }
  void SetProdukt(const TProduktLesen& v);
  TZubehoerteilLesen Ankerstange() const { return FKatalog->Ankerstange(); }
  void SetAnkerstange(const TZubehoerteilLesen& v);

  // ---- property facade: design values (getters read the input record) ----
#define VELTA_FACADE(Typ, Name) \
  Typ Name() const;             \
  void Set##Name(Typ v);
  VELTA_FACADE(TStahlMaterial, StahlMaterial)
  VELTA_FACADE(double, StahlStreckgrenze)
  VELTA_FACADE(TFestigkeitsklasse, Festigkeitsklasse)
  VELTA_FACADE(bool, Gerissen)
  VELTA_FACADE(bool, BewehrungVorhanden)
  VELTA_FACADE(bool, Wassergefuellt)
  VELTA_FACADE(bool, Dicht)
  VELTA_FACADE(TBewehrung, Bewehrung)
  VELTA_FACADE(TTemperaturBereich, TemperaturBereich)
  VELTA_FACADE(double, FeuerDauer)
  VELTA_FACADE(TDuebelGruppe, DuebelGruppe)
  VELTA_FACADE(int32_t, LanglochTyp)
  VELTA_FACADE(double, RandAbstandLinks)
  VELTA_FACADE(double, RandAbstandRechts)
  VELTA_FACADE(double, RandAbstandOben)
  VELTA_FACADE(double, RandAbstandUnten)
  VELTA_FACADE(bool, RandLinks)
  VELTA_FACADE(bool, RandRechts)
  VELTA_FACADE(bool, RandOben)
  VELTA_FACADE(bool, RandUnten)
  VELTA_FACADE(double, Betondicke)
  VELTA_FACADE(double, AchsAbstandX)
  VELTA_FACADE(double, AchsAbstandY)
  VELTA_FACADE(TAnkerplattenForm, AnkerplattenForm)
  VELTA_FACADE(double, AnkerplattenBreite)
  VELTA_FACADE(double, AnkerplattenLaenge)
  VELTA_FACADE(double, AnkerplattenDicke)
  VELTA_FACADE(double, GruppenPositionX)
  VELTA_FACADE(double, GruppenPositionY)
  VELTA_FACADE(bool, BerechneAnkerplattenDicke)
  VELTA_FACADE(bool, FesteVerankerungstiefe)
  VELTA_FACADE(double, Verankerungstiefe)
  VELTA_FACADE(TLastArt, LastArt)
  VELTA_FACADE(double, LastN_d)
  VELTA_FACADE(double, LastVx_d)
  VELTA_FACADE(double, LastVy_d)
  VELTA_FACADE(double, LastMx_d)
  VELTA_FACADE(double, LastMy_d)
  VELTA_FACADE(double, LastMz_d)
  VELTA_FACADE(double, LastN_g)
  VELTA_FACADE(double, LastVx_g)
  VELTA_FACADE(double, LastVy_g)
  VELTA_FACADE(double, LastMx_g)
  VELTA_FACADE(double, LastMy_g)
  VELTA_FACADE(double, LastMz_g)
  VELTA_FACADE(double, LastN_q)
  VELTA_FACADE(double, LastVx_q)
  VELTA_FACADE(double, LastVy_q)
  VELTA_FACADE(double, LastMx_q)
  VELTA_FACADE(double, LastMy_q)
  VELTA_FACADE(double, LastMz_q)
  VELTA_FACADE(double, gamma_g)
  VELTA_FACADE(double, gamma_q)
  VELTA_FACADE(bool, Abstandsmontage)
  VELTA_FACADE(bool, AnkerplatteAmDuebel)
  VELTA_FACADE(bool, DurchgangslochOkay)
  VELTA_FACADE(double, MontageAbstand)
  VELTA_FACADE(double, Einspanngrad)
  VELTA_FACADE(bool, Geklemmt)
  VELTA_FACADE(bool, Unterfuettert)
  VELTA_FACADE(TProfil, ProfilTyp)
  VELTA_FACADE(std::u16string, ProfilName)
  VELTA_FACADE(double, ProfilHoehe)
  VELTA_FACADE(double, ProfilBreite)
  VELTA_FACADE(double, ProfilDicke)
  VELTA_FACADE(double, ProfilPositionX)
  VELTA_FACADE(double, ProfilPositionY)
  VELTA_FACADE(double, ProfilWinkel)
#undef VELTA_FACADE
  // The 24 project texts (no recalculation).
  std::u16string ProjektText(TProjektText id) const;
  void SetProjektText(TProjektText id, const std::u16string& v);

 private:
  void BerechneAnkerplattenPunkte();
  void AbstaendeNachDLL();
  void DuebelNachDLL();
  void AktualisiereProdukte();
  void AktualisiereAnkerstangen(bool LaengsteStange);
  void ProtokolliereAenderung() { FProjekt->SetGeaendert(true); }
  void Ereignisse();
  // Sets one load component (0..5 = N, Vx, Vy, Mx, My, Mz) of the design,
  // permanent (g) or variable (q) loads.
  void SetLast(char art, int komponente, double v);
  double GetLast(char art, int komponente) const;

  std::unique_ptr<store::TUniversalList> FDLL_ParameterList;
  std::unique_ptr<DLLDatenstruktur::TGeometrie> FDLL_Geometrie;
  std::unique_ptr<DLLDatenstruktur::TBelastung> FDLL_Belastung;
  std::unique_ptr<DLLDatenstruktur::TMaterial> FDLL_Material;
  std::unique_ptr<DLLDatenstruktur::TAnschlussprofil> FDLL_AnschlussProfil;
  std::unique_ptr<DLLDatenstruktur::TDuebelList> FDLL_DuebelList;
  std::unique_ptr<DLLDatenstruktur::TProgrammeinstellungen> FDLL_ProgrammEinstellungen;
  std::unique_ptr<DLLDatenstruktur::TErgebnisOld> FDLL_Ergebnis;

  std::unique_ptr<TProjekt> FProjekt;
  TFehlerListe FFehlerListe;
  TErgebnis FErgebnis;
  std::unique_ptr<TKatalogAuswahl> FKatalog;
  bool FNeubemessungNoetig = false;
  geo::TPointList FAnkerplattenPunkte;
};

}  // namespace velta::design
