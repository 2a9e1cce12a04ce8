/*
 * Computes the concrete edge resistance and utilisation of one edge, and combines the tension and
 * shear utilisations into one interaction value. Both functions exchange data through the value
 * sets in DesignResults. The edge function only returns its utilisation: the caller must raise the
 * edge maximum in the result item before the interaction runs, because the interaction reads the
 * maxima from there.
 */
#include "calc/etag/shared_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/etag/calc_error.h"
#include "calc/etag/equations.h"
#include "calc/etag/result_ids.h"

namespace velta::calc {

namespace R = ids;

double BetonkanteAmRand(DesignResults& out, const GroupData& g, const EdgeAtDistance& e) {
  const int k = e.k;
  const char* edge = R::kante::kEdgeNames[k];
  const double cr = e.cr;
  // The factor 0.01 turns mm² into cm², the unit of the projected area it divides: cr = 100 gives
  // 450 cm².
  const double a0 = 4.5 * cr * cr * 0.01;
  const double a = CalcAcV(g, e.i, k, cr, e.cL, e.cR, e.cB, e.cT);
  const double psis = PsiSV(std::min(e.side1, e.side2), cr);
  const double psih = PsiHV(cr, g.dicke);
  const double psia = PsiAlphaV(e.sh.alpha);
  const double psiec = PsiecV(g, e.i, k, cr);
  const double vrkc = CheckFinite(e.v0 * (a / a0) * psis * psih * psia * psiec * e.psire,
                                  std::string("V_Rk,c of the edge ") + edge);
  // Tested before the division below, which a zero resistance would turn into an infinite or
  // undefined utilisation.
  if (IsZero(vrkc)) {
    throw ECalculationError(std::string("calculation error: the concrete edge resistance "
                                        "V_Rk,c of the edge \"") +
                            edge + "\" is 0");
  }
  // The sign of the shear is dropped here but kept in VSd below. 5000 N against 14730.41 N with
  // gamma 1.5 gives 50.915 %.
  const double u = CheckFinite(std::fabs(e.sh.v) * 100.0 / (vrkc / e.gamma),
                               std::string("concrete edge utilisation of the edge ") + edge);
  const R::EdgeResultIds& ids = R::kEdgeIds[k];
  out.ergebnis.Set(ids.vrkc, vrkc);
  out.ergebnis.Set(ids.vrkc0, e.v0);
  out.ergebnis.Set(ids.acv, a);
  out.ergebnis.Set(ids.acv0, a0);
  out.ergebnis.Set(ids.psisv, psis);
  out.ergebnis.Set(ids.psihv, psih);
  out.ergebnis.Set(ids.psiav, psia);
  out.ergebnis.Set(ids.psiecv, psiec);
  // This id is not per edge, so the edge computed last leaves its value.
  out.ergebnis.Set(R::Psirev, e.psire);
  ValueSet& o = out.betonkantenbruch;
  using EV = R::kante::EdgeValue;
  o.Set(R::kante::Of(k, EV::c1), cr);
  o.Set(R::kante::Of(k, EV::Alpha), e.alpha);
  o.Set(R::kante::Of(k, EV::Beta), e.beta);
  // Forces go into this object in kN, while the result item above takes them in N.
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
  o.SetBool(R::kante::kIsRelevant[k], true);
  return u;
}

double InteraktionSchreiben(DesignResults& out) {
  const ValueSet& e = out.ergebnis;
  // A check that set no maximum counts as 0 %.
  const double st = e.Get(R::MaxAuslastung_Stahlversagen);
  const double stq = e.Get(R::MaxAuslastung_StahlversagenQ);
  const double stqh = e.Get(R::MaxAuslastung_StahlversagenQH);
  const double betaN = std::max({st, e.Get(R::MaxAuslastung_Herausziehen),
                                 e.Get(R::MaxAuslastung_Betonausbruch),
                                 e.Get(R::MaxAuslastung_Spalten)});
  const double betaV = std::max({stq, stqh, e.Get(R::MaxAuslastung_BetonausbruchQ),
                                 e.Get(R::MaxAuslastung_BetonkantenbruchQ)});
  out.ergebnis.Set(R::Betan, betaN);
  out.ergebnis.Set(R::Betav, betaV);
  // Exact comparison works because std::max returns one of its arguments unchanged; a tie with
  // another failure mode still counts as steel.
  const bool steel = st == betaN && (stq == betaV || stqh == betaV);
  const InteractionResult r = Interaction(betaN, betaV, steel);
  ValueSet& o = out.interaktion;
  out.ergebnis.Set(R::Interaktion, r.value);
  o.Set(R::interaktion::Beta, r.beta);
  o.Set(R::interaktion::Beta2, r.beta2);
  if (r.both) {
    o.Set(R::interaktion::Alpha, r.alpha);
    o.SetBool(R::interaktion::StahlversagenMassgebend, r.steelGoverns);
  }
  o.Set(R::interaktion::MaxBetaN, betaN);
  o.Set(R::interaktion::MaxBetaV, betaV);
  return r.value;
}

}  // namespace velta::calc
