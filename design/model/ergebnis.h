// The design result of the current anchor (TErgebnis), the list of input
// errors (TFehlerListe) and the mortar quantity of bonded anchors. Plain
// data: never stored in a file nor passed across a library boundary.
//
// The verification parts hold the values as the verification objects of the
// parameter list carry them, with BetaN and BetaV in percent; the summary
// utilisations at the end of TErgebnis are fractions (1.0 = 100 %).
#pragma once

#include <cstdint>
#include <vector>

namespace velta::design {

// ---- tension ----
struct TStahlversagen {
  double NRksh = 0, GammaMs = 0, NRdsh = 0, NSdh = 0, BetaN = 0;
  bool IsRelevant = false;
  friend bool operator==(const TStahlversagen&, const TStahlversagen&) = default;
};
struct THerausziehen {
  double NRkph = 0, Psic = 0, GammaMp = 0, NRdph = 0, NSdh = 0, BetaN = 0;
  bool IsRelevant = false;
  friend bool operator==(const THerausziehen&, const THerausziehen&) = default;
};
struct THerausziehenUndBetonausbruch {
  double d = 0, hef = 0, TauRk = 0, NRkp0 = 0, ApN = 0, ApN0 = 0, PsiNp = 0, PsigNp = 0, PsiecNp = 0, PsireNp = 0,
         NRkp = 0, GammaMp = 0, NRdp = 0, NSd = 0, BetaN = 0;
  bool IsRelevant = false;
  friend bool operator==(const THerausziehenUndBetonausbruch&, const THerausziehenUndBetonausbruch&) = default;
};
struct TBetonausbruch {
  double k1 = 0, hef = 0, fckcube = 0, NRkc0 = 0, AcN = 0, AcN0 = 0, PsisN = 0, PsireN = 0, PsiecN = 0, NRkcg = 0,
         GammaMc = 0, NSdg = 0, BetaN = 0, NRdcg = 0;
  bool IsRelevant = false;
  friend bool operator==(const TBetonausbruch&, const TBetonausbruch&) = default;
};
struct TSpalten {
  double k1 = 0, hef = 0, fckcube = 0, NRksp0 = 0, Acsp = 0, Acsp0 = 0, Psissp = 0, Psiresp = 0, Psihsp = 0,
         Psiecsp = 0, NRkspg = 0, GammaMsp = 0, NSdg = 0, BetaN = 0, NRdspg = 0;
  bool IsRelevant = false;
  friend bool operator==(const TSpalten&, const TSpalten&) = default;
};
struct TZuglast {
  TStahlversagen Stahlversagen;
  THerausziehen Herausziehen;
  THerausziehenUndBetonausbruch HerausziehenUndBetonausbruch;
  TBetonausbruch Betonausbruch;
  TSpalten Spalten;
  friend bool operator==(const TZuglast&, const TZuglast&) = default;
};

// ---- shear ----
struct TStahlversagenOhneHebelarm {
  double VRks = 0, GammaMs = 0, VRds = 0, VSdh = 0, BetaV = 0;
  bool IsRelevant = false;
  friend bool operator==(const TStahlversagenOhneHebelarm&, const TStahlversagenOhneHebelarm&) = default;
};
struct TStahlversagenMitHebelarm {
  double MRks0 = 0, NSd = 0, NRds = 0, MRks = 0, alphaM = 0, l = 0, VRks = 0, VRds = 0, VSd = 0, BetaV = 0, GammaMs = 0;
  bool IsRelevant = false;
  // From the result item: the lever arm the check divided by (mm; l above is
  // the free length) and the M0_Rk,s it started from (N·m; MRks0 above is the
  // catalogue's, which fire replaces).
  double Hebelarm = 0, MRks0Bemessung = 0;
  friend bool operator==(const TStahlversagenMitHebelarm&, const TStahlversagenMitHebelarm&) = default;
};
// One edge of the concrete edge failure.
struct TBetonkantenbruchRand {
  double c1 = 0, Alpha = 0, Beta = 0, VRkc0 = 0, AcV = 0, AcV0 = 0, PsisV = 0, PsihV = 0, PsiaV = 0, PsiecV = 0,
         VRkc = 0, VRdc = 0, VSd = 0, BetaV = 0;
  friend bool operator==(const TBetonkantenbruchRand&, const TBetonkantenbruchRand&) = default;
};
struct TBetonkantenbruch {
  double k1 = 0, dnom = 0, hef = 0, fckcube = 0, GammaMc = 0, PsireV = 0;
  TBetonkantenbruchRand links, rechts, unten, oben;
  bool IsRelevant_links = false, IsRelevant_rechts = false, IsRelevant_unten = false, IsRelevant_oben = false;
  friend bool operator==(const TBetonkantenbruch&, const TBetonkantenbruch&) = default;
};
struct TPryoutD {
  double NRkc0 = 0, AcN = 0, AcN0 = 0, PsisN = 0, PsireN = 0, PsiecN = 0, NRkc = 0, VRkcp = 0, k = 0, VSdh = 0,
         GammaMcp = 0, VRdcp = 0, BetaV = 0;
  bool IsRelevant = false;
  friend bool operator==(const TPryoutD&, const TPryoutD&) = default;
};
struct TPryoutG {
  double NRkc0 = 0, AcN = 0, AcN0 = 0, PsisN = 0, PsireN = 0, PsiecN = 0, NRkc = 0, VRkcp = 0, k = 0, VSdg = 0,
         GammaMcp = 0, VRdcp = 0, BetaV = 0;
  bool IsRelevant = false;
  friend bool operator==(const TPryoutG&, const TPryoutG&) = default;
};
// TR 029: what the pry-out check of the group started from, as the result
// item holds it. The check takes the smaller of the cone's and the bond's
// resistance over the area of the anchors loaded in shear (kN); where a
// torsion share makes it the check of the most loaded anchor, it scales that
// value to one anchor by the areas of the resistance it took (cm²).
struct TPryoutAusgang {
  double NRkcg = 0;           // the cone's resistance over the anchors loaded in shear
  double NRkpg = 0;           // the bond's, likewise
  double ApN = 0;             // the bond's area of the anchors loaded in shear
  bool Einzelduebel = false;  // checked for the most loaded anchor
  friend bool operator==(const TPryoutAusgang&, const TPryoutAusgang&) = default;
};
struct TQuerlast {
  TStahlversagenOhneHebelarm StahlversagenOhneHebelarm;
  TStahlversagenMitHebelarm StahlversagenMitHebelarm;
  TBetonkantenbruch Betonkantenbruch;
  TPryoutD PryoutD;
  TPryoutG PryoutG;
  TPryoutAusgang PryoutAusgang;
  friend bool operator==(const TQuerlast&, const TQuerlast&) = default;
};

struct TInteraktion {
  double MaxBetaN = 0, MaxBetaV = 0, Alpha = 0, Beta = 0, Beta2 = 0;
  bool StahlversagenMassgebend = false;
  friend bool operator==(const TInteraktion&, const TInteraktion&) = default;
};

// The mortar quantity (ml) of bonded anchors.
struct TErgebnisKartusche {
  double MoertelProLoch = 0;
  int32_t AnzahlLoecher = 0;
  double MoertelAlleLoecher = 0;
  double MoertelProKartusche = 0;
  int32_t AnzahlKartuschen = 0;
  friend bool operator==(const TErgebnisKartusche&, const TErgebnisKartusche&) = default;
};

struct TErgebnis {
  TZuglast Zuglast;
  TQuerlast Querlast;
  TInteraktion Interaktion_;
  TErgebnisKartusche Kartusche;
  double betaN_Stahlversagen = 0;
  double betaN_Herausziehen = 0;
  double betaN_Betonausbruch = 0;
  double betaV_Betonkantenbruch = 0;
  double betaN_Spalten = 0;
  double betaV_Stahlversagen = 0;
  double betaV_Stahlversagen_Hebelarm = 0;
  double betaV_Betonausbruch = 0;
  double hef = 0;
  double Interaktion = 0;
  double betaN_Max = 0;
  double betaV_Max = 0;
  friend bool operator==(const TErgebnis&, const TErgebnis&) = default;
};

// True when the largest of betaN_Max, betaV_Max and Interaktion is at most
// 1.0. A value that is not a number never counts as verified.
bool ErgebnisErfuellt(const TErgebnis& e);

// Sets all five fields to 0.
void KartuscheLoeschen(TErgebnisKartusche& k);

// ---- input errors ----

enum TFehler : int32_t {
  feKeinDuebel,
  // The fixed depth needs a thicker member: Beiwert1 is the member's
  // thickness h, Beiwert2 the largest fixed depth it allows (whole mm, 0
  // when none), both in mm.
  fe_hef_h,
  fe_hmin,
  fe_smin,
  fe_cmin,
  feGerissen,
  feWassergefuellt,
  feFeuer,
  feDuebelAusserhalb,
  feAnkerplatteAusserhalb,
  fe_tfix_max,
  feProfilAusserhalb,
  feTorsionEinzelduebel,
  feBiegeAbstandsmontage,
  feTemperaturbereich,
  feKeineLasten,
  feNurDrucklast,
  fe_hef_min_max,
  fe_tfix_max_Stange,
  // A mapped result holds a utilisation that is not a finite number: the
  // design is not usable and never counts as verified (shown as "Invalid
  // Value").
  feErgebnisNichtEndlich,
  // A value of the input record lies outside its range (input_ranges.h):
  // Beiwert1 is the property id, Beiwert2 the value. No design runs.
  feEingabeAusserhalb,
  // A fire resistance asked of an anchor designed to TR 029, which has no
  // fire design (whatever the catalogue says of the product).
  feFeuerVerfahren,
  // Characteristic loads of which no combination the design runs carries
  // any: only variable loads are set and γq is 0.
  feGammaQNull
};

struct TFehlerItem {
  TFehler Fehler = feKeinDuebel;
  double Beiwert1 = 0;
  double Beiwert2 = 0;
  friend bool operator==(const TFehlerItem&, const TFehlerItem&) = default;
};
using TFehlerItemListe = std::vector<TFehlerItem>;

class TFehlerListe {
 public:
  void Add(TFehler fehler, double beiwert1 = 0, double beiwert2 = 0) { FItems.push_back({fehler, beiwert1, beiwert2}); }
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TFehlerItemListe& Items() const { return FItems; }

  friend bool operator==(const TFehlerListe&, const TFehlerListe&) = default;

 private:
  TFehlerItemListe FItems;
};

// ---- mortar ----

// The effective (thread pitch) diameter of a threaded rod of nominal
// diameter d (rounded to the nearest integer for the table).
double EffektiverStangendurchmesser(double d);

// Fills the mortar quantity for `anzahl_loecher` drill holes. Threaded rods
// use the effective diameter, reinforcing bars d itself. The cartridge count
// is computed only for a positive cartridge quantity and a finite total;
// otherwise the count and the quantity per cartridge stay 0.
void BerechneMoertelmenge(int32_t anzahl_loecher, bool ist_bewehrungsstab, TErgebnisKartusche& ergebnis, double d,
                          double d0, double stangen_laenge, double bohrloch_tiefe, double kartuschen_inhalt);

// The mortar quantity as shown and printed, in whole millilitres that a
// reader can check against each other: each drill hole gets its quantity
// rounded up, all holes together that many times it, and the cartridges are
// those that hold that total. Rounding each value on its own would print
// 4 x "5 ml" per hole against "18 ml" for all of them. Every value is 0 when
// the quantity is not finite, not positive or past 10^9 ml; the cartridge
// count is 0 without a positive cartridge quantity.
struct TMoertelAngabe {
  int64_t ProLoch = 0;
  int64_t AlleLoecher = 0;
  int64_t Kartuschen = 0;
  friend bool operator==(const TMoertelAngabe&, const TMoertelAngabe&) = default;
};
TMoertelAngabe MoertelAngabe(const TErgebnisKartusche& k);

}  // namespace velta::design
