// A read-only picture of one design as it stands after a recalculation: the
// input values, the chosen anchor, article, anchor rod and accessories, the
// result record with its error list, the anchors with their forces and
// slotted holes, the load combinations and the plate outline. The views (the
// utilisation panel, the fastening drawing) and the report content read a
// snapshot; only the backend (backend.h) changes a design. What a snapshot
// hands out are readers (TEingabeLesen, TDuebelLesen, ...): a snapshot offers
// no setter and no writable node, not even through a copy of what it gives.
//
// A snapshot is a plain value: it owns copies of the input record and of the
// catalogue records it names, so it stays valid and unchanged when the
// backend goes on or goes away. It has no setters: a DesignSnapshotBuilder
// fills one (the backend after a recalculation; tests build small fixtures
// without an installation or a calculation library).
//
// Units as in the input record: lengths in mm, forces in N, moments in Nmm.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/model/input_transfer.h"
#include "design/model/load_axes.h"
#include "design/params/param_list.h"
#include "geometry/types.h"

namespace velta::store {
class TUniversalObject;
}

namespace velta::design {

// The input values a snapshot answers by the backend's names, each with the
// input-record getter that holds it: X(type, name, record getter).
#define VELTA_SNAPSHOT_WERTE(X)                                 \
  X(TStahlMaterial, StahlMaterial, StahlMaterial)               \
  X(double, StahlStreckgrenze, StahlStreckgrenze)               \
  X(TFestigkeitsklasse, Festigkeitsklasse, Festigkeitsklasse)   \
  X(bool, Gerissen, Gerissen)                                   \
  X(bool, BewehrungVorhanden, BewehrungVorhanden)               \
  X(bool, Wassergefuellt, Wassergefuellt)                       \
  X(bool, Dicht, Dicht)                                         \
  X(TBewehrung, Bewehrung, Bewehrung)                           \
  X(TTemperaturBereich, TemperaturBereich, TemperaturBereich)   \
  X(double, FeuerDauer, FeuerDauer)                             \
  X(TDuebelGruppe, DuebelGruppe, DuebelGruppenTyp)              \
  X(int32_t, LanglochTyp, LanglochTyp)                          \
  X(double, RandAbstandLinks, c_links)                          \
  X(double, RandAbstandRechts, c_rechts)                        \
  X(double, RandAbstandOben, c_oben)                            \
  X(double, RandAbstandUnten, c_unten)                          \
  X(bool, RandLinks, RandLinks)                                 \
  X(bool, RandRechts, RandRechts)                               \
  X(bool, RandOben, RandOben)                                   \
  X(bool, RandUnten, RandUnten)                                 \
  X(double, Betondicke, h)                                      \
  X(double, AchsAbstandX, sx)                                   \
  X(double, AchsAbstandY, sy)                                   \
  X(TAnkerplattenForm, AnkerplattenForm, AnkerplattenForm)      \
  X(double, AnkerplattenBreite, AnkerplattenBreite)             \
  X(double, AnkerplattenLaenge, AnkerplattenLaenge)             \
  X(double, AnkerplattenDicke, AnkerplattenDicke)               \
  X(double, GruppenPositionX, GruppenPositionX)                 \
  X(double, GruppenPositionY, GruppenPositionY)                 \
  X(bool, BerechneAnkerplattenDicke, BerechneAnkerplattenDicke) \
  X(bool, FesteVerankerungstiefe, Festes_hef)                   \
  X(double, Verankerungstiefe, hef)                             \
  X(TLastArt, LastArt, LastArt)                                 \
  X(double, gamma_g, gamma_g)                                   \
  X(double, gamma_q, gamma_q)                                   \
  X(bool, Abstandsmontage, Abstandsmontage)                     \
  X(bool, AnkerplatteAmDuebel, AnkerplatteAmDuebel)             \
  X(bool, DurchgangslochOkay, DurchgangslochOkay)               \
  X(double, MontageAbstand, e1)                                 \
  X(double, Einspanngrad, alphaM)                               \
  X(bool, Geklemmt, Geklemmt)                                   \
  X(bool, Unterfuettert, Unterfuettert)                         \
  X(TProfil, ProfilTyp, ProfilTyp)                              \
  X(std::u16string, ProfilName, ProfilName)                     \
  X(double, ProfilHoehe, ProfilHoehe)                           \
  X(double, ProfilBreite, ProfilBreite)                         \
  X(double, ProfilDicke, ProfilDicke)                           \
  X(double, ProfilPositionX, ProfilPositionX)                   \
  X(double, ProfilPositionY, ProfilPositionY)                   \
  X(double, ProfilWinkel, ProfilWinkel)

// The loads by the backend's names: X(name, kind 'd'/'g'/'q', component
// 0..5 = N, Vx, Vy, Mx, My, Mz).
#define VELTA_SNAPSHOT_LASTEN(X) \
  X(LastN_d, 'd', 0)             \
  X(LastVx_d, 'd', 1)            \
  X(LastVy_d, 'd', 2)            \
  X(LastMx_d, 'd', 3)            \
  X(LastMy_d, 'd', 4)            \
  X(LastMz_d, 'd', 5)            \
  X(LastN_g, 'g', 0)             \
  X(LastVx_g, 'g', 1)            \
  X(LastVy_g, 'g', 2)            \
  X(LastMx_g, 'g', 3)            \
  X(LastMy_g, 'g', 4)            \
  X(LastMz_g, 'g', 5)            \
  X(LastN_q, 'q', 0)             \
  X(LastVx_q, 'q', 1)            \
  X(LastVy_q, 'q', 2)            \
  X(LastMx_q, 'q', 3)            \
  X(LastMy_q, 'q', 4)            \
  X(LastMz_q, 'q', 5)

// One anchor of the pattern after the recalculation.
struct TAnkerWerte {
  TDuebelPoint2D Position;                // plate coordinates, mm
  double MaxKraft = 0;                    // largest tension of the combinations, N (at least 0)
  double MaxQuerKraft = 0;                // largest shear of the combinations, N (at least 0)
  TLanglochRichtung Langloch = lr_Keine;  // the slotted hole's direction
  // The combination (0..2) that gives MaxKraft and MaxQuerKraft, the first
  // of equal ones; -1 when the value is 0.
  int32_t KraftKombination = -1;
  int32_t QuerKraftKombination = -1;
  friend bool operator==(const TAnkerWerte&, const TAnkerWerte&) = default;
};

// The loads of the three combinations (the second and third 0 with design
// values), by the program's names in its order N, V_x, V_y, M_x, M_y, M_z
// (TLastKomponente, load_axes.h).
using TLastKombinationen = std::array<std::array<double, 3>, kLastKomponenten>;

class DesignSnapshot {
 public:
  // An empty design: every input value 0, False or the first enumeration
  // value, no anchor, article or rod, no anchors in the pattern, an empty
  // result.
  DesignSnapshot();
  ~DesignSnapshot();
  DesignSnapshot(const DesignSnapshot& o);
  DesignSnapshot& operator=(const DesignSnapshot& o);
  DesignSnapshot(DesignSnapshot&&) noexcept;
  DesignSnapshot& operator=(DesignSnapshot&&) noexcept;

  // The same design: every input value, the records of anchor, article, rod
  // and accessories (compared by their stored images), the result, the
  // errors, the anchors, the load combinations and the plate outline equal
  // (a value that is not a number is never equal).
  bool operator==(const DesignSnapshot& o) const;

  // ---- input values ----
  // The snapshot's own copy of the input record, read only.
  TEingabeLesen Eingabe() const { return TEingabeLesen(FEingabe.get()); }
#define VELTA_SNAPSHOT_GETTER(Typ, Name, Lies) \
  Typ Name() const { return Eingabe().Lies(); }
  VELTA_SNAPSHOT_WERTE(VELTA_SNAPSHOT_GETTER)
#undef VELTA_SNAPSHOT_GETTER
#define VELTA_SNAPSHOT_LAST(Name, art, k) \
  double Name() const { return Last(art, k); }
  VELTA_SNAPSHOT_LASTEN(VELTA_SNAPSHOT_LAST)
#undef VELTA_SNAPSHOT_LAST
  // One load (art 'd', 'g' or 'q'; komponente 0..5), N or Nmm.
  double Last(char art, int komponente) const;
  std::u16string ProjektText(TProjektText id) const { return Eingabe().ProjektText(id); }

  // ---- chosen products (copies of the catalogue records, read only; a null
  // record where nothing is chosen) ----
  TDuebelLesen Duebel() const { return TDuebelLesen(FDuebel.get()); }
  TProduktLesen Produkt() const { return TProduktLesen(FProdukt.get()); }
  TZubehoerteilLesen Ankerstange() const { return TZubehoerteilLesen(FAnkerstange.get()); }
  // The accessories of the chosen article.
  const std::vector<TZubehoerteilLesen>& ProduktZubehoer() const { return FZubehoerSichten; }
  // Whether the chosen anchor offers any article.
  bool HatDuebelProdukte() const { return FHatDuebelProdukte; }

  // ---- results ----
  const TErgebnis& Ergebnis() const { return FErgebnis; }
  const TFehlerListe& FehlerListe() const { return FFehlerListe; }
  const std::vector<TAnkerWerte>& Anker() const { return FAnker; }
  // The design loads of combination i (0..2), N or Nmm.
  double LastKombination(TLastKomponente k, int i) const;
  const TLastKombinationen& LastKombinationen() const { return FKombinationen; }
  double psi_c() const { return FPsiC; }
  // The plate outline (corners in plate coordinates, mm).
  const geo::TPointList& AnkerplattenPunkte() const { return FAnkerplattenPunkte; }

  // ---- derived from the anchors and the input ----
  // The extreme anchors (the first of equals in anchor order) as (x, y, 0);
  // the origin without anchors.
  geo::TPoint3D DuebelVorn() const;
  geo::TPoint3D DuebelHinten() const;
  geo::TPoint3D DuebelLinks() const;
  geo::TPoint3D DuebelRechts() const;
  // The plate reaches beyond a concrete edge that is present.
  bool AnkerplattenUeberstand() const;

 private:
  friend class DesignSnapshotBuilder;

  void KopiereVon(const DesignSnapshot& o);
  void KopiereZubehoer(const std::vector<TZubehoerteilLesen>& zubehoer);

  std::unique_ptr<store::TUniversalObject> FEingabe;
  std::unique_ptr<store::TUniversalObject> FDuebel;
  std::unique_ptr<store::TUniversalObject> FProdukt;
  std::unique_ptr<store::TUniversalObject> FAnkerstange;
  std::vector<std::unique_ptr<store::TUniversalObject>> FZubehoer;
  std::vector<TZubehoerteilLesen> FZubehoerSichten;  // views over FZubehoer
  bool FHatDuebelProdukte = false;
  TErgebnis FErgebnis;
  TFehlerListe FFehlerListe;
  std::vector<TAnkerWerte> FAnker;
  TLastKombinationen FKombinationen{};
  double FPsiC = 0;
  geo::TPointList FAnkerplattenPunkte;
};

// Fills a snapshot: the backend after a recalculation, and tests' fixtures.
class DesignSnapshotBuilder {
 public:
  // The snapshot as filled so far (a reference that follows later setters).
  const DesignSnapshot& Snapshot() const { return FSnapshot; }
  // Hands the snapshot over; the builder is left empty.
  DesignSnapshot Build() && { return std::move(FSnapshot); }

  // A writable view of the snapshot's input record.
  TEingabe SchreibeEingabe() { return TEingabe(FSnapshot.FEingabe.get()); }
  // Copies the node's properties into the snapshot's input record.
  void SetEingabe(const TEingabeLesen& e);
  void SetLast(char art, int komponente, double v);
  // Each record is copied; a null record clears the choice.
  void SetDuebel(const TDuebelLesen& d);
  void SetProdukt(const TProduktLesen& p);
  void SetAnkerstange(const TZubehoerteilLesen& s);
  void SetProduktZubehoer(const std::vector<TZubehoerteilLesen>& zubehoer) { FSnapshot.KopiereZubehoer(zubehoer); }
  void SetHatDuebelProdukte(bool v) { FSnapshot.FHatDuebelProdukte = v; }
  void SetErgebnis(const TErgebnis& e) { FSnapshot.FErgebnis = e; }
  void SetFehlerListe(const TFehlerListe& f) { FSnapshot.FFehlerListe = f; }
  void SetAnker(std::vector<TAnkerWerte> anker) { FSnapshot.FAnker = std::move(anker); }
  void SetLastKombinationen(const TLastKombinationen& k) { FSnapshot.FKombinationen = k; }
  void SetPsiC(double v) { FSnapshot.FPsiC = v; }
  void SetAnkerplattenPunkte(const geo::TPointList& p) { FSnapshot.FAnkerplattenPunkte = p; }

 private:
  DesignSnapshot FSnapshot;
};

// Whatever can give the snapshot of the design as it stands now: the backend.
// A view that redraws on its own (the design view, a bound panel) takes a new
// one at every redraw; a report takes one for the whole report.
class DesignSnapshotSource {
 public:
  virtual DesignSnapshot Snapshot() const = 0;

 protected:
  ~DesignSnapshotSource() = default;
};

}  // namespace velta::design
