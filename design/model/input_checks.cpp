#include "design/model/input_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "design/model/input_ranges.h"
#include "design/model/input_transfer.h"
#include "geometry/curves.h"
#include "platform/numeric.h"
#include "platform/region.h"

namespace velta::design {

using namespace DLLDatenstruktur;

namespace {

template <typename Better>
geo::TPoint3D Extrem(std::span<const TDuebelPoint2D> punkte, Better better) {
  if (punkte.empty()) return {};
  TDuebelPoint2D best = punkte[0];
  for (size_t i = 1; i < punkte.size(); ++i) {
    if (better(punkte[i], best)) best = punkte[i];
  }
  return {best.x, best.y, 0.0};
}

std::vector<TDuebelPoint2D> Positionen(const TDuebelList& dl) {
  std::vector<TDuebelPoint2D> r;
  const int32_t n = dl.Count();
  r.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) r.push_back(dl.GetItem(i).DPoint());
  return r;
}

double FormelMit(const TDuebelLesen& d, double hef) {
  const std::u16string namen[] = {u"hef", u"do"};
  const double werte[] = {hef, d.do_()};
  return GetFormelWert(d.GetString(DuebelId::hmin_Formel), namen, werte);
}

// The largest fixed depth in whole millimetres (as the libraries take it)
// below the refused one whose minimum thickness, by the anchor's formula,
// the member's thickness h reaches; 0 when not even 1 mm does. The minimum
// thickness grows with the depth, so the depths are halved between one
// that fits (0 counts as fitting) and one that does not.
double GroessteFesteTiefe(const TDuebelLesen& d, double h, double abgelehnt) {
  double passt = 0;
  double zu_tief = std::ceil(abgelehnt);
  while (zu_tief - passt > 1) {
    const double mitte = std::floor((passt + zu_tief) / 2);
    if (h >= FormelMit(d, mitte)) {
      passt = mitte;
    } else {
      zu_tief = mitte;
    }
  }
  return passt;
}

bool ProfilAusserhalb(const TEingabeLesen& e, bool einbaurichtung) {
  const double hx = (einbaurichtung ? e.ProfilBreite() : e.ProfilHoehe()) / 2.0;
  const double hy = (einbaurichtung ? e.ProfilHoehe() : e.ProfilBreite()) / 2.0;
  const double B = e.AnkerplattenBreite();
  const double L = e.AnkerplattenLaenge();
  const double x = e.ProfilPositionX();
  const double y = e.ProfilPositionY();
  return x - hx < -B / 2 || x + hx > B / 2 || y - hy < -L / 2 || y + hy > L / 2;
}

bool TemperaturNichtZugelassen(const TEingabeLesen& e, const TDuebelLesen& d) {
  if (d.Bemessungsverfahren() != bvTR029) return false;
  const int32_t flags[] = {DuebelId::FuerTemperatur40_24, DuebelId::FuerTemperatur60_43, DuebelId::FuerTemperatur72_43,
                           DuebelId::FuerTemperatur80_50, DuebelId::FuerTemperatur120_72};
  const int32_t bereich = static_cast<int32_t>(e.TemperaturBereich());
  if (bereich < tb40_24 || bereich > tb120_72) return false;
  for (int32_t i = bereich - tb40_24; i < 5; ++i) {
    if (d.GetBoolean(flags[i])) return false;
  }
  return true;
}

double Rund(double v) { return platform::RoundHalfEven(v); }

bool DuebelAusserhalb(const TPruefDaten& daten, const TDuebelLesen& d) {
  if (daten.Duebel == nullptr) return false;
  std::vector<platform::PointD> region;
  region.reserve(daten.AnkerplattenPunkte.size());
  for (const auto& p : daten.AnkerplattenPunkte) region.push_back({Rund(p.x), Rund(p.y)});
  const TDuebelList& dl = *daten.Duebel;
  geo::TPointList kreis;
  for (int32_t i = 0; i < dl.Count(); ++i) {
    const TDuebelPoint2D m = dl.GetItem(i).DPoint();
    const double faktor = GetLanglochRichtung(daten.Langloecher, i) != lr_Keine ? 1.5 : 1.2;
    geo::CirclePointsAt(geo::TPoint3D{m.x, m.y, 0.0}, 32, kreis, faktor * d.do_());
    for (const auto& p : kreis) {
      if (!platform::PointInPolygonEvenOdd(Rund(p.x), Rund(p.y), region)) return true;
    }
  }
  return false;
}

// Concrete classes below C20/25 lie outside both design methods.
bool AusserhalbBetonklassen(const TEingabeLesen& e) {
  const TFestigkeitsklasse k = e.Festigkeitsklasse();
  return k == fkC12_15 || k == fkC16_20;
}

// The load component k (0 N, 1 V_x, 2 V_y, 3 M_x, 4 M_y, 5 M_z) of load
// combination i as the design takes it (TBelastung::Kombination of the
// parameter list): with design values one combination, the design loads;
// with characteristic loads three, γg·G + γq·Q, 1.0·G + γq·Q and γg·G.
int32_t AnzahlKombinationen(const TEingabeLesen& e) { return e.LastArt() == laCharakteristisch ? 3 : 1; }

double KombinationsLast(const TEingabeLesen& e, int32_t i, int k) {
  if (e.LastArt() != laCharakteristisch) return i == 0 ? e.Last_d(k) : 0.0;
  const double g = e.Last_g(k), q = e.Last_q(k);
  switch (i) {
    case 0: return e.gamma_g() * g + e.gamma_q() * q;
    case 1: return 1.0 * g + e.gamma_q() * q;
    default: return e.gamma_g() * g;
  }
}

// Whether component k is not 0 in some combination the design runs.
bool Belastet(const TEingabeLesen& e, int k) {
  for (int32_t i = 0; i < AnzahlKombinationen(e); ++i) {
    if (KombinationsLast(e, i, k) != 0) return true;
  }
  return false;
}

// No combination the design runs carries a load. With characteristic loads
// that were set the reason is named: then no permanent load is set (every
// combination holds 1.0·G or γg·G, and G cancels in none of them), and γq is
// 0, which takes the variable loads out of every combination.
void KeineBemessungslast(const TEingabeLesen& e, TFehlerListe& fehler) {
  bool g = false, q = false;
  if (e.LastArt() == laCharakteristisch) {
    for (int k = 0; k < 6; ++k) {
      g = g || e.Last_g(k) != 0;
      q = q || e.Last_q(k) != 0;
    }
  }
  fehler.Add(q && !g && e.gamma_q() == 0 ? feGammaQNull : feKeineLasten);
}

}  // namespace

geo::TPoint3D DuebelVorn(std::span<const TDuebelPoint2D> p) {
  return Extrem(p, [](const TDuebelPoint2D& a, const TDuebelPoint2D& b) { return a.y < b.y; });
}
geo::TPoint3D DuebelHinten(std::span<const TDuebelPoint2D> p) {
  return Extrem(p, [](const TDuebelPoint2D& a, const TDuebelPoint2D& b) { return a.y > b.y; });
}
geo::TPoint3D DuebelLinks(std::span<const TDuebelPoint2D> p) {
  return Extrem(p, [](const TDuebelPoint2D& a, const TDuebelPoint2D& b) { return a.x < b.x; });
}
geo::TPoint3D DuebelRechts(std::span<const TDuebelPoint2D> p) {
  return Extrem(p, [](const TDuebelPoint2D& a, const TDuebelPoint2D& b) { return a.x > b.x; });
}
geo::TPoint3D DuebelVorn(const TDuebelList& dl) { return DuebelVorn(Positionen(dl)); }
geo::TPoint3D DuebelHinten(const TDuebelList& dl) { return DuebelHinten(Positionen(dl)); }
geo::TPoint3D DuebelLinks(const TDuebelList& dl) { return DuebelLinks(Positionen(dl)); }
geo::TPoint3D DuebelRechts(const TDuebelList& dl) { return DuebelRechts(Positionen(dl)); }

bool AnkerplattenUeberstand(const TEingabeLesen& e, std::span<const TDuebelPoint2D> p) {
  const double B = e.AnkerplattenBreite();
  const double L = e.AnkerplattenLaenge();
  if (e.RandLinks() && -B / 2 < DuebelLinks(p).x - e.c_links()) return true;
  if (e.RandRechts() && B / 2 > DuebelRechts(p).x + e.c_rechts()) return true;
  if (e.RandUnten() && -L / 2 < DuebelVorn(p).y - e.c_unten()) return true;
  if (e.RandOben() && L / 2 > DuebelHinten(p).y + e.c_oben()) return true;
  return false;
}
bool AnkerplattenUeberstand(const TEingabeLesen& e, const TDuebelList& dl) {
  return AnkerplattenUeberstand(e, Positionen(dl));
}

TMindestabstaende Mindestabstaende(const TDuebelLesen& d, double c_min, double s_min) {
  const double smin = d.GetDouble(DuebelId::smin);
  const double cmin = d.GetDouble(DuebelId::cmin);
  const double cmin_fuer_smin = d.GetDouble(DuebelId::cmin_fuer_smin);
  const double smin_fuer_cmin = d.GetDouble(DuebelId::smin_fuer_cmin);
  if (smin >= smin_fuer_cmin || cmin >= cmin_fuer_smin) return {smin, cmin};
  const double t = std::clamp((cmin_fuer_smin - c_min) / (cmin_fuer_smin - cmin), 0.0, 1.0);
  const double u = std::clamp((smin_fuer_cmin - s_min) / (smin_fuer_cmin - smin), 0.0, 1.0);
  return {smin + (smin_fuer_cmin - smin) * t, cmin + (cmin_fuer_smin - cmin) * u};
}

void PruefeEingabe(const TEingabeLesen& e, const TDuebelLesen& duebel, const TPruefDaten& daten, TFehlerListe& fehler) {
  fehler.Clear();
  // A value outside its physical range is never designed, whatever the other
  // checks say: one entry per such value, in property-id order. A value the
  // record lacks and the design does not read is no error.
  for (const TWertebereich& b : Wertebereiche()) {
    if (WertGueltig(e, b)) continue;
    // A value of another kind is no number of the row.
    const double v = WertAndererArt(e, b) ? std::numeric_limits<double>::quiet_NaN() : GespeicherterWert(e, b);
    fehler.Add(feEingabeAusserhalb, b.id, v);
  }
  // The loads as the design takes them: every combination it runs, so that
  // a refusal's reason holds for each of them (with characteristic loads a
  // load that combination 1 cancels or a factor of 0 takes out may remain
  // in combination 2 or 3).
  bool belastet = false;
  for (int k = 0; k < 6; ++k) belastet = belastet || Belastet(e, k);
  if (!belastet) KeineBemessungslast(e, fehler);
  if (e.DuebelGruppenTyp() == dg_1 && Belastet(e, 5)) fehler.Add(feTorsionEinzelduebel);
  if (e.Abstandsmontage() && !e.Unterfuettert() && (Belastet(e, 3) || Belastet(e, 4))) {
    fehler.Add(feBiegeAbstandsmontage);
  }
  if (e.AnkerplattenForm() != afRechteck && daten.Duebel != nullptr && AnkerplattenUeberstand(e, *daten.Duebel)) {
    fehler.Add(feAnkerplatteAusserhalb);
  }
  if (e.ProfilTyp() != pf_Kein && ProfilAusserhalb(e, daten.ProfilEinbaurichtung)) fehler.Add(feProfilAusserhalb);
  if (!duebel) {
    fehler.Add(feKeinDuebel);
    return;
  }
  const bool gerissen_fehlt = e.Gerissen() && !duebel.FuerGerissen();
  if (gerissen_fehlt || AusserhalbBetonklassen(e)) fehler.Add(feGerissen);
  if (e.Wassergefuellt() && !duebel.FuerWassergefuellt()) fehler.Add(feWassergefuellt);
  // TR 029 has no fire design, whatever the catalogue's flag says (the
  // library would refuse the run): the message says so, apart from a
  // product without fire values.
  if (e.FeuerDauer() > 0) {
    if (duebel.Bemessungsverfahren() == bvTR029) {
      fehler.Add(feFeuerVerfahren);
    } else if (!duebel.FuerFeuer()) {
      fehler.Add(feFeuer);
    }
  }
  if (TemperaturNichtZugelassen(e, duebel)) fehler.Add(feTemperaturbereich);

  const bool tr029 = duebel.Bemessungsverfahren() == bvTR029;
  const double hmin = tr029 ? FormelMit(duebel, duebel.hef()) : duebel.GetDouble(DuebelId::hmin);
  if (e.h() < hmin) fehler.Add(fe_hmin, hmin);

  const double c_min = e.c_min();
  const double s_min = e.s_min();
  const TMindestabstaende req = Mindestabstaende(duebel, c_min, s_min);
  if (c_min < req.c_req) fehler.Add(fe_cmin, Rund(req.c_req));
  if (s_min < req.s_req) fehler.Add(fe_smin, Rund(req.s_req));

  if (e.Festes_hef() && tr029) {
    if (e.h() < FormelMit(duebel, e.hef())) fehler.Add(fe_hef_h, e.h(), GroessteFesteTiefe(duebel, e.h(), e.hef()));
    if (e.hef() < duebel.hef() || e.hef() > duebel.hef_max()) {
      fehler.Add(fe_hef_min_max, duebel.hef(), duebel.hef_max());
    }
  }
  if (DuebelAusserhalb(daten, duebel)) fehler.Add(feDuebelAusserhalb);
}

bool ErgebnisEndlich(const TErgebnis& r) {
  const double werte[] = {r.betaN_Stahlversagen, r.betaN_Herausziehen,
                          r.betaN_Betonausbruch, r.betaN_Spalten,
                          r.betaV_Stahlversagen, r.betaV_Stahlversagen_Hebelarm,
                          r.betaV_Betonausbruch, r.betaV_Betonkantenbruch,
                          r.Interaktion,         r.betaN_Max,
                          r.betaV_Max,           r.hef};
  return std::all_of(std::begin(werte), std::end(werte), [](double v) { return std::isfinite(v); });
}

void PruefeErgebnis(const TEingabeLesen& e, const TErgebnis& ergebnis, const TProduktLesen& produkt,
                    const TZubehoerteilLesen& ankerstange, const TDuebelList& dl, TFehlerListe& fehler) {
  if (!ErgebnisEndlich(ergebnis)) fehler.Add(feErgebnisNichtEndlich);

  // Only compression: in every combination the design runs no tension, no
  // shear and no moment, and compression in some.
  bool druck = false, sonst = false;
  for (int32_t i = 0; i < AnzahlKombinationen(e); ++i) {
    druck = druck || KombinationsLast(e, i, 0) < 0;
    sonst = sonst || KombinationsLast(e, i, 0) > 0;
  }
  for (int k = 1; k < 6; ++k) sonst = sonst || Belastet(e, k);
  if (druck && !sonst) {
    double summe = 0;
    for (int32_t i = 0; i < dl.Count(); ++i) summe += dl.GetItem(i).MaxKraft() + dl.GetItem(i).MaxQuerKraft();
    if (summe == 0) fehler.Add(feNurDrucklast);
  }

  double tfix_max = 1500;
  if (ankerstange) {
    tfix_max = ankerstange.tfix() > 0 ? ankerstange.tfix()
                                      : ankerstange.Laenge() - ankerstange.UeberstandsLaenge() - ergebnis.hef;
  } else if (produkt && produkt.tfix() > 0) {
    tfix_max = produkt.tfix();
  }
  if (e.AnkerplattenDicke() + e.e1() > tfix_max) {
    fehler.Add(ankerstange ? fe_tfix_max_Stange : fe_tfix_max, tfix_max > 0 ? tfix_max : 0.0);
  }
}

}  // namespace velta::design
