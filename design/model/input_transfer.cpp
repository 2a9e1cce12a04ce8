/*
 * Carries the input record and the chosen anchor over into the parameter objects of the
 * calculation. The functions keep no state; each writes its share into the objects it is given,
 * and lengths are rounded to whole numbers on the way. AufGetrageneWerte applies the same kind of
 * rounding to the record itself, so that the record can show what is really calculated. Order
 * matters in two places: the anchor list is rebuilt only once the gaps are set, and the concrete
 * values are set after the class or the anchor factors they go with. The plate outline and the
 * slotted holes are derived from shape, group and type.
 */
#include "design/model/input_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>

#include "design/model/display_texts.h"
#include "design/model/load_axes.h"
#include "geometry/curves.h"
#include "geometry/utilities.h"
#include "objectstore/property.h"
#include "objectstore/universal_object.h"
#include "platform/numeric.h"

namespace velta::design {

using namespace DLLDatenstruktur;

int32_t RundeNachDLL(double v, const char* name) { return platform::RoundToInt32(v, name); }

namespace {

namespace I = EingabeId;

// The values that lose their fraction on the way to the calculation. A value that is newly rounded
// during the transfer belongs in this list too; otherwise the record keeps a fraction the
// calculation never sees. The plate thickness and the profile's sizes are not in it and keep their
// decimals.
constexpr int32_t kGanzzahligGetragen[] = {I::h,
                                           I::c_links,
                                           I::c_rechts,
                                           I::c_oben,
                                           I::c_unten,
                                           I::FeuerDauer,
                                           I::StahlStreckgrenze,
                                           I::AnkerplattenBreite,
                                           I::AnkerplattenLaenge,
                                           I::e1,
                                           I::sx,
                                           I::sy,
                                           I::GruppenPositionX,
                                           I::GruppenPositionY,
                                           I::hef,
                                           I::ProfilPositionX,
                                           I::ProfilPositionY};

}  // namespace

bool GanzzahligGetragen(int32_t id) {
  return std::find(std::begin(kGanzzahligGetragen), std::end(kGanzzahligGetragen), id) != std::end(kGanzzahligGetragen);
}

double GetragenerWert(int32_t id, double v) {
  // Unlisted values and those that are not finite come back unchanged, so NaN and infinity remain
  // for the range check to find.
  if (!GanzzahligGetragen(id) || !std::isfinite(v)) return v;
  // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const double r = platform::RoundHalfEven(v);
  // A value such as -0.4 rounds to negative zero, which compares equal to 0 and is replaced by
  // plain 0 here.
  return r == 0 ? 0.0 : r;
}

bool AufGetrageneWerte(TEingabe e) {
  if (!e) return false;
  bool geaendert = false;
  for (const int32_t id : kGanzzahligGetragen) {
    const store::TPropertyObject_Short* p = store::FindShortProp(e.UniObject(), id);
    // Missing values stay missing, and a value of another kind is left alone, since it would read
    // as 0 and the write would be dropped.
    if (p == nullptr || p->PropertyKind() != store::pkDouble) continue;
    const double v = e.GetDouble(id);
    const double getragen = GetragenerWert(id, v);
    // Compared bit for bit: -0 becomes 0 too.
    if (std::memcmp(&v, &getragen, sizeof v) == 0) continue;
    e.SetDouble(id, getragen);
    geaendert = true;
  }
  // True only if at least one value was rewritten. A second call on the same record returns false,
  // because rounded values no longer change.
  return geaendert;
}

int32_t GeometrieTyp(const TEingabeLesen& e) {
  return GeometrieTypCode(static_cast<int32_t>(e.AnkerplattenForm()), static_cast<int32_t>(e.DuebelGruppenTyp()));
}

// Divides the plate into whole gaps along both axes: b1, b4 and b5 lie between anchor columns, b2
// and b3 are the two margins; d1 to d5 do the same along the length.
void AbstaendeNachDLL(const TEingabeLesen& e, TGeometrie& geo, TDuebelList& dl) {
  const double B = e.AnkerplattenBreite();
  const double L = e.AnkerplattenLaenge();
  const double X = e.GruppenPositionX();
  const double Y = e.GruppenPositionY();
  const TDuebelGruppe g = e.DuebelGruppenTyp();

  const int32_t b1 = RundeNachDLL(e.sx(), "sx");
  // Three columns need a second gap and the four of dg_12 a third, each as wide as the first. With
  // s_x = 100, dg_4 gets 100, 0, 0 for b1, b4, b5, dg_6h gets 100, 100, 0 and dg_12 gets 100, 100,
  // 100.
  const int32_t b4 = (g == dg_3h || g == dg_6h || g == dg_8 || g == dg_12) ? b1 : 0;
  const int32_t b5 = g == dg_12 ? b1 : 0;
  // The margin of a centred group, shifted by X: B = 300, b1 = 100 and X = 20 give b2 = 120, which
  // leaves b3 = 80.
  const int32_t b2 = RundeNachDLL((B - b1 - b4 - b5) / 2.0 + X, "b2");
  // The second margin is the remainder and is not halved separately, so the gaps add up to the
  // plate width again. For B = 301 and b1 = 100 each half would be 100.5; whichever way b2 rounds,
  // b3 takes the rest.
  const int32_t b3 = RundeNachDLL(B - b1 - b2 - b4 - b5, "b3");

  const int32_t d1 = RundeNachDLL(e.sy(), "sy");
  const int32_t d4 = (g == dg_3v || g == dg_6v || g == dg_8 || g == dg_12) ? d1 : 0;
  const int32_t d5 = g == dg_12 ? d1 : 0;
  // Y is subtracted where X was added, because d2 is the margin on the side of positive y: L =
  // 200, d1 = 100 and Y = 10 give d2 = 40 and d3 = 60.
  const int32_t d2 = RundeNachDLL((L - d1 - d4 - d5) / 2.0 - Y, "d2");
  const int32_t d3 = RundeNachDLL(L - d1 - d2 - d4 - d5, "d3");

  geo.Setb1(b1);
  geo.Setb2(b2);
  geo.Setb3(b3);
  geo.Setb4(b4);
  geo.Setb5(b5);
  geo.Setd1(d1);
  geo.Setd2(d2);
  geo.Setd3(d3);
  geo.Setd4(d4);
  geo.Setd5(d5);
  // Must stay last, as the list is built from geo and needs all ten gaps of this run.
  dl.NewChildList(geo);
}

// Returns the outline around the plate centre at (0, 0, 0). Only the rectangle and the ellipse use
// the length L; the other shapes depend on B alone. A shape without a case gives an empty list.
geo::TPointList BerechneAnkerplattenPunkte(const TEingabeLesen& e) {
  const double B = e.AnkerplattenBreite();
  const double L = e.AnkerplattenLaenge();
  geo::TPointList p;
  const geo::TPoint3D origin{};
  const auto drehe = [&](double grad) {
    for (auto& q : p) {
      // The rotated point goes into a separate variable first, so the rotation does not overwrite
      // the point it is still reading.
      geo::TPoint3D r;
      geo::RotatePointXY(origin, q, r, grad);
      q = r;
    }
  };
  switch (e.AnkerplattenForm()) {
    // The corners run counterclockwise, starting at negative x and positive y.
    case afRechteck: p = {{-B / 2, L / 2, 0}, {-B / 2, -L / 2, 0}, {B / 2, -L / 2, 0}, {B / 2, L / 2, 0}}; break;
    case afRaute: geo::CirclePointsDiameter(4, p, B); break;
    case afSechseckKante: geo::CirclePointsDiameter(6, p, B); break;
    case afSechseckEcke:
      // Here B is the distance between opposite flats, so the circle through the corners is
      // larger: B = 173.2 gives a diameter of about 200. For afSechseckKante, B is that diameter
      // itself.
      geo::CirclePointsDiameter(6, p, 2.0 * B / std::sqrt(3.0));
      // Half of the 60 degree step between corners, which puts flats where the corners were.
      drehe(30.0);
      break;
    case afAchteck:
      // B is again measured across the flats: 200 gives a corner circle of about 216.5, turned by
      // half of the 45 degree step.
      geo::CirclePointsDiameter(8, p, B / std::cos(22.5 * std::numbers::pi / 180.0));
      drehe(22.5);
      break;
    case afEllipse:
      // The ratio of the axes falls back to 0 for a plate of zero length, which avoids dividing by
      // zero.
      geo::EllipseArcPoints(geo::TPoint3D{0, L / 2, 0}, p, L != 0.0 ? B / L : 0.0, 0.0, 2.0 * std::numbers::pi);
      break;
  }
  return p;
}

// Turns a slotted-hole type into the set of anchors with a slot and its direction, which
// GetLanglochRichtung reads back. A type the group does not have gives the empty set, meaning
// round holes only.
TLangLoecher LanglochSet(TDuebelGruppe gruppe, int32_t typ) {
  // One row per group, one entry per type 1..6: "1h 2v" style member lists
  // coded as anchor number * 2 + (v ? 1 : 0) - 2.
  struct M {
    int8_t n;
    char r;
  };
  using Row = std::initializer_list<M>;
  const auto baue = [](Row members) {
    TLangLoecher s;
    for (const M& m : members) {
      // Anchor 1 with h and anchor 2 with v become the codes 0 and 3, so each anchor owns an even
      // code for h and the odd one after it for v.
      s.Include(static_cast<TLangLochOld>((m.n - 1) * 2 + (m.r == 'v' ? 1 : 0)));
    }
    return s;
  };
  // This guards the index typ - 1 into the six-row tables below. Groups of two or three anchors
  // have only four rows and test the upper limit once more.
  if (typ < 1 || typ > 6) return {};
  switch (gruppe) {
    case dg_2h: {
      const Row r[] = {{{1, 'h'}}, {{2, 'h'}}, {{1, 'h'}, {2, 'v'}}, {{1, 'v'}, {2, 'h'}}};
      return typ <= 4 ? baue(r[typ - 1]) : TLangLoecher{};
    }
    case dg_2v: {
      const Row r[] = {{{1, 'v'}}, {{2, 'v'}}, {{1, 'v'}, {2, 'h'}}, {{1, 'h'}, {2, 'v'}}};
      return typ <= 4 ? baue(r[typ - 1]) : TLangLoecher{};
    }
    case dg_3h: {
      const Row r[] = {{{1, 'h'}}, {{3, 'h'}}, {{1, 'h'}, {2, 'h'}}, {{2, 'h'}, {3, 'h'}}};
      return typ <= 4 ? baue(r[typ - 1]) : TLangLoecher{};
    }
    case dg_3v: {
      const Row r[] = {{{1, 'v'}}, {{3, 'v'}}, {{1, 'v'}, {2, 'v'}}, {{2, 'v'}, {3, 'v'}}};
      return typ <= 4 ? baue(r[typ - 1]) : TLangLoecher{};
    }
    case dg_4: {
      const Row r[] = {{{1, 'h'}, {3, 'h'}},
                       {{2, 'h'}, {4, 'h'}},
                       {{1, 'v'}, {2, 'v'}},
                       {{3, 'v'}, {4, 'v'}},
                       {{1, 'v'}, {2, 'v'}, {3, 'h'}, {4, 'h'}},
                       {{1, 'h'}, {2, 'h'}, {3, 'v'}, {4, 'v'}}};
      return baue(r[typ - 1]);
    }
    case dg_6h: {
      const Row r[] = {{{1, 'h'}, {4, 'h'}},
                       {{3, 'h'}, {6, 'h'}},
                       {{1, 'v'}, {2, 'v'}, {3, 'v'}},
                       {{4, 'v'}, {5, 'v'}, {6, 'v'}},
                       {{1, 'h'}, {2, 'h'}, {4, 'h'}, {5, 'h'}},
                       {{2, 'h'}, {3, 'h'}, {5, 'h'}, {6, 'h'}}};
      return baue(r[typ - 1]);
    }
    case dg_6v: {
      const Row r[] = {{{1, 'v'}, {2, 'v'}},
                       {{5, 'v'}, {6, 'v'}},
                       {{1, 'h'}, {3, 'h'}, {5, 'h'}},
                       {{2, 'h'}, {4, 'h'}, {6, 'h'}},
                       {{1, 'v'}, {2, 'v'}, {3, 'v'}, {4, 'v'}},
                       {{3, 'v'}, {4, 'v'}, {5, 'v'}, {6, 'v'}}};
      return baue(r[typ - 1]);
    }
    // Groups without a table, such as dg_1, dg_8 and dg_12, have no slotted holes whatever the
    // type says.
    default: return {};
  }
}

void LanglochNachDLL(const TEingabeLesen& e, TGeometrie& geo) {
  geo.SetLanglochValue(LanglochSet(e.DuebelGruppenTyp(), e.LanglochTyp()));
}

TLanglochRichtung GetLanglochRichtung(TLangLoecher set, int32_t index) {
  // The index counts from 0, so anchor 1 is index 0. The limit of 7 keeps the codes within 0 to
  // 15.
  if (index < 0 || index > 7) return lr_Keine;
  if (set.Contains(static_cast<TLangLochOld>(index * 2))) return lr_h;
  if (set.Contains(static_cast<TLangLochOld>(index * 2 + 1))) return lr_v;
  return lr_Keine;
}

// The order is left, right, bottom, top, whereas the record lists top before bottom. An edge that
// is absent is passed as kKeinRand, even if the record still holds a distance for it.
void RaenderNachDLL(const TEingabeLesen& e, TGeometrie& geo) {
  geo.Setc1(e.RandLinks() ? RundeNachDLL(e.c_links(), "c_links") : kKeinRand);
  geo.Setc2(e.RandRechts() ? RundeNachDLL(e.c_rechts(), "c_rechts") : kKeinRand);
  geo.Setc3(e.RandUnten() ? RundeNachDLL(e.c_unten(), "c_unten") : kKeinRand);
  geo.Setc4(e.RandOben() ? RundeNachDLL(e.c_oben(), "c_oben") : kKeinRand);
}

void TemperaturNachDLL(const TEingabeLesen& e, TBelastung& bel) {
  bel.SetShortTimeTemperature(RundeNachDLL(e.KurzzeitTemperatur(), "KurzzeitTemperatur"));
  bel.SetLongTimeTemperature(RundeNachDLL(e.LangzeitTemperatur(), "LangzeitTemperatur"));
}

void FestigkeitsklasseNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TMaterial& ma, const TDuebelList& dl) {
  // The class is written first, so that SetBetonkennwerte receives the material with the new class
  // already in it.
  ma.SetBaustoffguete(TToStr::Festigkeitsklasse(e.Festigkeitsklasse()));
  SetBetonkennwerte(ma, dl);
}

// At most one of the three flags is true; a reinforcement other than these three values leaves
// them all false.
void BewehrungNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TMaterial& ma) {
  ma.SetOhneBewehrung(e.Bewehrung() == bwKeine);
  ma.SetGeradeBewehrung(e.Bewehrung() == bwGerade);
  ma.SetEngmaschigeBewehrung(e.Bewehrung() == bwHaenge);
}

void BemessungslastenNachDLL(const TEingabeLesen& e, TBelastung& bel) { LastenNachDLL(e, 'd', bel); }

// Permanent and variable loads go over separately with their factors; they are not combined here.
void CharakteristischeLastenNachDLL(const TEingabeLesen& e, TBelastung& bel) {
  LastenNachDLL(e, 'g', bel);
  LastenNachDLL(e, 'q', bel);
  bel.Setgammag(e.gamma_g());
  bel.Setgammaq(e.gamma_q());
}

// Zeroes the design loads and both characteristic sets, so that loads of one kind do not remain
// when the other kind is transferred. The load factors are left as they are.
void LastenNachDLLLoeschen(TBelastung& bel) {
  for (const int32_t id :
       {BelastungId::N, BelastungId::Qy, BelastungId::Qz, BelastungId::Mx, BelastungId::My, BelastungId::Mz,
        BelastungId::Ng, BelastungId::Qyg, BelastungId::Qzg, BelastungId::Mxg, BelastungId::Myg, BelastungId::Mzg,
        BelastungId::Nq, BelastungId::Qyq, BelastungId::Qzq, BelastungId::Mxq, BelastungId::Myq, BelastungId::Mzq}) {
    bel.SetDouble(id, 0.0);
  }
}

void AbstandsmontageNachDLL(const TEingabeLesen& e, TDuebelList& dl) {
  dl.Sete1(RundeNachDLL(e.e1(), "e1"));
  // A factor and not a length, so unlike e1 it keeps its decimals.
  dl.SetalphaM(e.alphaM());
  dl.SetKlemmung(e.Geklemmt());
}

// The plate's x and y are the y and z of the parameter objects, hence X goes to ey and Y to ez.
void ProfilPositionNachDLL(const TEingabeLesen& e, TGeometrie& geo) {
  geo.Setey(RundeNachDLL(e.ProfilPositionX(), "ProfilPositionX"));
  geo.Setez(RundeNachDLL(e.ProfilPositionY(), "ProfilPositionY"));
}

void AnkerplattenMasseNachDLL(const TEingabeLesen& e, TGeometrie& geo) {
  geo.Setb(RundeNachDLL(e.AnkerplattenBreite(), "AnkerplattenBreite"));
  geo.Setd(RundeNachDLL(e.AnkerplattenLaenge(), "AnkerplattenLaenge"));
}

// Copies the anchor's catalogue data into the parameters. With an empty anchor nothing is written,
// so dl, eo and ma keep their previous contents.
void DuebelNachDLL(const TDuebelLesen& duebel, const TEingabeLesen& e, TDuebelList& dl, TErgebnisOld& eo,
                   DLLDatenstruktur::TMaterial& ma) {
  if (!duebel) return;
  namespace K = velta::design::DuebelId;  // the catalogue ids
  const auto wert = [&](int32_t id) { return duebel.GetDouble(id); };
  const TVerfahren verfahren = duebel.Bemessungsverfahren();
  const bool etag = verfahren == bvETAG001CA;
  const bool tr029 = verfahren == bvTR029;

  dl.SetDurchmesser(duebel.d());
  eo.SetVerfahrenInx(etag ? kVerfahrenEtagAnnexC : tr029 ? kVerfahrenTR029 : 0);
  dl.SetAlternativBetonausbruch(etag && duebel.Typ() == dtVerbund);
  // A fixed embedment counts only under TR029. Depth and maximum depth are then equal, which
  // leaves a single depth: a fixed 120 gives 120 for both. Otherwise the two catalogue values span
  // the range.
  if (e.Festes_hef() && tr029) {
    const int32_t hef = RundeNachDLL(e.hef(), "hef");
    dl.Sethef(hef);
    dl.Sethefmax(hef);
  } else {
    dl.Sethef(RundeNachDLL(duebel.hef(), "hef"));
    dl.Sethefmax(RundeNachDLL(duebel.hef_max(), "hef_max"));
  }
  dl.Setmind(wert(K::hmin));
  dl.Setmind_TR029(duebel.GetString(K::hmin_Formel));
  dl.SetBohrernenndurchmesser(duebel.do_());
  dl.Setmind2(0.0);
  dl.SetNrks(wert(K::NRks));
  // The cracked or uncracked value is chosen here, so the anchor must be transferred again when
  // that input changes. The bond strengths below are passed for both states.
  dl.SetNrkp(e.Gerissen() ? wert(K::NRkp_cr) : wert(K::NRkp_ucr));

  // Bond strengths by temperature range, cracked / uncracked, dry / flooded.
  dl.SetTauRk_40_24_Trocken_cr(wert(K::TauRk_cr_40_24));
  // A catalogue id without an ending holds the dry value, the one ending in Wasser the flooded
  // value.
  dl.SetTauRk_40_24_Wasser_cr(wert(K::TauRk_cr_40_24_Wasser));
  dl.SetTauRk_40_24_Trocken_ucr(wert(K::TauRk_ucr_40_24));
  dl.SetTauRk_40_24_Wasser_ucr(wert(K::TauRk_ucr_40_24_Wasser));
  dl.SetTauRk_60_43_Trocken_cr(wert(K::TauRk_cr_60_43));
  dl.SetTauRk_60_43_Wasser_cr(wert(K::TauRk_cr_60_43_Wasser));
  dl.SetTauRk_60_43_Trocken_ucr(wert(K::TauRk_ucr_60_43));
  dl.SetTauRk_60_43_Wasser_ucr(wert(K::TauRk_ucr_60_43_Wasser));
  dl.SetTauRk_72_43_Trocken_cr(wert(K::TauRk_cr_72_43));
  dl.SetTauRk_72_43_Wasser_cr(wert(K::TauRk_cr_72_43_Wasser));
  dl.SetTauRk_72_43_Trocken_ucr(wert(K::TauRk_ucr_72_43));
  dl.SetTauRk_72_43_Wasser_ucr(wert(K::TauRk_ucr_72_43_Wasser));
  dl.SetTauRk_80_50_Trocken_cr(wert(K::TauRk_cr_80_50));
  dl.SetTauRk_80_50_Wasser_cr(wert(K::TauRk_cr_80_50_Wasser));
  dl.SetTauRk_80_50_Trocken_ucr(wert(K::TauRk_ucr_80_50));
  dl.SetTauRk_80_50_Wasser_ucr(wert(K::TauRk_ucr_80_50_Wasser));
  dl.SetTauRk_120_72_Trocken_cr(wert(K::TauRk_cr_120_72));
  dl.SetTauRk_120_72_Wasser_cr(wert(K::TauRk_cr_120_72_Wasser));
  dl.SetTauRk_120_72_Trocken_ucr(wert(K::TauRk_ucr_120_72));
  dl.SetTauRk_120_72_Wasser_ucr(wert(K::TauRk_ucr_120_72_Wasser));

  dl.SetVrks(wert(K::VRks));
  dl.SetMrks0(wert(K::MRks0));

  // Fire resistances, 30 / 60 / 90 / 120 minutes.
  dl.SetNrksfi30(wert(K::NRks_fi30));
  dl.SetNrkpfi30(wert(K::NRkp_fi30));
  dl.SetNrkc0fi30(wert(K::NRkc_fi30));
  dl.SetVrksfi30(wert(K::VRks_fi30));
  dl.SetMrks0fi30(wert(K::MRks0_fi30));
  // The 60, 90 and 120 minute values are addressed as offsets 1 to 3 from the 30 minute id. These
  // ids must therefore stay consecutive in the catalogue.
  dl.SetNrksfi60(wert(K::NRks_fi30 + 1));
  dl.SetNrkpfi60(wert(K::NRkp_fi30 + 1));
  dl.SetNrkc0fi60(wert(K::NRkc_fi30 + 1));
  dl.SetVrksfi60(wert(K::VRks_fi30 + 1));
  dl.SetMrks0fi60(wert(K::MRks0_fi30 + 1));
  dl.SetNrksfi90(wert(K::NRks_fi30 + 2));
  dl.SetNrkpfi90(wert(K::NRkp_fi30 + 2));
  dl.SetNrkc0fi90(wert(K::NRkc_fi30 + 2));
  dl.SetVrksfi90(wert(K::VRks_fi30 + 2));
  dl.SetMrks0fi90(wert(K::MRks0_fi30 + 2));
  dl.SetNrksfi120(wert(K::NRks_fi30 + 3));
  dl.SetNrkpfi120(wert(K::NRkp_fi30 + 3));
  dl.SetNrkc0fi120(wert(K::NRkc_fi30 + 3));
  dl.SetVrksfi120(wert(K::VRks_fi30 + 3));
  dl.SetMrks0fi120(wert(K::MRks0_fi30 + 3));

  // These fields have no catalogue value and are zeroed explicitly, so that nothing held in dl
  // from an earlier transfer remains.
  dl.SetNrkp_maxN(0.0);
  dl.SetNrkp_mind_maxN(0.0);
  dl.SetNrkp_mind(0.0);
  dl.SetNrkp_72_120(0.0);
  dl.SetNrkp_72_120_mind(0.0);
  dl.SetNrksp0(0.0);
  dl.SetNrksp0_maxN(0.0);
  dl.SetNrksp0_mind(0.0);

  dl.SetScrn(duebel.scrN());
  dl.SetCcrn(duebel.ccrN());

  // The splitting distances are formulas in hef. They are evaluated with the anchor's own hef, and
  // the formula text is passed along as well: one that means twice hef gives 160 for hef = 80.
  const std::u16string hef_name[] = {u"hef"};
  const double hef_wert[] = {duebel.hef()};
  const std::u16string ccrsp = duebel.GetString(K::ccrsp_Formel);
  const std::u16string scrsp = duebel.GetString(K::scrsp_Formel);
  dl.SetCcrsp(GetFormelWert(ccrsp, hef_name, hef_wert));
  dl.SetCcrsp_TR029_h1(ccrsp);
  dl.SetCcrsp_TR029_h2(duebel.GetString(K::ccrsp_hGG_Formel));
  dl.SetScrsp(GetFormelWert(scrsp, hef_name, hef_wert));
  dl.SetScrsp_TR029_h(scrsp);

  dl.Setlf(RundeNachDLL(wert(K::lf), "lf"));
  dl.Setdnom(wert(K::dnom));

  dl.Setccrsp_maxN(0.0);
  dl.Setccrsp_mind_maxN(0.0);
  dl.Setccrsp_mind(0.0);
  dl.Setscrsp_maxN(0.0);
  dl.Setscrsp_mind_maxN(0.0);
  dl.Setscrsp_mind(0.0);

  dl.SetGammaMs(wert(K::GammaMsN));
  // One catalogue factor serves pull-out, concrete and splitting alike, and its flooded
  // counterpart does the same below.
  dl.SetGammaMp(wert(K::GammaMp));
  dl.SetGammaMc(wert(K::GammaMp));
  dl.SetGammaMsp(wert(K::GammaMp));
  dl.SetGammaMp_Wasser(wert(K::GammaMp_Wasser));
  dl.SetGammaMc_Wasser(wert(K::GammaMp_Wasser));
  dl.SetGammaMsp_Wasser(wert(K::GammaMp_Wasser));
  dl.SetGammamsq(wert(K::GammaMsV));
  dl.SetGammamsqm(wert(K::GammaMsV_Hebelarm));
  dl.SetGammamcpq(wert(K::GammaMcp));
  dl.SetGammamcq2(wert(K::GammaMcp));
  dl.Setk(wert(K::k));

  // C20/25 is the reference class for the strength factors, so its own factor is 1 and is not read
  // from the catalogue.
  dl.SetPsiC20_25(1.0);
  dl.SetPsiC25_30(wert(K::Psi_c_25_30));
  dl.SetPsiC30_37(wert(K::Psi_c_30_37));
  dl.SetPsiC35_45(wert(K::Psi_c_35_45));
  dl.SetPsiC40_50(wert(K::Psi_c_40_50));
  dl.SetPsiC45_55(wert(K::Psi_c_45_55));
  dl.SetPsiC50_60(wert(K::Psi_c_50_60));

  // Runs after the class factors have been written, because it is given dl and should find this
  // anchor's factors there.
  SetBetonkennwerte(ma, dl);

  // Under TR029 the clearance hole counts as fulfilled whatever the input says; for other methods
  // the input decides.
  dl.SetDurchgangslochOk(tr029 ? true : e.DurchgangslochOkay());
  dl.SetSpaltenNachW_VI(false);
  dl.SetSpaltenNachW_FAZ(false);
  dl.SetSpaltenNachW_VIZ(false);
  dl.SetEinspannstelle(0.5);
}

}  // namespace velta::design
