/*
 * Verifies an anchor group in tension, shear and their interaction at one embedment depth, either
 * a fixed one or one found by stepping upwards. The depth under test sits in a member that has to
 * be set before any check runs. Checks work through the load combinations and share one result
 * set, which also passes intermediate values from one check to the next. Their order therefore
 * matters: pry-out starts from resistances that the bond and cone checks stored, and the
 * interaction comes last.
 */
#include "calc/tr029/tr029_design.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/frame/calc_error.h"
#include "calc/frame/equations.h"
#include "calc/frame/result_ids.h"
#include "calc/frame/shared_checks.h"
#include "calc/tr029/tr029_ids.h"
#include "design/params/physical_ranges.h"

namespace velta::calc {

namespace R = ids;

namespace {

// A partial factor of the catalogue; 0 (a missing value) would turn every
// utilisation into 0.
double Gamma(double g, const char* name) { return CheckedFactor(g, name); }

// Every check runs every combination, whatever the design values say: with
// design values combinations 1 and 2 carry no load.
constexpr int kKombinationen = kMaxCombinations;

}  // namespace

// The splitting formulas are handed over once and then evaluated anew for each depth of the
// search.
Tr029Design::Tr029Design(const Tr029Input& in, DesignResults& out)
    : in_(in), out_(out), hef_(in.hef), splitting_(in.p.splitting) {}

double Tr029Design::ResultierendeQuerkraft(int i) const { return calc::ResultierendeQuerkraft(in_.l.qy, in_.l.qz, i); }

// Used by the pry-out check, which has values to copy before it records its utilisation; the bond,
// cone and splitting checks go through NachweisKombinationen instead.
template <typename Routine>
double Tr029Design::Decisive(Routine routine) {
  return calc::Decisive(kKombinationen, routine);
}

// ---------------------------------------------------------------- search

DepthLimitInput Tr029Design::GrenzeEingabe() const {
  DepthLimitInput d;
  d.productHefMax = in_.p.hefmax;
  d.d = in_.p.durchmesser;
  d.d0 = in_.p.bohrernenndurchmesser;
  d.dicke = in_.g.dicke;
  d.annexC = in_.annexC;
  for (int i = 0; i < kMaxCombinations; ++i) {
    // One nonzero shear or torsion value in a single combination is enough. The flag then holds
    // for the whole design, because the depth limit is one number for all combinations. Together
    // with annexC it lets a loaded edge limit the depth: an edge at 450 mm allows 45 mm.
    if (in_.l.qy[i] != 0 || in_.l.qz[i] != 0 || in_.l.mx[i] != 0) d.shearOrTorsionLoad = true;
  }
  return d;
}

// Gives the bare number; Berechnung calls DepthLimitOf instead because its error text also needs
// the cause of the limit.
int32_t Tr029Design::MaxVerankerungstiefe() const { return calc::MaxVerankerungstiefe(GrenzeEingabe(), in_.g); }

// Equal depths in the geometry select a single run at that depth. Otherwise the search starts at
// the anchor's smallest depth, and the geometry's own two values are only range-checked. In both
// cases the result set belongs to the last depth that was run.
Tr029Outcome Tr029Design::Berechnung() {
  // The search raises the depth in steps of 1 mm up to a limit that only
  // these values bound: outside any physical range they are errors, so that
  // the search stays short and its arithmetic cannot overflow.
  CheckPhysicalLength(in_.hef, "embedment depth hef", design::kMaxEinbindetiefe);
  CheckPhysicalLength(in_.hefmax, "largest embedment depth hefmax", design::kMaxEinbindetiefe);
  CheckPhysicalLength(in_.p.hef, "smallest embedment depth hef of the anchor", design::kMaxEinbindetiefe);
  CheckPhysicalLength(in_.p.hefmax, "largest embedment depth hefmax of the anchor", design::kMaxEinbindetiefe);
  CheckPhysicalLength(in_.g.dicke, "member thickness Dicke", design::kMaxLaenge);
  out_.ergebnis.Set(R::Nsdh, in_.nsdh);
  out_.ergebnis.Set(R::Vsdh, in_.vsdh);
  Tr029Outcome o;
  const DepthLimitInput grenze_eingabe = GrenzeEingabe();
  const DepthLimit grenze = DepthLimitOf(grenze_eingabe, in_.g);
  const int32_t limit = grenze.value;
  if (in_.hef == in_.hefmax) {
    // A fixed depth must keep to the same limits as the search: the
    // anchor's range, the member thickness and the edge limits. The message
    // names the limit that refuses it and what that limit allows. (The
    // program hands a fixed depth over as the anchor's smallest and largest
    // depth alike: only another list gives the anchor's own range here.)
    o.fixed = true;
    const std::string fest = "calculation error: the fixed embedment depth h_ef = " + std::to_string(in_.hef) + " mm";
    // The upper limit is tested first, so a depth that breaks both limits is reported as too deep.
    if (in_.hef > limit) {
      throw ECalculationError(fest + " is deeper than permitted: " + DepthLimitText(grenze, grenze_eingabe));
    }
    if (in_.hef < in_.p.hef) {
      throw ECalculationError(fest + " is less than the anchor's smallest embedment depth of " +
                              std::to_string(in_.p.hef) + " mm");
    }
    // A utilisation above 100 % is not an error at a fixed depth; it is simply left in the
    // results.
    AlleNachweise(in_.hef);
    o.hef = o.hefmax = in_.hef;
    o.runs = 1;
    return o;
  }
  o.hefmax = limit;
  int32_t hef = in_.p.hef;
  int32_t last = hef;
  // The body runs before the limit is tested, so the smallest depth is always verified once and
  // the result set is filled.
  do {
    AlleNachweise(hef);
    // Keeps the depth just verified, since hef may already have moved past it. With a smallest
    // depth of 60, a limit of 62 and utilisations of 120, 105 and 98 %, the runs are 60, 61 and 62
    // and the result is 62. If 62 still gave 101 %, hef would become 63 and end the loop, but the
    // result would stay 62.
    last = hef;
    ++o.runs;
    if (out_.ergebnis.Get(R::MaxAuslastung) > 100.0) ++hef;
  } while (hef <= o.hefmax && out_.ergebnis.Get(R::MaxAuslastung) > 100.0);
  // The design's depth is the depth its values belong to.
  o.hef = last;
  return o;
}

void Tr029Design::AlleNachweise(int32_t hef) {
  // Later steps divide by the depth and by spacings derived from it, so zero must stop here.
  if (hef <= 0) {
    throw ECalculationError("calculation error: the embedment depth h_ef = " + std::to_string(hef) +
                            " mm is not positive");
  }
  hef_ = hef;
  // The overall utilisation restarts at 0, so that the loop in Berechnung judges this depth and
  // not one tried before it.
  out_.ergebnis.Set(R::MaxAuslastung, 0.0);
  NachweisStahlversagenZug();
  // This check and the next must run before NachweisPryoutGruppe, which reads NrkpPryout,
  // NrkcPryout and the areas they store.
  NachweisHerausziehenUndBetonausbruch();
  NachweisBetonausbruch();
  NachweisSpalten();
  NachweisStahlversagenOhneHebelarm();
  NachweisStahlversagenMitHebelarm();
  NachweisPryoutGruppe();
  NachweisBetonkantenbruch();
  NachweisInteraktion();
}

// ---------------------------------------------------------------- tension

void Tr029Design::NachweisStahlversagenZug() { StahlversagenZug(out_, in_.p.nrks, Gamma(in_.p.gammaMs, "gamma_Ms")); }

// The returned point is the eccentricity of the tension load; its x and y go into PsiEcN in the
// three concrete checks.
Point2 Tr029Design::CommonStart(int i) { return ZugStart(out_, in_.g, i); }

// With three or more edges closer than c_cr the full cone cannot form, so a smaller fictitious
// depth is used. For h_ef = 200, s_cr = 600, c_cr = 300, a largest near edge distance of 150 and a
// spacing of 210, h_ef' = max(150/300 * 200, 210/600 * 200) = max(100, 70) = 100, s_cr' = 300 and
// c_cr' = 150. With fewer near edges the values pass through unchanged.
Tr029Design::Reduced Tr029Design::ReduceForNearEdges(int i, double scr) const {
  const double hef = hef_;
  const double ccr = scr / 2.0;
  const NearEdges near = AnzahlNaheRaender(in_.g, i, ccr);
  Reduced r{hef, scr, ccr};
  if (near.count >= 3) {
    r.hef = std::max(near.cmax / ccr * hef, MaxAchsAbstand(in_.g, scr) / scr * hef);
    r.scr = near.cmax / ccr * scr;
    r.ccr = r.scr / 2.0;
  }
  CheckFinite(r.hef, "reduced embedment depth h_ef'");
  CheckFinite(r.scr, "reduced critical spacing s_cr'");
  return r;
}

double Tr029Design::GammaMc() const {
  return in_.m.flooded ? Gamma(in_.p.gammaMcWasser, "gamma_Mc (flooded drill hole)") : Gamma(in_.p.gammaMc, "gamma_Mc");
}

void Tr029Design::NachweisHerausziehenUndBetonausbruch() {
  NachweisKombinationen(out_, R::MaxAuslastung_Herausziehen, kKombinationen,
                        [this](int i) { return HerausziehenUndBetonausbruchKombination(i); });
}

// Computes the bond resistance of the group for one combination: the single-anchor value, scaled
// by the area ratio and the influence factors. It also stores a second resistance for the pry-out
// check, which differs only in the area used.
double Tr029Design::HerausziehenUndBetonausbruchKombination(int i) {
  const Tr029Product& p = in_.p;
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double cmin = CMinN(in_.g, i);
  const double d = p.durchmesser;
  const double hef = hef_;
  const int32_t tS = in_.l.shortTimeTemperature, tL = in_.l.longTimeTemperature;

  // The critical spacing is taken from the uncracked bond strength even in cracked concrete; the
  // strength for the actual state is looked up separately below. For d = 12, 15 N/mm² and h_ef =
  // 200 the spacing is 20 * 12 * sqrt(15 / 7.5) = 339.4 mm; at h_ef = 100 the cap of 3 h_ef gives
  // 300 mm.
  const double tauUcr = RequireTauRk(p.tauRk, tS, tL, false, m.flooded);
  const double scr = RequirePositive(ScrNp(d, tauUcr, hef), "s_cr,Np");
  const Reduced red = ReduceForNearEdges(i, scr);
  RequirePositive(red.scr, "s_cr,Np'");
  const double tau = RequireTauRk(p.tauRk, tS, tL, m.gerissen, m.flooded);
  out_.ergebnis.Set(R::TauRk, tau);
  const double psic = m.psiBeton;
  const double n0 = CheckFinite(NRkp0(d, red.hef, tau, psic), "N0_Rk,p");
  out_.ergebnis.Set(R::Nrkp0, n0);
  // The factor 0.01 turns mm² into cm²: a spacing of 300 mm gives 900. CalcAcN must deliver the
  // same unit, because only the ratio a / a0 enters the resistance.
  const double a0 = red.scr * red.scr * 0.01;
  const double a = CalcAcN(in_.g, i, red.scr);
  out_.ergebnis.Set(R::Apn0, a0);
  out_.ergebnis.Set(R::Apn, a);
  const double psis = CheckFinite(PsiSN(cmin, red.ccr), "psi_s,Np");
  out_.ergebnis.Set(R::Psisnp, psis);
  // The group factor takes the full depth hef, not the reduced one. A single anchor gives 1; four
  // anchors with d = 12, 7 N/mm², cracked, h_ef = 100 and f_ck,cube = 30 give 1.4555.
  const double psig0 = CheckFinite(
      PsiGNp0(static_cast<int32_t>(in_.g.anchors.size()), d, tau, psic, m.gerissen, hef, m.fckCube), "psi0_g,Np");
  out_.ergebnis.Set(R::Psignp0, psig0);
  const double psig = CheckFinite(PsiGNp(psig0, MittlererAchsabstand(in_.g), red.scr), "psi_g,Np");
  out_.ergebnis.Set(R::Psignp, psig);
  const double psiec = CheckFinite(PsiEcN(e.x, e.y, red.scr), "psi_ec,Np");
  out_.ergebnis.Set(R::Psiecnp, psiec);
  const double psire = PsiReN(m.dicht, red.hef);
  out_.ergebnis.Set(R::Psirenp, psire);
  const double factors = psis * psig * psiec * psire;
  const double nrkp = CheckFinite(n0 * (a / a0) * factors, "N_Rk,p");
  out_.ergebnis.Set(R::Nrkp_erg, nrkp);
  const double apnPryout = CalcAcNPryout(in_.g, i, red.scr);
  out_.ergebnis.Set(R::ApnPryout, apnPryout);
  out_.ergebnis.Set(R::NrkpPryout, n0 * (apnPryout / a0) * factors);
  // Kept outside the result set so that the pry-out report can show the psi_s of whichever check
  // governs.
  psisnpOfBond_ = psis;

  const double gamma =
      m.flooded ? Gamma(p.gammaMpWasser, "gamma_Mp (flooded drill hole)") : Gamma(p.gammaMp, "gamma_Mp");
  const double nsdg = out_.ergebnis.Get(R::Nsdg);
  const double beta = GuardedUtilisation(nsdg, nrkp, gamma, "combined pull-out and concrete cone");
  ValueSet& o = out_.herausziehenUndBetonausbruch;
  o.Set(R::hub::d, d);
  o.Set(R::hub::hef, red.hef);
  o.Set(R::hub::TauRk, tau);
  o.Set(R::hub::NRkp0, n0);
  o.Set(R::hub::ApN, a);
  o.Set(R::hub::ApN0, a0);
  o.Set(R::hub::PsiNp, psis);
  o.Set(R::hub::PsigNp, psig);
  o.Set(R::hub::PsiecNp, psiec);
  o.Set(R::hub::PsireNp, psire);
  o.Set(R::hub::NRkp, nrkp);
  o.Set(R::hub::GammaMp, gamma);
  o.Set(R::hub::NRdp, nrkp / gamma);
  o.Set(R::hub::NSd, nsdg);
  o.Set(R::hub::BetaN, beta);
  // The signs matter only for the calculation; the report shows magnitudes.
  o.Set(R::hub::eN_x, std::fabs(e.x));
  o.Set(R::hub::eN_y, std::fabs(e.y));
  return beta;
}

void Tr029Design::NachweisBetonausbruch() {
  NachweisKombinationen(out_, R::MaxAuslastung_Betonausbruch, kKombinationen,
                        [this](int i) { return BetonausbruchKombination(i); });
}

// Follows the pattern of the bond check, but the critical spacing is fixed at 3 h_ef and the
// resistance comes from the concrete strength, with k1 chosen by the cracked state. It stores its
// pry-out resistance and psi_s in the same way.
double Tr029Design::BetonausbruchKombination(int i) {
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double cmin = CMinN(in_.g, i);
  const Reduced red = ReduceForNearEdges(i, 3.0 * hef_);
  RequirePositive(red.scr, "s_cr,N'");
  const double k1 = m.gerissen ? 7.2 : 10.1;
  const double gamma = GammaMc();
  const double n0 = CheckFinite(NRkc0(k1, m.fckCube, red.hef), "N0_Rk,c");
  const double a0 = red.scr * red.scr * 0.01;
  const double a = CalcAcN(in_.g, i, red.scr);
  const double psis = CheckFinite(PsiSN(cmin, red.ccr), "psi_s,N");
  const double psire = PsiReN(m.dicht, red.hef);
  const double psiec = CheckFinite(PsiEcN(e.x, e.y, red.scr), "psi_ec,N");
  const double factors = psis * psire * psiec;
  const double nrkc = CheckFinite(n0 * (a / a0) * factors, "N_Rk,c");
  const double acnPryout = CalcAcNPryout(in_.g, i, red.scr);
  out_.ergebnis.Set(R::AcnPryout, acnPryout);
  // The pry-out check reads NrkcPryout and writes its own resistance over it;
  // the cone's value stays under a name of its own for the report.
  const double nrkcPryout = n0 * (acnPryout / a0) * factors;
  out_.ergebnis.Set(R::NrkcPryout, nrkcPryout);
  out_.ergebnis.Set(R::NrkcPryoutKegel, nrkcPryout);
  psisnOfCone_ = psis;
  ValueSet& o = out_.betonausbruch;
  o.Set(R::beton::hef, red.hef);
  o.Set(R::beton::k1, k1);
  o.Set(R::beton::fckcube, m.fckCube);
  return BetonausbruchSchreiben(out_, {n0, a, a0, psis, psire, psiec, nrkc}, gamma);
}

// Decides first whether splitting has to be verified at this depth and only then runs the
// combinations. The distances and h_min depend on the depth alone, so they are computed once here
// and kept in members for SpaltenKombination.
void Tr029Design::NachweisSpalten() {
  const GroupData& g = in_.g;
  // The nearest edge on any side counts, whatever the direction of the load.
  const double cMinMember = std::min({g.c[0], g.c[1], g.c[2], g.c[3]});
  split_ = splitting_.Evaluate(hef_, in_.p.durchmesser, g.dicke, cMinMember);
  hMin_ = MindestBauteildicke(in_.p.durchmesser, in_.p.bohrernenndurchmesser, hef_);
  // Splitting matters when the nearest edge is closer than 1.2 c_cr,sp or the member is thinner
  // than 2 h_min. With d = 24, d0 = 28 and h_ef = 200, h_min is 256, so a member below 512 mm
  // needs the check even far from an edge. Cracked concrete together with bewehrungRBO3 switches
  // it off in every case. The 64-bit factor keeps the doubling from overflowing.
  const bool relevant =
      (1.2 * split_.ccrsp > cMinMember || g.dicke < 2 * int64_t{hMin_}) && !(in_.m.bewehrungRBO3 && in_.m.gerissen);
  out_.spalten.SetBool(R::IsRelevant, relevant);
  if (!relevant) {
    // Written explicitly because an earlier, shallower step of the search may have left a
    // utilisation here.
    out_.ergebnis.Set(R::MaxAuslastung_Spalten, 0.0);
    return;
  }
  // Tested only once the check is known to be needed, so unusable distances do not stop a design
  // that never divides by them. Below, s_cr,sp squared and h_min are both divisors.
  RequirePositive(split_.ccrsp, "c_cr,sp");
  RequirePositive(split_.scrsp, "s_cr,sp");
  if (hMin_ <= 0) {
    throw ECalculationError("calculation error: the minimum member thickness h_min is not positive");
  }
  NachweisKombinationen(out_, R::MaxAuslastung_Spalten, kKombinationen,
                        [this](int i) { return SpaltenKombination(i); });
}

// Unlike the cone check, this one keeps the full depth and takes its spacing and edge distance
// from the catalogue formulas, without the reduction for near edges.
double Tr029Design::SpaltenKombination(int i) {
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double hef = hef_;
  const double s = split_.scrsp, c = split_.ccrsp;
  SpaltWerte v;
  v.k1 = m.gerissen ? 7.2 : 10.1;
  v.hef = hef;
  v.fckCube = m.fckCube;
  v.n0 = CheckFinite(NRkc0(v.k1, m.fckCube, hef), "N0_Rk,sp");
  v.a0 = s * s * 0.01;
  v.a = CalcAcN(in_.g, i, s);
  v.psis = CheckFinite(PsiSN(CMinN(in_.g, i), c), "psi_s,sp");
  v.psire = PsiReN(m.dicht, hef);
  v.psiec = CheckFinite(PsiEcN(e.x, e.y, s), "psi_ec,sp");
  // Rewards a thick member within a cap: for h = 250, h_min = 130 and h_ef = 100, (250/130)^(2/3)
  // = 1.546 is cut to (200/130)^(2/3) = 1.333.
  v.psih = CheckFinite(PsiHspTr029(in_.g.dicke, hMin_, hef), "psi_h,sp");
  v.nrksp = CheckFinite(v.n0 * (v.a / v.a0) * v.psis * v.psire * v.psiec * v.psih, "N_Rk,sp");
  const double gamma =
      m.flooded ? Gamma(in_.p.gammaMspWasser, "gamma_Msp (flooded drill hole)") : Gamma(in_.p.gammaMsp, "gamma_Msp");
  return SpaltenSchreiben(out_, v, gamma);
}

// ------------------------------------------------------------------ shear

void Tr029Design::NachweisStahlversagenOhneHebelarm() {
  StahlversagenOhneHebelarm(out_, in_.p.vrks, Gamma(in_.p.gammaMsq, "gamma_Ms (shear)"));
}

// Only fills in the product's values; the shared routine does the calculation. Bending has a
// partial factor of its own, gammaMsqm, separate from the gammaMsq of shear without a lever arm.
void Tr029Design::NachweisStahlversagenMitHebelarm() {
  const Tr029Product& p = in_.p;
  HebelarmStahl s;
  s.e1 = p.e1;
  s.mrks0Listed = s.mrks0 = p.mrks0;
  s.klemmung = p.klemmung;
  s.einspannstelle = 0.5;
  s.durchmesser = p.durchmesser;
  s.alphaM = p.alphaM;
  s.gammaMs = p.gammaMsqm;
  s.gammaName = "gamma_Ms (shear with lever arm)";
  s.clearWhenNotRelevant = true;
  StahlversagenMitHebelarm(out_, s);
}

void Tr029Design::NachweisPryoutGruppe() {
  // Both group resistances as the cone and bond checks left them for their
  // decisive combinations; every combination starts from them.
  pryoutNc_ = out_.ergebnis.Get(R::NrkcPryout);
  // Both are copied before the loop because PryoutGruppeKombination writes its own result over
  // NrkcPryout; reading it inside the loop would feed one combination's result into the next.
  pryoutNp_ = out_.ergebnis.Get(R::NrkpPryout);
  const double u = Decisive([this](int i) { return PryoutGruppeKombination(i); });
  // The single-anchor pry-out is not a check of its own: its object shows
  // the group's values.
  out_.ergebnis.Set(R::MaxAuslastung_BetonausbruchQDuebel, 0.0);
  // The copy has to follow the loop above, which fills pryoutG.
  const ValueSet& g = out_.pryoutG;
  ValueSet& d = out_.pryoutD;
  for (const ResultId id :
       {R::pryout::NRkc0, R::pryout::AcN, R::pryout::AcN0, R::pryout::PsisN, R::pryout::PsireN, R::pryout::PsiecN,
        R::pryout::NRkc, R::pryout::VRkcp, R::pryout::k, R::pryout::GammaMcp, R::pryout::VRdcp, R::pryout::VSd}) {
    d.Set(id, g.Get(id));
  }
  d.Set(R::pryout::BetaV, 0.0);
  d.SetBool(R::IsRelevant, false);
  AuslastungSchreiben(out_, R::MaxAuslastung_BetonausbruchQ, u);
}

// Takes the weaker of the cone and bond resistances, adapts it to the shear load of this
// combination and multiplies it by the product's factor k.
double Tr029Design::PryoutGruppeKombination(int i) {
  const Tr029Product& p = in_.p;
  ValueSet& e = out_.ergebnis;
  const double nc = pryoutNc_;
  const double n = std::min(nc, pryoutNp_);
  // std::min returns one of its two arguments unchanged, so the exact comparison is reliable.
  // Equal resistances count as cone.
  const bool cone = n == nc;
  const double vsdg = ResultierendeQuerkraft(i);
  e.Set(R::Vsdg, vsdg);
  double v, nScaled;
  if (HatTorsion(in_.g, i)) {
    // The most loaded anchor against its share of the group resistance,
    // scaled as if it stood alone.
    e.SetBool(R::NachweisPryoutEinzelduebel, true);
    v = e.Get(R::Vsdh);
    // The group resistance is scaled by the area of one anchor over the group's pry-out area,
    // using the pair that belongs to the governing check. With 120 kN, 900 cm² for one anchor and
    // 1800 cm² for the group, the share is 60 kN.
    nScaled = cone ? n * e.Get(R::Acn0) / e.Get(R::AcnPryout) : n * e.Get(R::Apn0) / e.Get(R::ApnPryout);
    CheckFinite(nScaled, "single-anchor share of the pry-out resistance");
  } else {
    e.SetBool(R::NachweisPryoutEinzelduebel, false);
    v = vsdg;
    nScaled = n;
  }
  e.Set(R::Vsdg_Pryout, v);
  const double hef = hef_;
  const double scr = 3.0 * hef, ccr = 1.5 * hef;
  const NearEdges near = AnzahlNaheRaender(in_.g, i, ccr);
  double s = scr;
  if (near.count >= 3) {
    const double h = std::max(MaxAchsAbstand(in_.g, scr) / scr * hef, near.cmax / ccr * hef);
    // For h_ef = 100, a largest near edge distance of 90 and a spacing of 120, h = max(120/300 *
    // 100, 90/150 * 100) = 60 and s = 60/100 * 300 = 180 mm.
    s = h / hef * scr;
  }
  const double psiec = PsiecV(in_.g, i, kEdgeNone, s);
  const double psiecn = e.Get(R::Psiecn);
  // The stored resistance already contains an eccentricity factor for tension; it is divided out
  // and the one for shear put in. 60 kN with 0.8 for tension and 0.9 for shear becomes 60 / 0.8 *
  // 0.9 = 67.5 kN.
  const double nrkc = CheckFinite(nScaled / psiecn * psiec, "N_Rk,c of the pry-out check");
  e.Set(R::NrkcPryout, nrkc);
  const double vrkcp = p.k * nrkc;
  e.Set(R::Vrkcp, vrkcp);
  const double gamma = Gamma(p.gammaMcpq, "gamma_Mcp");
  double beta = 0;
  // A resistance this close to 0 cannot serve as a divisor. Without shear the utilisation stays 0;
  // with shear there is no meaningful result, so the run stops.
  if (std::fabs(vrkcp) <= 1e-6) {
    if (std::fabs(v) > 1e-6) {
      throw ECalculationError(
          "calculation error: the pry-out resistance V_Rk,cp is 0 although the anchors carry shear");
    }
  } else {
    beta = CheckFinite(Utilisation(v, vrkcp, gamma), "pry-out utilisation");
  }
  // psi_s is the one of the check that gave the resistance.
  PryoutSchreiben(out_.pryoutG, {n, e.Get(R::AcnPryout), e.Get(R::Acn0), cone ? psisnOfCone_ : psisnpOfBond_,
                                 e.Get(R::Psiren), psiec, nrkc, vrkcp, p.k, gamma, v, beta});
  return beta;
}

void Tr029Design::NachweisBetonkantenbruch() {
  calc::NachweisBetonkantenbruch(out_, kKombinationen, [this](int i) { return BetonkantenbruchKombination(i); });
}

// Hands the shared edge check its TR 029 values. They are rebuilt on every call, so the edge
// resistance follows the search: a step at 80 mm uses l_f = 80 and s_cr,N = 240.
double Tr029Design::BetonkantenbruchKombination(int i) {
  const Tr029Product& p = in_.p;
  const Tr029Material& m = in_.m;
  KantenParameter k;
  // h_ef of the search step is l_f, the anchor diameter d_nom, and
  // s_cr,N = 3 h_ef.
  k.hef = hef_;
  k.lf = hef_;
  k.dnom = p.durchmesser;
  k.d = p.durchmesser;
  k.scrn = 3.0 * hef_;
  k.fckCube = m.fckCube;
  k.gerissen = m.gerissen;
  k.psire = in_.psireV;
  k.gammaMc = p.gammaMcq2;
  k.gammaName = "gamma_Mc (concrete edge)";
  return calc::BetonkantenbruchKombination(out_, in_.g, i, k, in_.l);
}

// ------------------------------------------------------------ interaction

void Tr029Design::NachweisInteraktion() { calc::NachweisInteraktion(out_); }

}  // namespace velta::calc
