#include "calc/tr029/tr029_design.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/etag/calc_error.h"
#include "calc/etag/equations.h"
#include "calc/etag/result_ids.h"
#include "calc/etag/shared_checks.h"
#include "calc/tr029/tr029_ids.h"

namespace velta::calc {

namespace R = ids;

namespace {

// Utilisation (percent) of the design force s (N) against the resistance rk
// (kN): 0 for a resistance at most 1e-6 when nothing pulls, a calculation
// error when a load meets no resistance.
double GuardedUtilisation(double s, double rk, double gamma, const char* what) {
  if (std::fabs(rk) <= 1e-6) {
    if (s > 1e-6) {
      throw ECalculationError(std::string("calculation error: the resistance of the ") + what +
                              " check is 0 although the anchors carry a load");
    }
    return 0.0;
  }
  return CheckFinite(Utilisation(s, rk, gamma), std::string(what) + " utilisation");
}

double RequirePositive(double v, const char* name) {
  CheckFinite(v, name);
  if (!(v > 0)) {
    throw ECalculationError(std::string("calculation error: the value ") + name +
                            " is not positive");
  }
  return v;
}

// A partial factor of the catalogue; 0 (a missing value) would turn every
// utilisation into 0.
double Gamma(double g, const char* name) {
  if (!(g > 0) || !std::isfinite(g)) {
    throw ECatalogueDataError(std::string("catalogue data error: the partial factor ") + name +
                              " of the anchor is not a positive number");
  }
  return g;
}

// Utilisation of a steel check: a resistance of 0 (a missing catalogue value)
// is an error as soon as the anchor carries the load.
double SteelUtilisation(double s, double rk, double gamma, const char* resistance,
                        const char* load) {
  if (IsZero(rk)) {
    if (!IsZero(s)) {
      throw ECatalogueDataError(std::string("catalogue data error: the anchor has no ") +
                                resistance + " although it carries " + load);
    }
    return 0.0;
  }
  return CheckFinite(Utilisation(s, rk, gamma), std::string(resistance) + " utilisation");
}

}  // namespace

Tr029Design::Tr029Design(const Tr029Input& in, DesignResults& out)
    : in_(in), out_(out), hef_(in.hef) {}

double Tr029Design::ResultierendeQuerkraft(int i) const {
  if (i < 0 || i >= kMaxCombinations) return 0.0;
  return std::sqrt(in_.l.qy[i] * in_.l.qy[i] + in_.l.qz[i] * in_.l.qz[i]);
}

template <typename Routine>
double Tr029Design::Decisive(Routine routine) {
  const double u0 = routine(0);
  const double u1 = routine(1);
  const double u2 = routine(2);
  if (u0 >= u1 && u0 >= u2) {
    routine(0);
  } else if (u1 >= u0 && u1 >= u2) {
    routine(1);
  }
  return std::max({u0, u1, u2});
}

void Tr029Design::RaiseMax(double u) {
  const double cur = out_.ergebnis.Get(R::MaxAuslastung);
  out_.ergebnis.Set(R::MaxAuslastung, std::max(cur, u));
}

// ---------------------------------------------------------------- search

int32_t Tr029Design::MaxVerankerungstiefe() const {
  DepthLimitInput d;
  d.productHefMax = in_.p.hefmax;
  d.d = in_.p.durchmesser;
  d.d0 = in_.p.bohrernenndurchmesser;
  d.dicke = in_.g.dicke;
  d.annexC = in_.annexC;
  for (int i = 0; i < kMaxCombinations; ++i) {
    if (in_.l.qy[i] != 0 || in_.l.qz[i] != 0 || in_.l.mx[i] != 0) d.shearOrTorsionLoad = true;
  }
  return calc::MaxVerankerungstiefe(d, in_.g);
}

Tr029Outcome Tr029Design::Berechnung() {
  out_.ergebnis.Set(R::Nsdh, in_.nsdh);
  out_.ergebnis.Set(R::Vsdh, in_.vsdh);
  Tr029Outcome o;
  const int32_t limit = MaxVerankerungstiefe();
  if (in_.hef == in_.hefmax) {
    // A fixed depth must keep to the same limits as the search: the
    // anchor's range, the member thickness and the edge limits.
    o.fixed = true;
    if (in_.hef < in_.p.hef || in_.hef > limit) {
      throw ECalculationError(
          "calculation error: the fixed embedment depth h_ef = " + std::to_string(in_.hef) +
          " mm lies outside the permitted range from " + std::to_string(in_.p.hef) + " mm to " +
          std::to_string(limit) +
          " mm (the anchor's depths, the member thickness and the edge distances)");
    }
    AlleNachweise(in_.hef);
    o.hef = o.hefmax = in_.hef;
    o.runs = 1;
    return o;
  }
  o.hefmax = limit;
  int32_t hef = in_.p.hef;
  int32_t last = hef;
  do {
    AlleNachweise(hef);
    last = hef;
    ++o.runs;
    if (out_.ergebnis.Get(R::MaxAuslastung) > 100.0) ++hef;
  } while (hef <= o.hefmax && out_.ergebnis.Get(R::MaxAuslastung) > 100.0);
  // The design's depth is the depth its values belong to.
  o.hef = last;
  return o;
}

void Tr029Design::AlleNachweise(int32_t hef) {
  if (hef <= 0) {
    throw ECalculationError("calculation error: the embedment depth h_ef = " +
                            std::to_string(hef) + " mm is not positive");
  }
  hef_ = hef;
  out_.ergebnis.Set(R::MaxAuslastung, 0.0);
  NachweisStahlversagenZug();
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

void Tr029Design::NachweisStahlversagenZug() {
  const Tr029Product& p = in_.p;
  const double nsdh = out_.ergebnis.Get(R::Nsdh);
  const double nrks = p.nrks;
  const double gamma = Gamma(p.gammaMs, "gamma_Ms");
  out_.ergebnis.Set(R::Nrks_erg, nrks);
  const double beta =
      SteelUtilisation(nsdh, nrks, gamma, "steel tension resistance N_Rk,s", "tension");
  out_.ergebnis.Set(R::MaxAuslastung_Stahlversagen, beta);
  RaiseMax(beta);
  ValueSet& o = out_.stahlversagen;
  o.Set(R::stahl::GammaMs, gamma);
  o.Set(R::stahl::NRksh, nrks);
  o.Set(R::stahl::NRdsh, nrks / gamma);
  o.Set(R::stahl::NSdh, nsdh / 1000.0);
  o.Set(R::stahl::BetaN, beta);
  o.SetBool(R::IsRelevant, true);
}

Point2 Tr029Design::CommonStart(int i) {
  out_.ergebnis.Set(R::Nsdg, SummeZugkraft(in_.g, i));
  SetSchwerpunktZugkraft(out_, i, SchwerpunktZugkraft(in_.g, i));
  SetSchwerpunktZugduebel(out_, i, SchwerpunktZugduebel(in_.g, i));
  Point2 zk, zd;
  GetSchwerpunktZugkraft(out_, i, zk);
  GetSchwerpunktZugduebel(out_, i, zd);
  return {zk.x - zd.x, zk.y - zd.y};
}

double Tr029Design::CMinN(int i) const {
  int32_t c = kMaxInt;
  for (int k = 0; k < 4; ++k) c = std::min(c, RandabstandN(in_.g, i, k));
  return c;
}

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
  return in_.m.flooded ? Gamma(in_.p.gammaMcWasser, "gamma_Mc (flooded drill hole)")
                        : Gamma(in_.p.gammaMc, "gamma_Mc");
}

void Tr029Design::NachweisHerausziehenUndBetonausbruch() {
  const double u = Decisive([this](int i) { return HerausziehenUndBetonausbruchKombination(i); });
  out_.ergebnis.Set(R::MaxAuslastung_Herausziehen, u);
  RaiseMax(u);
}

double Tr029Design::HerausziehenUndBetonausbruchKombination(int i) {
  const Tr029Product& p = in_.p;
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double cmin = CMinN(i);
  const double d = p.durchmesser;
  const double hef = hef_;
  const int32_t tS = in_.l.shortTimeTemperature, tL = in_.l.longTimeTemperature;

  const double tauUcr = RequireTauRk(p.tauRk, tS, tL, false, m.flooded);
  const double scr = RequirePositive(ScrNp(d, tauUcr, hef), "s_cr,Np");
  const Reduced red = ReduceForNearEdges(i, scr);
  RequirePositive(red.scr, "s_cr,Np'");
  const double tau = RequireTauRk(p.tauRk, tS, tL, m.gerissen, m.flooded);
  out_.ergebnis.Set(R::TauRk, tau);
  const double psic = m.psiBeton;
  const double n0 = CheckFinite(NRkp0(d, red.hef, tau, psic), "N0_Rk,p");
  out_.ergebnis.Set(R::Nrkp0, n0);
  const double a0 = red.scr * red.scr * 0.01;
  const double a = CalcAcN(in_.g, i, red.scr);
  out_.ergebnis.Set(R::Apn0, a0);
  out_.ergebnis.Set(R::Apn, a);
  const double psis = CheckFinite(PsiSN(cmin, red.ccr), "psi_s,Np");
  out_.ergebnis.Set(R::Psisnp, psis);
  const double psig0 = CheckFinite(
      PsiGNp0(static_cast<int32_t>(in_.g.anchors.size()), d, tau, psic, m.gerissen, hef, m.fckCube),
      "psi0_g,Np");
  out_.ergebnis.Set(R::Psignp0, psig0);
  const double psig =
      CheckFinite(PsiGNp(psig0, MittlererAchsabstand(in_.g), red.scr), "psi_g,Np");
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
  psisnpOfBond_ = psis;

  const double gamma = m.flooded ? Gamma(p.gammaMpWasser, "gamma_Mp (flooded drill hole)")
                                  : Gamma(p.gammaMp, "gamma_Mp");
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
  o.Set(R::hub::eN_x, std::fabs(e.x));
  o.Set(R::hub::eN_y, std::fabs(e.y));
  return beta;
}

void Tr029Design::NachweisBetonausbruch() {
  const double u = Decisive([this](int i) { return BetonausbruchKombination(i); });
  out_.ergebnis.Set(R::MaxAuslastung_Betonausbruch, u);
  RaiseMax(u);
}

double Tr029Design::BetonausbruchKombination(int i) {
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double cmin = CMinN(i);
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
  out_.ergebnis.Set(R::Nrkc0, n0);
  out_.ergebnis.Set(R::Acn0, a0);
  out_.ergebnis.Set(R::Acn, a);
  out_.ergebnis.Set(R::Psisn, psis);
  out_.ergebnis.Set(R::Psiren, psire);
  out_.ergebnis.Set(R::Psiecn, psiec);
  out_.ergebnis.Set(R::Nrkc, nrkc);
  const double acnPryout = CalcAcNPryout(in_.g, i, red.scr);
  out_.ergebnis.Set(R::AcnPryout, acnPryout);
  out_.ergebnis.Set(R::NrkcPryout, n0 * (acnPryout / a0) * factors);
  psisnOfCone_ = psis;

  const double nsdg = out_.ergebnis.Get(R::Nsdg);
  const double beta = GuardedUtilisation(nsdg, nrkc, gamma, "concrete cone");
  ValueSet& o = out_.betonausbruch;
  o.Set(R::beton::hef, red.hef);
  o.Set(R::beton::k1, k1);
  o.Set(R::beton::fckcube, m.fckCube);
  o.Set(R::beton::NRkc0, n0);
  o.Set(R::beton::AcN, a);
  o.Set(R::beton::AcN0, a0);
  o.Set(R::beton::PsisN, psis);
  o.Set(R::beton::PsireN, psire);
  o.Set(R::beton::PsiecN, psiec);
  o.Set(R::beton::NRkcg, nrkc);
  o.Set(R::beton::GammaMc, gamma);
  o.Set(R::beton::NRdcg, nrkc / gamma);
  o.Set(R::beton::NSdg, nsdg / 1000.0);
  o.Set(R::beton::BetaN, beta);
  return beta;
}

void Tr029Design::NachweisSpalten() {
  const GroupData& g = in_.g;
  const double cMinMember = std::min({g.c[0], g.c[1], g.c[2], g.c[3]});
  split_ = SpaltKennwerteTR029(in_.p.splitting, hef_, in_.p.durchmesser, g.dicke, cMinMember);
  hMin_ = MindestBauteildicke(in_.p.durchmesser, in_.p.bohrernenndurchmesser, hef_);
  const bool relevant = (1.2 * split_.ccrsp > cMinMember || g.dicke < 2 * int64_t{hMin_}) &&
                        !(in_.m.bewehrungRBO3 && in_.m.gerissen);
  out_.spalten.SetBool(R::IsRelevant, relevant);
  if (!relevant) {
    out_.ergebnis.Set(R::MaxAuslastung_Spalten, 0.0);
    return;
  }
  RequirePositive(split_.ccrsp, "c_cr,sp");
  RequirePositive(split_.scrsp, "s_cr,sp");
  if (hMin_ <= 0) {
    throw ECalculationError("calculation error: the minimum member thickness h_min is not positive");
  }
  const double u = Decisive([this](int i) { return SpaltenKombination(i); });
  out_.ergebnis.Set(R::MaxAuslastung_Spalten, u);
  RaiseMax(u);
}

double Tr029Design::SpaltenKombination(int i) {
  const Tr029Material& m = in_.m;
  const Point2 e = CommonStart(i);
  const double cmin = CMinN(i);
  const double hef = hef_;
  const double s = split_.scrsp, c = split_.ccrsp;
  const double k1 = m.gerissen ? 7.2 : 10.1;
  const double n0 = CheckFinite(NRkc0(k1, m.fckCube, hef), "N0_Rk,sp");
  const double a0 = s * s * 0.01;
  const double a = CalcAcN(in_.g, i, s);
  const double psis = CheckFinite(PsiSN(cmin, c), "psi_s,sp");
  const double psire = PsiReN(m.dicht, hef);
  const double psiec = CheckFinite(PsiEcN(e.x, e.y, s), "psi_ec,sp");
  const double psih = CheckFinite(PsiHspTr029(in_.g.dicke, hMin_, hef), "psi_h,sp");
  const double nrksp = CheckFinite(n0 * (a / a0) * psis * psire * psiec * psih, "N_Rk,sp");
  out_.ergebnis.Set(R::Nrkc0sp, n0);
  out_.ergebnis.Set(R::Acn0sp, a0);
  out_.ergebnis.Set(R::Acnsp, a);
  out_.ergebnis.Set(R::Psisnsp, psis);
  out_.ergebnis.Set(R::Psirensp, psire);
  out_.ergebnis.Set(R::Psiecnsp, psiec);
  out_.ergebnis.Set(R::Psihsp, psih);
  out_.ergebnis.Set(R::Nrksp, nrksp);
  const double gamma = m.flooded ? Gamma(in_.p.gammaMspWasser, "gamma_Msp (flooded drill hole)")
                                  : Gamma(in_.p.gammaMsp, "gamma_Msp");
  const double nsdg = out_.ergebnis.Get(R::Nsdg);
  const double beta = GuardedUtilisation(nsdg, nrksp, gamma, "splitting");
  ValueSet& o = out_.spalten;
  o.Set(R::spalten::k1, k1);
  o.Set(R::spalten::hef, hef);
  o.Set(R::spalten::fckcube, m.fckCube);
  o.Set(R::spalten::NRksp0, n0);
  o.Set(R::spalten::Acsp, a);
  o.Set(R::spalten::Acsp0, a0);
  o.Set(R::spalten::Psissp, psis);
  o.Set(R::spalten::Psiresp, psire);
  o.Set(R::spalten::Psiecsp, psiec);
  o.Set(R::spalten::Psihsp, psih);
  o.Set(R::spalten::NRkspg, nrksp);
  o.Set(R::spalten::GammaMsp, gamma);
  o.Set(R::spalten::NRdspg, nrksp / gamma);
  o.Set(R::spalten::NSdg, nsdg / 1000.0);
  o.Set(R::spalten::BetaN, beta);
  return beta;
}

// ------------------------------------------------------------------ shear

void Tr029Design::NachweisStahlversagenOhneHebelarm() {
  const Tr029Product& p = in_.p;
  const double vsdh = out_.ergebnis.Get(R::Vsdh);
  const double gamma = Gamma(p.gammaMsq, "gamma_Ms (shear)");
  const double vrks = p.vrks;
  out_.ergebnis.Set(R::Vrks_erg, vrks);
  const double beta =
      SteelUtilisation(vsdh, vrks, gamma, "steel shear resistance V_Rk,s", "shear");
  out_.ergebnis.Set(R::MaxAuslastung_StahlversagenQ, beta);
  RaiseMax(beta);
  ValueSet& o = out_.stahlOhneHebelarm;
  o.Set(R::ohne::VRks, vrks);
  o.Set(R::ohne::GammaMs, gamma);
  o.Set(R::ohne::VRds, vrks / gamma);
  o.Set(R::ohne::VSdh, vsdh / 1000.0);
  o.Set(R::ohne::BetaV, beta);
}

void Tr029Design::NachweisStahlversagenMitHebelarm() {
  const Tr029Product& p = in_.p;
  if (p.e1 == 0) {
    out_.ergebnis.Set(R::Vrksh, 0.0);
    out_.ergebnis.Set(R::Mrks_erg, 0.0);
    out_.ergebnis.Set(R::MaxAuslastung_StahlversagenQH, 0.0);
    out_.stahlMitHebelarm.SetBool(R::IsRelevant, false);
    return;
  }
  const double vsdh = out_.ergebnis.Get(R::Vsdh);
  if (IsZero(p.mrks0) && !IsZero(vsdh)) {
    throw ECatalogueDataError(
        "catalogue data error: the anchor has no bending resistance M0_Rk,s "
        "although it carries shear with a lever arm");
  }
  const double mrks = std::max(
      (1.0 - out_.ergebnis.Get(R::MaxAuslastung_Stahlversagen) * 0.01) * p.mrks0, 0.1);
  out_.ergebnis.Set(R::Mrks_erg, mrks);
  const double l = p.klemmung ? double(p.e1) : double(p.e1) + 0.5 * p.durchmesser;
  const double vrks = CheckFinite(p.alphaM * mrks / l, "V_Rk,s with lever arm");
  out_.ergebnis.Set(R::Vrksh, vrks);
  const double gamma = Gamma(p.gammaMsqm, "gamma_Ms (shear with lever arm)");
  double beta = 0;
  if (vrks > 0) {
    beta = CheckFinite(Utilisation(vsdh, vrks, gamma), "steel shear utilisation with lever arm");
  } else if (!IsZero(vsdh)) {
    throw ECatalogueDataError(
        "catalogue data error: the steel shear resistance with lever arm is 0 "
        "(alpha_M of the anchor is 0) although the anchor carries shear");
  }
  out_.ergebnis.Set(R::MaxAuslastung_StahlversagenQH, beta);
  RaiseMax(beta);
  ValueSet& o = out_.stahlMitHebelarm;
  o.Set(R::mit::MRks0, p.mrks0);
  o.Set(R::mit::NSd, out_.stahlversagen.Get(R::stahl::NSdh));
  o.Set(R::mit::NRds, out_.stahlversagen.Get(R::stahl::NRdsh));
  o.Set(R::mit::MRks, mrks);
  o.Set(R::mit::alphaM, p.alphaM);
  o.Set(R::mit::l, p.e1);
  o.Set(R::mit::VRks, vrks);
  o.Set(R::mit::GammaMs, gamma);
  o.Set(R::mit::VRds, vrks / gamma);
  o.Set(R::mit::VSd, vsdh / 1000.0);
  o.Set(R::mit::BetaV, beta);
  o.SetBool(R::IsRelevant, true);
}

void Tr029Design::NachweisPryoutGruppe() {
  // Both group resistances as the cone and bond checks left them for their
  // decisive combinations; every combination starts from them.
  pryoutNc_ = out_.ergebnis.Get(R::NrkcPryout);
  pryoutNp_ = out_.ergebnis.Get(R::NrkpPryout);
  const double u = Decisive([this](int i) { return PryoutGruppeKombination(i); });
  // The single-anchor pry-out is not a check of its own: its object shows
  // the group's values.
  out_.ergebnis.Set(R::MaxAuslastung_BetonausbruchQDuebel, 0.0);
  const ValueSet& g = out_.pryoutG;
  ValueSet& d = out_.pryoutD;
  for (const ResultId id : {R::pryout::NRkc0, R::pryout::AcN, R::pryout::AcN0, R::pryout::PsisN,
                            R::pryout::PsireN, R::pryout::PsiecN, R::pryout::NRkc,
                            R::pryout::VRkcp, R::pryout::k, R::pryout::GammaMcp,
                            R::pryout::VRdcp, R::pryout::VSd}) {
    d.Set(id, g.Get(id));
  }
  d.Set(R::pryout::BetaV, 0.0);
  d.SetBool(R::IsRelevant, false);
  out_.ergebnis.Set(R::MaxAuslastung_BetonausbruchQ, u);
  RaiseMax(u);
}

double Tr029Design::PryoutGruppeKombination(int i) {
  const Tr029Product& p = in_.p;
  ValueSet& e = out_.ergebnis;
  const double nc = pryoutNc_;
  const double n = std::min(nc, pryoutNp_);
  const bool cone = n == nc;
  const double vsdg = ResultierendeQuerkraft(i);
  e.Set(R::Vsdg, vsdg);
  double v, nScaled;
  if (HatTorsion(in_.g, i)) {
    // The most loaded anchor against its share of the group resistance,
    // scaled as if it stood alone.
    e.SetBool(R::NachweisPryoutEinzelduebel, true);
    v = e.Get(R::Vsdh);
    nScaled = cone ? n * e.Get(R::Acn0) / e.Get(R::AcnPryout)
                   : n * e.Get(R::Apn0) / e.Get(R::ApnPryout);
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
    s = h / hef * scr;
  }
  const double psiec = PsiecV(in_.g, i, kEdgeNone, s);
  const double psiecn = e.Get(R::Psiecn);
  const double nrkc = CheckFinite(nScaled / psiecn * psiec, "N_Rk,c of the pry-out check");
  e.Set(R::NrkcPryout, nrkc);
  const double vrkcp = p.k * nrkc;
  e.Set(R::Vrkcp, vrkcp);
  const double gamma = Gamma(p.gammaMcpq, "gamma_Mcp");
  double beta = 0;
  if (std::fabs(vrkcp) <= 1e-6) {
    if (std::fabs(v) > 1e-6) {
      throw ECalculationError(
          "calculation error: the pry-out resistance V_Rk,cp is 0 although the anchors carry shear");
    }
  } else {
    beta = CheckFinite(Utilisation(v, vrkcp, gamma), "pry-out utilisation");
  }
  ValueSet& o = out_.pryoutG;
  o.Set(R::pryout::NRkc0, n);
  o.Set(R::pryout::AcN, e.Get(R::AcnPryout));
  o.Set(R::pryout::AcN0, e.Get(R::Acn0));
  // psi_s of the check that gave the resistance.
  o.Set(R::pryout::PsisN, cone ? psisnOfCone_ : psisnpOfBond_);
  o.Set(R::pryout::PsireN, e.Get(R::Psiren));
  o.Set(R::pryout::PsiecN, psiec);
  o.Set(R::pryout::NRkc, nrkc);
  o.Set(R::pryout::VRkcp, vrkcp);
  o.Set(R::pryout::k, p.k);
  o.Set(R::pryout::GammaMcp, gamma);
  o.Set(R::pryout::VRdcp, vrkcp / gamma);
  o.Set(R::pryout::VSd, v / 1000.0);
  o.Set(R::pryout::BetaV, beta);
  return beta;
}

void Tr029Design::NachweisBetonkantenbruch() {
  out_.ergebnis.Set(R::MaxAuslastung_BetonkantenbruchQ, 0.0);
  const double u = Decisive([this](int i) { return BetonkantenbruchKombination(i); });
  out_.ergebnis.Set(R::MaxAuslastung_BetonkantenbruchQ, u);
  RaiseMax(u);
}

double Tr029Design::BetonkantenbruchKombination(int i) {
  const Tr029Product& p = in_.p;
  const Tr029Material& m = in_.m;
  const GroupData& g = in_.g;
  std::array<int32_t, 4> cs{};
  for (int k = 0; k < 4; ++k) cs[k] = RandabstandV(g, i, k);
  const int32_t cL = cs[0], cR = cs[1], cB = cs[2], cT = cs[3];
  const int32_t cmin = std::min({cL, cR, cB, cT});

  ValueSet& o = out_.betonkantenbruch;
  for (int k = 0; k < 4; ++k) {
    out_.ergebnis.Set(R::kEdgeIds[k].vsdg, 0.0);
    o.SetBool(R::kante::kIsRelevant[k], false);
  }
  const double hef = hef_;
  const double d = p.durchmesser;
  const double gamma = p.gammaMcq2;
  const double k1 = m.gerissen ? 1.7 : 2.4;
  const double psire = in_.psireV;
  o.Set(R::kante::k1, k1);
  o.Set(R::kante::dnom, d);
  o.Set(R::kante::hef, hef);
  o.Set(R::kante::fckcube, m.fckCube);
  o.Set(R::kante::GammaMc, gamma);
  o.Set(R::kante::PsireV, psire);

  if (g.anchors.size() <= 4 && cmin > 10.0 * hef && cmin > 60.0 * d) return 0.0;
  if (std::fabs(ResultierendeQuerkraft(i)) <= 1e-6 && std::fabs(in_.l.mx[i]) <= 1e-6) return 0.0;

  double worst = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t c = cs[k];
    if (c == kMaxInt) continue;
    const double side1 = k <= 1 ? cB : cL;
    const double side2 = k <= 1 ? cT : cR;
    // In a narrow thin member the reduced distance (no spacing for a single
    // anchor, never above the real distance), with s_cr,N = 3 h_ef.
    const double cr = ReducedEdgeDistance(g, c, side1, side2, 3.0 * hef);
    const char* edge = R::kante::kEdgeNames[k];
    if (!(cr > 0)) {
      throw ECalculationError(std::string("calculation error: the edge distance c1 of the edge \"") +
                              edge + "\" is 0; concrete edge failure cannot be verified");
    }
    const double alpha = EdgeAlpha(hef, cr);
    const double beta = EdgeBeta(d, cr);
    const EdgeShear sh = QuerlastZumRand(g, i, k);
    out_.ergebnis.Set(R::kEdgeIds[k].vsdg, sh.v);
    const double v0 = VRkc0(k1, d, hef, m.fckCube, cr, alpha, beta);
    Gamma(gamma, "gamma_Mc (concrete edge)");
    worst = std::max(worst, BetonkanteAmRand(out_, g, EdgeAtDistance{i, k, cr, side1, side2, alpha, beta, v0,
                                                                     gamma, psire, cL, cR, cB, cT, sh}));
  }
  return worst;
}

// ------------------------------------------------------------ interaction

void Tr029Design::NachweisInteraktion() { RaiseMax(InteraktionSchreiben(out_)); }

}  // namespace velta::calc
