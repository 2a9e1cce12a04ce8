/*
 * Computes the utilisation of an anchor group for steel failure, concrete cone, splitting and
 * concrete edge failure, and joins tension and shear in the interaction. The checks write their
 * values to the result item out.ergebnis and to a verification object of their own, and return the
 * utilisation in percent. They also pass values to each other through out.ergebnis, where an unset
 * value reads as 0, so order matters: loads first, then steel tension, then steel shear with lever
 * arm, and the interaction last. Missing catalogue values and unusable resistances end in an
 * exception instead of a result.
 */
#include "calc/frame/shared_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/frame/calc_error.h"
#include "calc/frame/equations.h"
#include "calc/frame/result_ids.h"

namespace velta::calc {

namespace R = ids;

// Keeps the largest utilisation seen so far: after 40 and 75, a 60 leaves 75. An unset maximum
// reads as 0, so a negative u stores 0.
void RaiseMax(DesignResults& out, double u) {
  const double cur = out.ergebnis.Get(R::MaxAuslastung);
  // With cur as the first argument, std::max returns cur when u is NaN, so a NaN is dropped here
  // and does not reach the check in Set.
  out.ergebnis.Set(R::MaxAuslastung, std::max(cur, u));
}

// Length of the shear vector of combination i, so 3 and 4 give 5. An index outside the arrays
// gives 0 instead of reading past them.
double ResultierendeQuerkraft(const std::array<double, kMaxCombinations>& qy,
                              const std::array<double, kMaxCombinations>& qz, int i) {
  if (i < 0 || i >= kMaxCombinations) return 0.0;
  return std::sqrt(qy[i] * qy[i] + qz[i] * qz[i]);
}

// Smallest of the four edge distances. A side without an edge counts as kMaxInt, so a group with
// no edge at all returns kMaxInt, and callers must treat that as no edge and not as a length.
double CMinN(const GroupData& g, int i) {
  int32_t c = kMaxInt;
  for (int k = 0; k < 4; ++k) c = std::min(c, RandabstandN(g, i, k));
  return c;
}

// Starts the tension checks: stores the group's tension force and both centroids, and returns the
// eccentricity as force centroid minus centroid of the tension anchors. Centroids at x = 60 and x
// = 50 give 10; the sign is kept.
Point2 ZugStart(DesignResults& out, const GroupData& g, int i) {
  out.ergebnis.Set(R::Nsdg, SummeZugkraft(g, i));
  SetSchwerpunktZugkraft(out, i, SchwerpunktZugkraft(g, i));
  SetSchwerpunktZugduebel(out, i, SchwerpunktZugduebel(g, i));
  Point2 zk, zd;
  // Read back from the results, so that the eccentricity belongs to the centroids stored there.
  GetSchwerpunktZugkraft(out, i, zk);
  GetSchwerpunktZugduebel(out, i, zd);
  return {zk.x - zd.x, zk.y - zd.y};
}

double CheckedFactor(double g, const char* name) {
  // Written as !(g > 0) so that NaN fails too; infinity needs the second test.
  if (!(g > 0) || !std::isfinite(g)) {
    throw ECatalogueDataError(std::string("catalogue data error: the partial factor ") + name +
                              " of the anchor is not a positive number");
  }
  return g;
}

// With fire the factor is 1.0 and g is not looked at, so an anchor without this factor can still
// be designed for fire.
double PartialFactor(double g, bool fire, const char* name) { return fire ? 1.0 : CheckedFactor(g, name); }

// A resistance of 0 means the catalogue has no value. That is accepted while there is no load and
// an error once there is one; testing it first also keeps the division from running with 0.
double SteelUtilisation(double action, double rk, double gamma, const char* resistance) {
  if (IsZero(rk)) {
    if (IsZero(action)) return 0.0;
    throw ECatalogueDataError(std::string("catalogue data error: the anchor has no ") + resistance +
                              " for this design although it is loaded");
  }
  return CheckFinite(Utilisation(action, rk, gamma), resistance);
}

// The counterpart of SteelUtilisation for calculated resistances, hence the calculation error
// instead of the catalogue error. Resistances up to 1e-6 count as 0, and then a load s up to 1e-6,
// negative ones included, gives 0.
double GuardedUtilisation(double s, double rk, double gamma, const char* what) {
  if (std::fabs(rk) <= 1e-6) {
    if (s > 1e-6) {
      throw ECalculationError(std::string("calculation error: the resistance of the ") + what +
                              " check is 0 although the anchors carry a load");
    }
    return 0.0;
  }
  const double u = Utilisation(s, rk, gamma);
  // The name is put together only for the error.
  return std::isfinite(u) ? u : CheckFinite(u, std::string(what) + " utilisation");
}

double RequirePositive(double v, const char* name) {
  // Comes first so that a non-finite value is reported as such and not as "not positive".
  CheckFinite(v, name);
  if (!(v > 0)) {
    throw ECalculationError(std::string("calculation error: the value ") + name + " is not positive");
  }
  return v;
}

// Needs Nsdh in the result item and a gamma that the caller has already checked, since it divides
// by it. The utilisation stored here later reduces the bending resistance in
// StahlversagenMitHebelarm.
double StahlversagenZug(DesignResults& out, double nrks, double gamma) {
  const double nsdh = out.ergebnis.Get(R::Nsdh);
  out.ergebnis.Set(R::Nrks_erg, nrks);
  const double beta = SteelUtilisation(nsdh, nrks, gamma, "steel tension resistance N_Rk,s");
  AuslastungSchreiben(out, R::MaxAuslastung_Stahlversagen, beta);
  ValueSet& o = out.stahlversagen;
  o.Set(R::stahl::GammaMs, gamma);
  o.Set(R::stahl::NRksh, nrks);
  o.Set(R::stahl::NRdsh, nrks / gamma);
  // Only the object gets the load divided by 1000; the utilisation above was computed from the
  // undivided value.
  o.Set(R::stahl::NSdh, nsdh / 1000.0);
  o.Set(R::stahl::BetaN, beta);
  o.SetBool(R::IsRelevant, true);
  return beta;
}

// Works like StahlversagenZug with Vsdh, but does not set IsRelevant on its object.
double StahlversagenOhneHebelarm(DesignResults& out, double vrks, double gamma) {
  const double vsdh = out.ergebnis.Get(R::Vsdh);
  out.ergebnis.Set(R::Vrks_erg, vrks);
  const double beta = SteelUtilisation(vsdh, vrks, gamma, "steel shear resistance V_Rk,s");
  AuslastungSchreiben(out, R::MaxAuslastung_StahlversagenQ, beta);
  ValueSet& o = out.stahlOhneHebelarm;
  o.Set(R::ohne::VRks, vrks);
  o.Set(R::ohne::GammaMs, gamma);
  o.Set(R::ohne::VRds, vrks / gamma);
  o.Set(R::ohne::VSdh, vsdh / 1000.0);
  o.Set(R::ohne::BetaV, beta);
  return beta;
}

// Bending of the anchor under shear that acts at the distance e1. Has to run after
// StahlversagenZug, because without its utilisation the bending resistance is not reduced.
double StahlversagenMitHebelarm(DesignResults& out, const HebelarmStahl& s) {
  if (s.e1 == 0) {
    // Only values that were set get written to the parameter list, so without these zeros the list
    // keeps the values it already had.
    if (s.clearWhenNotRelevant) {
      out.ergebnis.Set(R::Vrksh, 0.0);
      out.ergebnis.Set(R::Mrks_erg, 0.0);
    }
    out.ergebnis.Set(R::MaxAuslastung_StahlversagenQH, 0.0);
    out.stahlMitHebelarm.SetBool(R::IsRelevant, false);
    return 0.0;
  }
  const double vsdh = out.ergebnis.Get(R::Vsdh);
  const double gamma = PartialFactor(s.gammaMs, s.fire, s.gammaName);
  // Has to come before the next step, whose lower limit of 0.1 would turn a missing bending
  // resistance into a small valid one.
  if (IsZero(s.mrks0) && !IsZero(vsdh)) {
    throw ECatalogueDataError(
        "catalogue data error: the anchor has no bending resistance M0_Rk,s for this design "
        "although it carries shear with a lever arm");
  }
  // Tension uses up part of the bending resistance: 40 % steel utilisation and M0 = 500 leave 0.6
  // * 500 = 300. From 100 % on the product would be 0 or negative, so 0.1 is the least.
  const double mrks = std::max((1.0 - out.ergebnis.Get(R::MaxAuslastung_Stahlversagen) * 0.01) * s.mrks0, 0.1);
  out.ergebnis.Set(R::Mrks_erg, mrks);
  // Without clamping the lever arm grows by a share of the diameter: e1 = 20, share 0.5 and
  // diameter 12 give 26, with clamping it stays 20.
  const double l = s.klemmung ? double(s.e1) : double(s.e1) + s.einspannstelle * s.durchmesser;
  const double vrks = CheckFinite(s.alphaM * mrks / l, "V_Rk,s with lever arm");
  out.ergebnis.Set(R::Vrksh, vrks);
  out.ergebnis.Set(R::Hebelarm, l);
  out.ergebnis.Set(R::Mrks0_Bemessung, s.mrks0);
  double beta = 0;
  // As mrks is at least 0.1, a resistance that is not positive comes from alphaM when l is
  // positive. Without shear beta then stays 0.
  if (vrks > 0) {
    beta = CheckFinite(Utilisation(vsdh, vrks, gamma), "steel shear utilisation with lever arm");
  } else if (!IsZero(vsdh)) {
    throw ECatalogueDataError(
        "catalogue data error: the steel shear resistance with lever arm V_Rk,s is not positive "
        "(alpha_M of the anchor) although the anchor carries shear");
  }
  AuslastungSchreiben(out, R::MaxAuslastung_StahlversagenQH, beta);
  ValueSet& o = out.stahlMitHebelarm;
  o.Set(R::mit::MRks0, s.mrks0Listed);
  o.Set(R::mit::NSd, out.stahlversagen.Get(R::stahl::NSdh));
  o.Set(R::mit::NRds, out.stahlversagen.Get(R::stahl::NRdsh));
  o.Set(R::mit::MRks, mrks);
  o.Set(R::mit::alphaM, s.alphaM);
  // The object gets e1 alone; the lever arm used in the calculation is in the result item under
  // Hebelarm.
  o.Set(R::mit::l, s.e1);
  o.Set(R::mit::VRks, vrks);
  o.Set(R::mit::GammaMs, gamma);
  o.Set(R::mit::VRds, vrks / gamma);
  o.Set(R::mit::VSd, vsdh / 1000.0);
  o.Set(R::mit::BetaV, beta);
  o.SetBool(R::IsRelevant, true);
  return beta;
}

// Needs Nsdg from ZugStart. It returns the utilisation without storing it under
// MaxAuslastung_Betonausbruch, where InteraktionSchreiben looks for it, so that step is left to
// the caller.
double BetonausbruchSchreiben(DesignResults& out, const KegelWerte& v, double gamma) {
  out.ergebnis.Set(R::Nrkc0, v.n0);
  out.ergebnis.Set(R::Acn, v.a);
  out.ergebnis.Set(R::Acn0, v.a0);
  out.ergebnis.Set(R::Psisn, v.psis);
  out.ergebnis.Set(R::Psiren, v.psire);
  out.ergebnis.Set(R::Psiecn, v.psiec);
  out.ergebnis.Set(R::Nrkc, v.nrkc);
  const double nsdg = out.ergebnis.Get(R::Nsdg);
  const double beta = GuardedUtilisation(nsdg, v.nrkc, gamma, "concrete cone");
  ValueSet& o = out.betonausbruch;
  o.Set(R::beton::NRkc0, v.n0);
  o.Set(R::beton::AcN, v.a);
  o.Set(R::beton::AcN0, v.a0);
  o.Set(R::beton::PsisN, v.psis);
  o.Set(R::beton::PsireN, v.psire);
  o.Set(R::beton::PsiecN, v.psiec);
  o.Set(R::beton::NRkcg, v.nrkc);
  o.Set(R::beton::GammaMc, gamma);
  o.Set(R::beton::NRdcg, v.nrkc / gamma);
  o.Set(R::beton::NSdg, nsdg / 1000.0);
  o.Set(R::beton::BetaN, beta);
  return beta;
}

// Same pattern as BetonausbruchSchreiben, with the extra factor psih; the returned utilisation is
// not stored under MaxAuslastung_Spalten either.
double SpaltenSchreiben(DesignResults& out, const SpaltWerte& v, double gamma) {
  out.ergebnis.Set(R::Nrkc0sp, v.n0);
  out.ergebnis.Set(R::Acn0sp, v.a0);
  out.ergebnis.Set(R::Acnsp, v.a);
  out.ergebnis.Set(R::Psisnsp, v.psis);
  out.ergebnis.Set(R::Psirensp, v.psire);
  out.ergebnis.Set(R::Psiecnsp, v.psiec);
  out.ergebnis.Set(R::Psihsp, v.psih);
  out.ergebnis.Set(R::Nrksp, v.nrksp);
  const double nsdg = out.ergebnis.Get(R::Nsdg);
  const double beta = GuardedUtilisation(nsdg, v.nrksp, gamma, "splitting");
  // Every splitting routine fills the verification object, so that a report
  // shows the values behind the utilisation.
  ValueSet& o = out.spalten;
  o.Set(R::spalten::k1, v.k1);
  o.Set(R::spalten::hef, v.hef);
  o.Set(R::spalten::fckcube, v.fckCube);
  o.Set(R::spalten::NRksp0, v.n0);
  o.Set(R::spalten::Acsp, v.a);
  o.Set(R::spalten::Acsp0, v.a0);
  o.Set(R::spalten::Psissp, v.psis);
  o.Set(R::spalten::Psiresp, v.psire);
  o.Set(R::spalten::Psiecsp, v.psiec);
  o.Set(R::spalten::Psihsp, v.psih);
  o.Set(R::spalten::NRkspg, v.nrksp);
  o.Set(R::spalten::GammaMsp, gamma);
  o.Set(R::spalten::NRdspg, v.nrksp / gamma);
  o.Set(R::spalten::NSdg, nsdg / 1000.0);
  o.Set(R::spalten::BetaN, beta);
  return beta;
}

// Verifies each existing edge for load combination i and returns the worst utilisation, or 0 when
// no check is needed. The results keep only the values of the last combination passed in, so a
// caller comparing combinations has to hold on to the returned maximum.
double BetonkantenbruchKombination(DesignResults& out, const GroupData& g, int i, const KantenParameter& k, double vres,
                                   double mx) {
  std::array<int32_t, 4> cs{};
  for (int e = 0; e < 4; ++e) cs[e] = RandabstandV(g, i, e);
  const int32_t cL = cs[0], cR = cs[1], cB = cs[2], cT = cs[3];
  const int32_t cmin = std::min({cL, cR, cB, cT});

  ValueSet& o = out.betonkantenbruch;
  // Clears all edges before the early returns below, so that an edge skipped this time does not
  // keep the shear and the flag of an earlier combination.
  for (int e = 0; e < 4; ++e) {
    out.ergebnis.Set(R::kEdgeIds[e].vsdg, 0.0);
    if (k.resetBeta) o.Set(R::kante::Of(e, R::kante::BetaV), 0.0);
    o.SetBool(R::kante::kIsRelevant[e], false);
  }
  const double k1 = k.gerissen ? 1.7 : 2.4;
  o.Set(R::kante::k1, k1);
  o.Set(R::kante::dnom, k.dnom);
  o.Set(R::kante::hef, k.hef);
  o.Set(R::kante::fckcube, k.fckCube);
  // Recorded unchecked; PartialFactor tests it in the loop, so a missing factor stops the design
  // only when an edge is verified.
  o.Set(R::kante::GammaMc, k.fire ? 1.0 : k.gammaMc);
  o.Set(R::kante::PsireV, k.psire);

  // No check for up to four anchors far from every edge; both limits must be exceeded. With hef =
  // 80 and d = 12 they are 800 and 720, so the nearest edge must be more than 800 away.
  if (g.anchors.size() <= 4 && cmin > 10.0 * k.hef && cmin > 60.0 * k.d) return 0.0;
  // The moment is tested as well, because it can load an edge even when the resultant shear is 0.
  if (std::fabs(vres) <= 1e-6 && std::fabs(mx) <= 1e-6) return 0.0;

  double worst = 0;
  for (int e = 0; e < 4; ++e) {
    const int32_t c = cs[e];
    // kMaxInt marks a side without an edge.
    if (c == kMaxInt) continue;
    const double gamma = PartialFactor(k.gammaMc, k.fire, k.gammaName);
    // The side edges are measured from the anchors that load this edge; an
    // existing side edge counts even when no shear points at it.
    const int32_t s1 = SeitenabstandV(g, i, e <= 1 ? kEdgeBottom : kEdgeLeft, e);
    const int32_t s2 = SeitenabstandV(g, i, e <= 1 ? kEdgeTop : kEdgeRight, e);
    const double side1 = s1;
    const double side2 = s2;
    // Puts the distances back into left, right, bottom, top order: the direction of the checked
    // edge keeps the group's distances, the other takes the side distances. For the bottom edge sL
    // = s1, sR = s2, sB = cB and sT = cT.
    const int32_t sL = e <= 1 ? cL : s1, sR = e <= 1 ? cR : s2;
    const int32_t sB = e <= 1 ? s1 : cB, sT = e <= 1 ? s2 : cT;
    // In a narrow thin member the reduced distance (no spacing for a single
    // anchor, never above the real distance).
    const double cr = ReducedEdgeDistance(g, c, side1, side2, k.scrn);
    const char* edge = R::kante::kEdgeNames[e];
    // The reference area in BetonkanteAmRand grows with cr squared and is a divisor there, so 0
    // has to stop here; the negated test also catches NaN.
    if (!(cr > 0)) {
      throw ECalculationError(std::string("calculation error: the edge distance c1 of the edge \"") + edge +
                              "\" is 0; concrete edge failure cannot be verified");
    }
    const double alpha = EdgeAlpha(k.lf, cr);
    const double beta = EdgeBeta(k.dnom, cr);
    const EdgeShear sh = QuerlastZumRand(g, i, e);
    out.ergebnis.Set(R::kEdgeIds[e].vsdg, sh.v);
    const double v0 = VRkc0(k1, k.dnom, k.hef, k.fckCube, cr, alpha, beta) * k.v0Factor;
    worst = std::max(worst, BetonkanteAmRand(out, g,
                                             EdgeAtDistance{i, e, cr, side1, side2, alpha, beta, v0, gamma, k.psire, sL,
                                                            sR, sB, sT, sh}));
  }
  return worst;
}

// Verifies one edge at the distance already reduced by the caller, stores its values and returns
// its utilisation in percent.
double BetonkanteAmRand(DesignResults& out, const GroupData& g, const EdgeAtDistance& e) {
  const int k = e.k;
  const char* edge = R::kante::kEdgeNames[k];
  const double cr = e.cr;
  // For cr = 100 this is 4.5 * 10000 * 0.01 = 450. The area from CalcAcV must be in the same unit,
  // as only the ratio a / a0 counts.
  const double a0 = 4.5 * cr * cr * 0.01;
  const double a = CalcAcV(g, e.i, k, cr, e.cL, e.cR, e.cB, e.cT);
  // The nearer of the two side edges governs.
  const double psis = PsiSV(std::min(e.side1, e.side2), cr);
  const double psih = PsiHV(cr, g.dicke);
  const double psia = PsiAlphaV(e.sh.alpha);
  const double psiec = PsiecV(g, e.i, k, cr);
  double vrkc = e.v0 * (a / a0) * psis * psih * psia * psiec * e.psire;
  if (!std::isfinite(vrkc)) vrkc = CheckFinite(vrkc, std::string("V_Rk,c of the edge ") + edge);
  // Must precede the utilisation, which divides by vrkc.
  if (IsZero(vrkc)) {
    throw ECalculationError(std::string("calculation error: the concrete edge resistance "
                                        "V_Rk,c of the edge \"") +
                            edge + "\" is 0");
  }
  // A shear of 6000 against 15000 / 1.5 = 10000 gives 60. The sign of the shear is dropped here
  // but kept in the stored VSd.
  double u = std::fabs(e.sh.v) * 100.0 / (vrkc / e.gamma);
  if (!std::isfinite(u)) u = CheckFinite(u, std::string("concrete edge utilisation of the edge ") + edge);
  const R::EdgeResultIds& ids = R::kEdgeIds[k];
  out.ergebnis.Set(ids.vrkc, vrkc);
  out.ergebnis.Set(ids.vrkc0, e.v0);
  out.ergebnis.Set(ids.acv, a);
  out.ergebnis.Set(ids.acv0, a0);
  out.ergebnis.Set(ids.psisv, psis);
  out.ergebnis.Set(ids.psihv, psih);
  out.ergebnis.Set(ids.psiav, psia);
  out.ergebnis.Set(ids.psiecv, psiec);
  out.ergebnis.Set(R::Psirev, e.psire);
  ValueSet& o = out.betonkantenbruch;
  using EV = R::kante::EdgeValue;
  o.Set(R::kante::Of(k, EV::c1), cr);
  o.Set(R::kante::Of(k, EV::Alpha), e.alpha);
  o.Set(R::kante::Of(k, EV::Beta), e.beta);
  o.Set(R::kante::Of(k, EV::VRkc0), e.v0 / 1000.0);
  o.Set(R::kante::Of(k, EV::AcV0), a0);
  o.Set(R::kante::Of(k, EV::AcV), a);
  o.Set(R::kante::Of(k, EV::PsisV), psis);
  o.Set(R::kante::Of(k, EV::PsihV), psih);
  o.Set(R::kante::Of(k, EV::PsiaV), psia);
  o.Set(R::kante::Of(k, EV::PsiecV), psiec);
  o.Set(R::kante::Of(k, EV::VRkc), vrkc / 1000.0);
  o.Set(R::kante::Of(k, EV::VRdc), vrkc / e.gamma / 1000.0);
  o.Set(R::kante::Of(k, EV::VSd), e.sh.v / 1000.0);
  o.Set(R::kante::Of(k, EV::BetaV), u);
  // Sets the flag that BetonkantenbruchKombination cleared, so only edges that got through the
  // checks above are marked.
  o.SetBool(R::kante::kIsRelevant[k], true);
  return u;
}

// Takes the largest tension and the largest shear utilisation from the result item, so every check
// has to have stored its value before; one that is missing counts as 0.
double InteraktionSchreiben(DesignResults& out) {
  const ValueSet& e = out.ergebnis;
  const double st = e.Get(R::MaxAuslastung_Stahlversagen);
  const double stq = e.Get(R::MaxAuslastung_StahlversagenQ);
  const double stqh = e.Get(R::MaxAuslastung_StahlversagenQH);
  const double betaN = std::max({st, e.Get(R::MaxAuslastung_Herausziehen), e.Get(R::MaxAuslastung_Betonausbruch),
                                 e.Get(R::MaxAuslastung_Spalten)});
  const double betaV =
      std::max({stq, stqh, e.Get(R::MaxAuslastung_BetonausbruchQ), e.Get(R::MaxAuslastung_BetonkantenbruchQ)});
  out.ergebnis.Set(R::Betan, betaN);
  out.ergebnis.Set(R::Betav, betaV);
  // Exact comparison works because betaN and betaV are copies of one of the values compared. Steel
  // also counts as governing when it ties with a concrete mode.
  const bool steel = st == betaN && (stq == betaV || stqh == betaV);
  const InteractionResult r = Interaction(betaN, betaV, steel);
  ValueSet& o = out.interaktion;
  out.ergebnis.Set(R::Interaktion, r.value);
  o.Set(R::interaktion::Beta, r.beta);
  o.Set(R::interaktion::Beta2, r.beta2);
  // Left unset otherwise, so that the object does not show an exponent or a steel flag that played
  // no part.
  if (r.both) {
    o.Set(R::interaktion::Alpha, r.alpha);
    o.SetBool(R::interaktion::StahlversagenMassgebend, r.steelGoverns);
  }
  o.Set(R::interaktion::MaxBetaN, betaN);
  o.Set(R::interaktion::MaxBetaV, betaV);
  return r.value;
}

}  // namespace velta::calc
