/*
 * Runs one whole anchor-plate calculation on a serialized parameter list and hands the list back
 * with the results in it. The constructor binds views onto the list, Berechnung reads the inputs
 * once into FInput and writes results through the same views, and PlatecalcBemessen puts loading
 * and saving around that. The anchor forces of each combination are kept in FErgebnisse, which the
 * thickness checks and the tension centroids read afterwards, so the forces have to be complete
 * first. A failure inside a combination becomes a return value of 1 with an index and a text,
 * which PlatecalcBemessen turns back into one exception.
 */
#include "calc/platecalc/ankerplatte.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "calc/plate/finite_value.h"
#include "design/params/physical_ranges.h"
#include "design/params/shear_anchors.h"
#include "objectstore/universal_list.h"

namespace velta::calc {

using namespace design::DLLDatenstruktur;

namespace {

// The index counts from 0 and the text from 1: i = 1 with n = 3 gives "load combination 2 of 3
// (1.0*G + gamma_q*Q)". An index outside the table gets no rule in brackets.
std::string KombinationName(int32_t i, int32_t n) {
  if (n == 1) return "load combination 1 (design values)";
  static const char* const kRule[] = {"gamma_g*G + gamma_q*Q", "1.0*G + gamma_q*Q", "gamma_g*G"};
  std::string s = "load combination " + std::to_string(i + 1) + " of " + std::to_string(n);
  if (i >= 0 && i < 3) s += std::string(" (") + kRule[i] + ")";
  return s;
}

design::TDuebelPoint2D ToDuebelPoint(const geo::TPoint2D& p) { return {p.x, p.y}; }

// A value of the parameter list, checked where it is read.
double Gelesen(double v, const char* name) { return FiniteValue<EPlateCalcError>(v, name); }

// A result, checked before it is written back: a value that is not a number
// is an error of the run, never a result.
geo::TPoint2D Ergebnis(const geo::TPoint2D& p, const char* name) {
  FiniteValue<EPlateCalcError>(p.x, name);
  FiniteValue<EPlateCalcError>(p.y, name);
  return p;
}

}  // namespace

// FStoreGuard is declared ahead of the views, so exception mode is on before they are constructed
// and ends after they are destroyed.
TAnkerplatte::TAnkerplatte(store::TUniversalList* list)
    : FBelastung(list), FGeometrie(list), FMaterial(list), FAnschlussprofil(list), FDuebelList(list), FErgebnis(list) {
  // The single & does not short-circuit, so every view gets its load call even when another one
  // fails.
  const bool bound = FBelastung.LoadBelastungFromUniList(list) & FGeometrie.LoadGeometrieFromUniList(list) &
                     FMaterial.LoadMaterialFromUniList(list) & FAnschlussprofil.LoadAnschlussprofilFromUniList(list) &
                     FDuebelList.LoadDuebelListFromUniList(list);
  // The return value is not used; IsBound in the next test decides whether the result item is
  // there.
  FErgebnis.LoadErgebnisFromUniList(list);
  if (!bound || !FErgebnis.IsBound()) {
    throw EPlateCalcError("the parameter list lacks one of its items");
  }
  // The ranges are tested before any value is used, so a list with a value out of range ends here
  // with the text of the finding.
  if (const design::TListenFehler f = design::ListenWertAusserhalb(*list, design::bibPlatte)) {
    throw EPlateCalcError(f.text);
  }
}

// Bounds the loops over the combinations. FErgebnisse holds three entries, so a larger number
// needs larger arrays too.
int32_t TAnkerplatte::AnzahlKombinationen() const { return FBelastung.Bemessungswerte() ? 1 : 3; }

// Takes the positions from the list instead of FInput, so it also works before Berechnung has run.
double TAnkerplatte::IP() const {
  std::vector<geo::TPoint2D> pts;
  for (int32_t k = 0; k < FDuebelList.Count(); ++k) {
    const design::TDuebelPoint2D p = FDuebelList.GetItem(k).DPoint();
    pts.push_back({p.x, p.y});
  }
  return PolaresMoment(pts);
}

// Overwrites the previous entry. Berechnung stops at the first failure, so the pair describes that
// one.
void TAnkerplatte::Fehler(int32_t i, const std::string& text) {
  FFehlerKombination = i;
  FFehlerText = text;
}

void TAnkerplatte::ReadInput() {
  PlateRunInput& in = FInput;
  in.Typ = FGeometrie.Typ();
  in.b = FGeometrie.b();
  in.d = FGeometrie.d();
  in.c1 = FGeometrie.c1();
  in.c2 = FGeometrie.c2();
  in.c3 = FGeometrie.c3();
  in.c4 = FGeometrie.c4();
  in.ey = FGeometrie.ey();
  in.ez = FGeometrie.ez();
  const design::TPoint s = FDuebelList.GetSchwerpunkt();
  in.SchwerpunktGerundet = {static_cast<double>(s.X), static_cast<double>(s.Y)};
  in.Durchmesser = Gelesen(FDuebelList.Durchmesser(), "Durchmesser (anchor diameter)");
  in.Einspannstelle = Gelesen(FDuebelList.Einspannstelle(), "Einspannstelle");
  in.e1 = FDuebelList.e1();
  in.alphaM = Gelesen(FDuebelList.alphaM(), "alphaM");
  in.Klemmung = FDuebelList.Klemmung();
  // The casts keep the fraction whatever type the getters return: 210000 over 31000 is 6.77, not
  // 6.
  in.EsdurchEb = static_cast<double>(FMaterial.Es()) / static_cast<double>(FMaterial.Eb());
  in.LastAufGruppe = FBelastung.LastAufGruppe();
  // FInput outlives a run; without the clear a second Berechnung would append the anchors again.
  in.Anker.clear();
  for (int32_t k = 0; k < FDuebelList.Count(); ++k) {
    const design::TDuebelPoint2D p = FDuebelList.GetItem(k).DPoint();
    in.Anker.push_back({Gelesen(p.x, "anchor position x"), Gelesen(p.y, "anchor position y")});
  }
}

namespace {

// Keeps the anchor order, so entry k belongs to FInput.Anker[k].
std::vector<double> Kraefte(const CombinationResult& r) {
  std::vector<double> f(r.anker.size());
  for (size_t k = 0; k < f.size(); ++k) f[k] = r.anker[k].Kraft;
  return f;
}

}  // namespace

// Expects r.anker to hold one entry per anchor of the list. Berechnung sizes it so for all three
// combinations, which also lets this write zeros for those not computed.
void TAnkerplatte::Schreiben(int32_t i) {
  const CombinationResult& r = FErgebnisse[i];
  for (int32_t k = 0; k < FDuebelList.Count(); ++k) {
    const AnchorForces& a = r.anker[static_cast<size_t>(k)];
    TPrivateDuebel& d = FDuebelList.GetItem(k);
    d.SetKraft(i, a.Kraft);
    d.SetQuerKraft(i, a.QuerKraft);
    d.SetMoment(i, a.Moment);
    d.SetQuerKraft_y(i, a.QuerKraft_y);
    d.SetQuerKraft_z(i, a.QuerKraft_z);
    d.SetTorsion_y(i, a.Torsion_y);
    d.SetTorsion_z(i, a.Torsion_z);
    d.SetMoment_Vz(i, a.Moment_Vz);
    d.SetMoment_Vy(i, a.Moment_Vy);
  }
}

// Which anchors take the shear of combination i in one direction, and among
// how many it is shared. The rules depend on the combination only through the
// sign of the load, so the answer is kept per direction and sign.
void TAnkerplatte::Teilung(int32_t i, int dir, double q, std::vector<bool>& valid, int32_t& count) {
  // dir is used directly as an index, so ydir and zdir must stay within 0 and 1. Loads Qy of -5
  // and -8 in two combinations share one slot, and the second reuses the answer of the first.
  TeilungsCache& c = FTeilung[dir][q < 0 ? 1 : 0];
  if (!c.bekannt) {
    const auto d = static_cast<design::TDir>(dir);
    c.count = dir == design::ydir ? FDuebelList.AnzahlQuerkraftDuebel_y(i, FGeometrie, FBelastung)
                                  : FDuebelList.AnzahlQuerkraftDuebel_z(i, FGeometrie, FBelastung);
    c.valid.resize(static_cast<size_t>(FDuebelList.Count()));
    for (int32_t k = 0; k < FDuebelList.Count(); ++k) {
      c.valid[static_cast<size_t>(k)] =
          FDuebelList.IsDuebelValid(i, FGeometrie, design::raany, d, FDuebelList.GetItem(k), FBelastung);
    }
    // Set last: if one of the queries throws, the slot stays unknown and is not taken for a
    // finished answer.
    c.bekannt = true;
  }
  valid = c.valid;
  count = c.count;
}

int32_t TAnkerplatte::BerechneDuebelkraefte(int32_t i) {
  try {
    CombinationLoads loads;
    loads.N = Gelesen(FBelastung.GetN_Kombination(i), "load N");
    loads.Qy = Gelesen(FBelastung.GetQy_Kombination(i), "load Qy");
    loads.Qz = Gelesen(FBelastung.GetQz_Kombination(i), "load Qz");
    loads.Mx = Gelesen(FBelastung.GetMx_Kombination(i), "load Mx");
    loads.My = Gelesen(FBelastung.GetMy_Kombination(i), "load My");
    loads.Mz = Gelesen(FBelastung.GetMz_Kombination(i), "load Mz");
    // Loads without anchors have nowhere to go: no anchor forces is no
    // result.
    if (FInput.Anker.empty()) {
      for (double v : {loads.N, loads.Qy, loads.Qz, loads.Mx, loads.My, loads.Mz}) {
        if (v != 0) throw EPlateCalcError("the fastening carries loads but has no anchors");
      }
    }

    const int32_t count = FDuebelList.Count();
    ShearSharing sharing;
    sharing.valid_y.assign(static_cast<size_t>(count), false);
    sharing.valid_z.assign(static_cast<size_t>(count), false);
    if (FInput.LastAufGruppe) {
      // A zero component is skipped and keeps its all-false flags, so Teilung sees only loads with
      // a definite sign.
      if (loads.Qy != 0) Teilung(i, design::ydir, loads.Qy, sharing.valid_y, sharing.count_y);
      if (loads.Qz != 0) Teilung(i, design::zdir, loads.Qz, sharing.valid_z, sharing.count_z);
    }

    CombinationResult& r = FErgebnisse[i];
    // The qualifier is needed: inside the class the plain name finds the member function with one
    // parameter.
    calc::BerechneDuebelkraefte(FInput, loads, sharing, r);
    // Follows the computation, so a combination that throws leaves its values in the list
    // untouched.
    Schreiben(i);
    FDruckschwerpunkt[i] = r.Druckschwerpunkt;
    FDRes[i] = r.DRes;
    return 0;
  } catch (const std::exception& e) {
    Fehler(i, e.what());
  } catch (...) {
    Fehler(i, "an unknown error");
  }
  return 1;
}

int32_t TAnkerplatte::BerechneAnkerplattendicke(int32_t i) {
  try {
    ThicknessInput in;
    in.b = FInput.b;
    in.d = FInput.d;
    in.fyk = Gelesen(FMaterial.fyk(), "fyk");
    in.Durchmesser = FInput.Durchmesser;
    const design::TDoubleRect r = FAnschlussprofil.SetBorderRect(FInput.ey, FInput.ez);
    in.Left = r.Left;
    in.Top = r.Top;
    in.Right = r.Right;
    in.Bottom = r.Bottom;
    in.Anker = FInput.Anker;

    ThicknessCombination comb;
    comb.Kraft = Kraefte(FErgebnisse[i]);
    comb.Druckschwerpunkt = FDruckschwerpunkt[i];
    comb.DRes = FDRes[i];
    comb.N = Gelesen(FBelastung.GetN_Kombination(i), "load N");

    // The largest resultant shear of any anchor in the combinations 0 to 2
    // (those not computed are 0).
    double max_q = 0;
    // Goes over all combinations, not just i: with largest shears of 3, 5 and 4 each thickness
    // check gets 5. This relies on every force calculation being finished before the first call.
    for (int32_t c = 0; c < AnzahlKombinationen(); ++c) {
      for (const AnchorForces& a : FErgebnisse[c].anker) max_q = std::max(max_q, a.QuerKraft);
    }
    // FMaxH and FMassgebend go in and out by reference, so each combination starts from what the
    // previous one left.
    calc::BerechneAnkerplattendicke(in, comb, max_q, FMaxH, FMassgebend);
    FErgebnis.SetMaxH(FMaxH);
    FErgebnis.SetMassgebend(FMassgebend);
    // The geometry gets its thickness only here; in a run without the thickness design it keeps
    // the value it was loaded with.
    FGeometrie.Seth(FMaxH);
    return 0;
  } catch (const std::exception& e) {
    Fehler(i, std::string("plate thickness: ") + e.what());
  } catch (...) {
    Fehler(i, "plate thickness: an unknown error");
  }
  return 1;
}

// Works in stages, forces, thickness, centroids, and each stage runs only while result is still 0.
int32_t TAnkerplatte::Berechnung() {
  // Every per-combination value starts at 0. A combination that is computed
  // overwrites all nine of its values, so only the others are cleared here.
  ReadInput();
  const int32_t n = AnzahlKombinationen();
  for (CombinationResult& r : FErgebnisse) r.anker.assign(FInput.Anker.size(), AnchorForces{});
  // The answers belong to the list as it was read in this run. Clearing the flag is enough, since
  // Teilung refills valid and count.
  for (auto& per_dir : FTeilung) {
    for (TeilungsCache& c : per_dir) c.bekannt = false;
  }
  // With design values n is 1, so combinations 1 and 2 are written as zeros and no old anchor
  // values remain in the list.
  for (int32_t i = n; i < 3; ++i) Schreiben(i);
  int32_t result = 0;
  for (int32_t i = 0; i < n && result == 0; ++i) result = BerechneDuebelkraefte(i);

  // Starting value for the thickness checks, and the result when no design is requested.
  FMaxH = 4;
  FMassgebend = 0;
  FErgebnis.SetMaxH(FMaxH);
  FErgebnis.SetMassgebend(FMassgebend);
  if (FMaterial.MitBemessungAP() && result == 0) {
    for (int32_t i = 0; i < n && result == 0; ++i) result = BerechneAnkerplattendicke(i);
  }

  for (int32_t i = 0; i < n && result == 0; ++i) {
    try {
      const std::vector<double> f = Kraefte(FErgebnisse[i]);
      FErgebnis.SetSchwerpunktZugkraft(
          i, ToDuebelPoint(Ergebnis(SchwerpunktZugkraft(FInput.Anker, f), "tension centroid")));
      FErgebnis.SetSchwerpunktZugduebel(
          i, ToDuebelPoint(Ergebnis(SchwerpunktZugduebel(FInput.Anker, f), "centroid of the anchors in tension")));
    } catch (const std::exception& e) {
      Fehler(i, e.what());
      result = 1;
    }
  }
  return result;
}

std::vector<uint8_t> PlatecalcBemessen(const uint8_t* in, size_t in_size) {
  // Declared before the list, so exception mode covers loading and saving and outlasts the list
  // itself.
  store::UniExceptionModeGuard guard;
  store::TUniversalList list(nullptr);
  if (list.LoadFrom_OleVariant(std::span<const uint8_t>(in, in_size), u"") != 0) {
    throw EPlateCalcError("the parameter list cannot be read");
  }
  {
    // The inner block destroys the object, which works on the list through a plain pointer, before
    // the list is saved.
    TAnkerplatte platte(&list);
    if (platte.Berechnung() != 0) {
      throw EPlateCalcError(KombinationName(platte.FehlerKombination(), platte.AnzahlKombinationen()) + ": " +
                            platte.FehlerText());
    }
  }
  std::vector<uint8_t> out;
  if (!list.SaveTo_OleVariantEx(out, false, u"", 0)) {
    throw EPlateCalcError("the parameter list cannot be saved");
  }
  return out;
}

}  // namespace velta::calc
