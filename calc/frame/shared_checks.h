// The verification steps both design libraries run alike: the concrete and
// load values they read alike, the decisive combination, the overall
// utilisation, the guarded utilisations, steel failure under tension and
// under shear with and without lever arm, the values of the concrete cone,
// of splitting and of pry-out, the concrete edge check of one combination and
// of one edge, and the interaction. The libraries differ only in the values
// they hand in (fire-dependent catalogue values, the partial factors, the
// lever arm, the depth and diameter of the edge check).
#pragma once

#include <array>
#include <cstdint>

#include "calc/frame/design_results.h"
#include "calc/frame/group_geometry.h"

namespace velta::calc {

// The concrete of the member as both design libraries read it from the
// material item.
struct SharedMaterial {
  double fckCube = 0;
  double psiBeton = 0;  // psi_c
  bool gerissen = false;
  bool geradeBewehrung = false;
  bool engmaschigeBewehrung = false;
  bool dicht = false;
  bool bewehrungRBO3 = false;  // reinforcement that limits the crack width
};

// The temperatures and the applied shear loads and torsion moments of the
// combinations as both design libraries read them from the load item.
struct SharedLoads {
  int32_t shortTimeTemperature = 20, longTimeTemperature = 20;
  // Applied loads of combinations 0..2 (N, N·mm).
  std::array<double, kMaxCombinations> qy{}, qz{}, mx{};
};

// Runs routine(i) for the combinations 0 .. combinations-1 and once more for
// the first one with the largest utilisation, unless that one ran last, so
// that its values are the ones left in the results. Returns the largest
// utilisation.
template <typename Routine>
double Decisive(int combinations, Routine&& routine) {
  double best = 0;
  int decisive = 0;
  for (int i = 0; i < combinations; ++i) {
    const double u = routine(i);
    if (u > best) {
      best = u;
      decisive = i;
    }
  }
  if (combinations > 0 && decisive != combinations - 1) routine(decisive);
  return best;
}

// MaxAuslastung := max(MaxAuslastung, u).
void RaiseMax(DesignResults& out, double u);

// The largest utilisation u of one check: into the result value id and into
// the overall utilisation. Answers u.
inline double AuslastungSchreiben(DesignResults& out, ResultId id, double u) {
  out.ergebnis.Set(id, u);
  RaiseMax(out, u);
  return u;
}

// A check over the combinations: the decisive run of routine (see Decisive),
// its utilisation written as by AuslastungSchreiben.
template <typename Routine>
double NachweisKombinationen(DesignResults& out, ResultId id, int combinations, Routine&& routine) {
  return AuslastungSchreiben(out, id, Decisive(combinations, routine));
}

// Resultant of the applied shear loads Qy, Qz of combination i (0 outside
// the combinations).
double ResultierendeQuerkraft(const std::array<double, kMaxCombinations>& qy,
                              const std::array<double, kMaxCombinations>& qz, int i);

// Smallest of the four edge distances of the tensioned anchors of
// combination i.
double CMinN(const GroupData& g, int i);

// The common start of the tension routines of combination i: the group
// tension N_Sd^g and both centroids into the results; answers the
// eccentricity of tension.
Point2 ZugStart(DesignResults& out, const GroupData& g, int i);

// The catalogue's partial factor g; raises ECatalogueDataError naming it when
// it is not a positive number (a missing value would turn every utilisation
// into 0).
double CheckedFactor(double g, const char* name);

// Utilisation (percent) of a steel check: a resistance of 0 is a catalogue
// error while the anchor carries the load, and no utilisation when it does
// not.
double SteelUtilisation(double action, double rk, double gamma, const char* resistance);

// Utilisation (percent) of the design force s (N) against the resistance rk
// (kN): 0 for a resistance of at most 1e-6 when nothing pulls, a calculation
// error when a load meets no resistance.
double GuardedUtilisation(double s, double rk, double gamma, const char* what);

// Returns v, or raises ECalculationError naming it when it is not a positive
// finite number.
double RequirePositive(double v, const char* name);

// Steel failure under tension against N_Rk,s with gamma_Ms (both as the
// library selected them), at the largest anchor tension Nsdh of the results.
double StahlversagenZug(DesignResults& out, double nrks, double gamma);

// Steel failure under shear without lever arm against V_Rk,s with gamma_Ms,
// at the largest anchor shear Vsdh of the results.
double StahlversagenOhneHebelarm(DesignResults& out, double vrks, double gamma);

// The partial factor of a check: 1.0 with fire, else the catalogue value
// checked by CheckedFactor.
double PartialFactor(double g, bool fire, const char* name);

// Steel failure under shear with lever arm.
struct HebelarmStahl {
  int32_t e1 = 0;             // free length (mm); 0: the check is not relevant
  double mrks0Listed = 0;     // M0_Rk,s of the catalogue, shown in the object (N·m)
  double mrks0 = 0;           // M0_Rk,s of this design (fire value) (N·m)
  bool klemmung = false;      // clamped: the lever arm is e1
  double einspannstelle = 0;  // else l = e1 + einspannstelle * d
  double durchmesser = 0;     // d (mm)
  double alphaM = 0;
  double gammaMs = 0;  // gamma_Ms of the catalogue (1.0 is taken with fire)
  bool fire = false;
  const char* gammaName = "gamma_Ms";
  // Whether a check that is not relevant also clears V_Rk,s and M_Rk,s.
  bool clearWhenNotRelevant = false;
};
// M_Rk,s = max((1 - steel tension utilisation / 100) M0_Rk,s, 0.1),
// V_Rk,s = alpha_M M_Rk,s / l; answers the utilisation (0 when e1 = 0).
double StahlversagenMitHebelarm(DesignResults& out, const HebelarmStahl& s);

// The values of one concrete cone resistance.
struct KegelWerte {
  double n0 = 0, a = 0, a0 = 0, psis = 0, psire = 0, psiec = 0, nrkc = 0;
};
// Writes the cone values into the result item and the cone object and
// answers the utilisation of N_Sd^g against N_Rk,c / gamma_Mc.
double BetonausbruchSchreiben(DesignResults& out, const KegelWerte& v, double gamma);

// The values of one splitting resistance.
struct SpaltWerte {
  double k1 = 0, hef = 0, fckCube = 0;
  double n0 = 0, a = 0, a0 = 0, psis = 0, psire = 0, psiec = 0, psih = 0, nrksp = 0;
};
// Writes the splitting values into the result item and the splitting object
// and answers the utilisation of N_Sd^g against N_Rk,sp / gamma_Msp.
double SpaltenSchreiben(DesignResults& out, const SpaltWerte& v, double gamma);

// The values of one pry-out resistance: N0_Rk,c of the check it starts
// from (kN), the projected areas, the psi factors, N_Rk,c and V_Rk,cp (kN),
// the factor k, gamma_Mcp, the shear that acts (N) and the utilisation.
struct PryoutWerte {
  double nrkc0 = 0, a = 0, a0 = 0, psis = 0, psire = 0, psiec = 0, nrkc = 0, vrkcp = 0;
  double k = 0, gamma = 0, vsd = 0, beta = 0;
};
// Writes the pry-out values with V_Rd,cp into the pry-out object o (of the
// group or of the single anchor).
inline void PryoutSchreiben(ValueSet& o, const PryoutWerte& v) {
  o.Set(ids::pryout::NRkc0, v.nrkc0);
  o.Set(ids::pryout::AcN, v.a);
  o.Set(ids::pryout::AcN0, v.a0);
  o.Set(ids::pryout::PsisN, v.psis);
  o.Set(ids::pryout::PsireN, v.psire);
  o.Set(ids::pryout::PsiecN, v.psiec);
  o.Set(ids::pryout::NRkc, v.nrkc);
  o.Set(ids::pryout::VRkcp, v.vrkcp);
  o.Set(ids::pryout::k, v.k);
  o.Set(ids::pryout::GammaMcp, v.gamma);
  o.Set(ids::pryout::VRdcp, v.vrkcp / v.gamma);
  o.Set(ids::pryout::VSd, v.vsd / 1000.0);
  o.Set(ids::pryout::BetaV, v.beta);
}

// What the concrete edge check of one combination needs besides the group.
struct KantenParameter {
  double hef = 0;   // h_ef for V0_Rk,c and the omission test (mm)
  double lf = 0;    // l_f of the exponent alpha (mm)
  double dnom = 0;  // d_nom of V0_Rk,c (mm)
  double d = 0;     // anchor diameter of the omission test (mm)
  double scrn = 0;  // s_cr,N of the reduced edge distance (mm)
  double fckCube = 0;
  bool gerissen = false;
  double psire = 1.0;  // psi_re,V
  // gamma_Mc: 1.0 with fire, else the catalogue value, checked only when an
  // edge is examined, so that a missing factor of an unloaded design is no
  // error.
  double gammaMc = 0;
  bool fire = false;
  const char* gammaName = "gamma_Mc";
  double v0Factor = 1.0;   // reduction of V0_Rk,c (fire)
  bool resetBeta = false;  // whether the reset also clears each edge's beta_V
};
// The concrete edge check of combination i over the edges left, right,
// bottom, top, with the resultant applied shear vres and the torsion moment
// mx of the combination; answers the largest utilisation of the examined
// edges.
double BetonkantenbruchKombination(DesignResults& out, const GroupData& g, int i, const KantenParameter& k, double vres,
                                   double mx);
// The same with the resultant shear and the torsion moment of combination i
// of the loads (both 0 outside the combinations).
inline double BetonkantenbruchKombination(DesignResults& out, const GroupData& g, int i, const KantenParameter& k,
                                          const SharedLoads& l) {
  return BetonkantenbruchKombination(out, g, i, k, ResultierendeQuerkraft(l.qy, l.qz, i),
                                     i >= 0 && i < kMaxCombinations ? l.mx[i] : 0.0);
}

// The concrete edge check over the combinations; its result value reads 0
// while they run.
template <typename Routine>
double NachweisBetonkantenbruch(DesignResults& out, int combinations, Routine&& routine) {
  out.ergebnis.Set(ids::MaxAuslastung_BetonkantenbruchQ, 0.0);
  return NachweisKombinationen(out, ids::MaxAuslastung_BetonkantenbruchQ, combinations, routine);
}

// One edge k of combination i at the reduced edge distance cr.
struct EdgeAtDistance {
  int i = 0;
  int k = 0;
  double cr = 0;     // reduced edge distance c1 (mm)
  double side1 = 0;  // distances to the two edges at the side (mm)
  double side2 = 0;
  double alpha = 0;  // exponents of V0_Rk,c
  double beta = 0;
  double v0 = 0;     // V0_Rk,c (N)
  double gamma = 0;  // partial factor gamma_Mc
  double psire = 0;  // psi_re,V
  int32_t cL = 0, cR = 0, cB = 0, cT = 0;
  EdgeShear sh;  // shear towards the edge
};

// V_Rk,c of the edge from the projected areas and the psi factors, written
// with every intermediate value into the result item and the edge's
// verification object; answers the utilisation in percent. A zero or
// non-finite resistance is a calculation error naming the edge.
double BetonkanteAmRand(DesignResults& out, const GroupData& g, const EdgeAtDistance& e);

// The interaction of the collected tension and shear utilisations, written
// into the result item and the interaction object; answers its value.
double InteraktionSchreiben(DesignResults& out);

// The interaction as the last check: written as by InteraktionSchreiben and
// taken into the overall utilisation.
inline void NachweisInteraktion(DesignResults& out) { RaiseMax(out, InteraktionSchreiben(out)); }

}  // namespace velta::calc
