/*
 * Judges a design by its summary utilisations and works out the mortar for bonded anchors.
 * BerechneMoertelmenge fills the cartridge record from hole and rod sizes, and MoertelAngabe turns
 * that record into whole millilitres and counts the cartridges anew. The functions share no state
 * beyond the records passed in.
 */
#include "design/model/ergebnis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/numeric.h"

namespace velta::design {

bool ErgebnisErfuellt(const TErgebnis& e) {
  // Written so that a NaN anywhere makes the result False.
  return e.betaN_Max <= 1.0 && e.betaV_Max <= 1.0 && e.Interaktion <= 1.0;
}

void KartuscheLoeschen(TErgebnisKartusche& k) { k = TErgebnisKartusche{}; }

double EffektiverStangendurchmesser(double d) {
  struct Eintrag {
    double nenn, effektiv;
  };
  static constexpr Eintrag kTabelle[] = {{6, 5.35},    {8, 7.188},   {10, 9.026},  {12, 10.863}, {16, 14.701},
                                         {20, 18.376}, {24, 22.051}, {27, 24.803}, {30, 27.462}};
  const double gerundet = std::nearbyint(d);
  for (const Eintrag& e : kTabelle) {
    // Both sides are whole numbers, so exact comparison works: 15.8 finds the 16 entry, while 14
    // matches none and takes the factor below, giving about 12.86.
    if (gerundet == e.nenn) return e.effektiv;
  }
  return d * 0.91863;
}

void BerechneMoertelmenge(int32_t anzahl_loecher, bool ist_bewehrungsstab, TErgebnisKartusche& ergebnis, double d,
                          double d0, double stangen_laenge, double bohrloch_tiefe, double kartuschen_inhalt) {
  KartuscheLoeschen(ergebnis);
  if (!ist_bewehrungsstab) d = EffektiverStangendurchmesser(d);
  TErgebnisKartusche k;
  // Hole volume minus rod volume, mm³ to ml: a threaded rod of 16 in an 18 mm hole, both 125 mm
  // long, gives about 10.59 ml.
  k.MoertelProLoch = (d0 * d0 * bohrloch_tiefe - d * d * stangen_laenge) * std::numbers::pi / 4.0 / 1000.0;
  k.AnzahlLoecher = anzahl_loecher;
  k.MoertelAlleLoecher = k.AnzahlLoecher * k.MoertelProLoch;
  k.MoertelProKartusche = kartuschen_inhalt;
  // Without a usable cartridge size there is no cartridge count; the part
  // stays cleared rather than holding a division by zero.
  if (!(kartuschen_inhalt > 0.0) || !std::isfinite(kartuschen_inhalt)) return;
  const double anzahl = std::ceil(k.MoertelAlleLoecher / kartuschen_inhalt);
  // Casting a double outside the int32_t range is undefined, so the range is tested first.
  if (!std::isfinite(k.MoertelProLoch) || !std::isfinite(anzahl) || anzahl < -2147483648.0 || anzahl >= 2147483648.0) {
    return;
  }
  k.AnzahlKartuschen = static_cast<int32_t>(anzahl);
  ergebnis = k;
}

TMoertelAngabe MoertelAngabe(const TErgebnisKartusche& k) {
  constexpr double kGrenze = 1e9;  // ml; far beyond any fastening
  TMoertelAngabe a;
  const double pro_loch = std::ceil(k.MoertelProLoch);
  if (!std::isfinite(pro_loch) || !(pro_loch > 0.0) || k.AnzahlLoecher <= 0 || pro_loch * k.AnzahlLoecher > kGrenze) {
    return a;
  }
  a.ProLoch = static_cast<int64_t>(pro_loch);
  a.AlleLoecher = a.ProLoch * k.AnzahlLoecher;
  if (std::isfinite(k.MoertelProKartusche) && k.MoertelProKartusche > 0.0) {
    // Uses the rounded total: 4 holes of 4.5 ml count as 20 ml, so 19 ml cartridges give 2, not 1.
    const double kartuschen = std::ceil(static_cast<double>(a.AlleLoecher) / k.MoertelProKartusche);
    if (kartuschen <= kGrenze) a.Kartuschen = static_cast<int64_t>(kartuschen);
  }
  return a;
}

}  // namespace velta::design
