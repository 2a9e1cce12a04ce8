/*
 * Turns one set of anchor, material, load and geometry values into utilisations for tension, shear
 * and their interaction, all written to the DesignResults object. Berechnung fixes the order, and
 * later checks depend on earlier ones: pull-out reads the stored Nsdh and settles option_, which
 * steers the catalogue values used for splitting, and both pry-out checks read back the Nrkc0 and
 * Psiren that the concrete cone check leaves behind. The routines for a single load combination
 * overwrite the same result entries on each run. A driver therefore has to finish on the decisive
 * combination, so that the stored values belong to the reported utilisation.
 */
#include "calc/etag/etag_design.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/frame/calc_error.h"
#include "calc/frame/equations.h"
#include "calc/frame/shared_checks.h"
#include "calc/plate/aputils.h"

namespace velta::calc {

namespace R = ids;

// Berechnung calls this before it writes anything. FireValue and GetNrkp assume a checked duration
// and raise no error of their own for other values.
void CheckFireDuration(int32_t feuer) {
  if (feuer == 0 || feuer == 30 || feuer == 60 || feuer == 90 || feuer == 120) return;
  throw ECalculationError("calculation error: the fire duration of " + std::to_string(feuer) +
                          " minutes is not one of 0, 30, 60, 90 and 120 minutes");
}

// Both arguments are kept as references, so they must outlive this object. The option starts from
// the input, but NachweisHerausziehen sets it again before the other checks of a full run read it.
EtagDesign::EtagDesign(const EtagInput& in, DesignResults& out)
    : in_(in), out_(out), option_(in.l.optionMaxTragfaehigkeit) {}

// Changes the member and the reported flag together, so the results show the option that the last
// routine worked with.
void EtagDesign::SetOption(bool v) {
  option_ = v;
  out_.optionMaxTragfaehigkeit = v;
}

// The calc:: prefix is needed here and in the similar wrappers below, because the member's own
// name hides the free function.
double EtagDesign::MaxZugkraft() const { return calc::MaxZugkraft(in_.g, AnzahlKombinationen()); }

double EtagDesign::MaxQuerkraft() const { return calc::MaxQuerkraft(in_.g, AnzahlKombinationen()); }

double EtagDesign::ResultierendeQuerkraft(int i) const { return calc::ResultierendeQuerkraft(in_.l.qy, in_.l.qz, i); }

// The repeated run matters for its side effect: it puts the decisive combination's intermediate
// values back into the results after later combinations have overwritten them. A routine passed
// here must therefore be repeatable.
template <typename Routine>
double EtagDesign::Decisive(Routine&& routine) {
  return calc::Decisive(AnzahlKombinationen(), routine);
}

double EtagDesign::Gamma(double g, const char* name) const { return PartialFactor(g, in_.m.feuer != 0, name); }

// Each value covers the range up to its duration, so 45 minutes would take v60. Negative durations
// and those above 120 give 0.0, which CheckFireDuration rules out in a full run.
double EtagDesign::FireValue(double v0, double v30, double v60, double v90, double v120) const {
  const int32_t t = in_.m.feuer;
  if (t == 0) return v0;
  if (t >= 1 && t <= 30) return v30;
  if (t >= 31 && t <= 60) return v60;
  if (t >= 61 && t <= 90) return v90;
  if (t >= 91 && t <= 120) return v120;
  return 0.0;
}

void EtagDesign::Berechnung() {
  CheckFireDuration(in_.m.feuer);
  out_.ergebnis.Set(R::MaxAuslastung, 0.0);
  // Pull-out reads this entry back instead of recomputing the force, so it must be set before the
  // tension checks.
  out_.ergebnis.Set(R::Nsdh, MaxZugkraft());
  NachweisStahlversagenZug();
  NachweisHerausziehen();
  NachweisBetonausbruch();
  NachweisSpalten();
  out_.ergebnis.Set(R::Vsdh, MaxQuerkraft());
  NachweisStahlversagenOhneHebelarm();
  NachweisStahlversagenMitHebelarm();
  NachweisPryoutGruppe();
  NachweisPryoutEinzelduebel();
  NachweisBetonkantenbruch();
  NachweisInteraktion();
}

// ---------------------------------------------------------------- tension

void EtagDesign::NachweisStahlversagenZug() {
  const EtagProduct& p = in_.p;
  const double gamma = Gamma(p.gammaMs, "gamma_Ms (GammaMs)");
  StahlversagenZug(out_, FireValue(p.nrks, p.nrksfi30, p.nrksfi60, p.nrksfi90, p.nrksfi120), gamma);
}

// A listed fire resistance wins over everything else. Otherwise a base value is picked by
// temperature, member thickness and option, and is then reduced for fire.
double EtagDesign::GetNrkp(int32_t t) const {
  const EtagProduct& p = in_.p;
  // Zero means that no fire value is listed, and the reduced base value is used instead.
  if (t == 30 && p.nrkpfi30 != 0) return p.nrkpfi30;
  if (t == 60 && p.nrkpfi60 != 0) return p.nrkpfi60;
  if (t == 90 && p.nrkpfi90 != 0) return p.nrkpfi90;
  if (t == 120 && p.nrkpfi120 != 0) return p.nrkpfi120;
  const bool thick = in_.g.dicke >= p.mind;
  double base;
  // Both temperature limits must hold for the normal values. A product with a zero nrkp72120 also
  // stays on the normal values, whatever the temperatures are.
  const bool normal = (in_.l.shortTimeTemperature <= 80 && in_.l.longTimeTemperature <= 50) || IsZero(p.nrkp72120);
  if (normal) {
    if (thick) {
      // The option has an effect only here, for a thick enough member at normal temperature.
      // Without a positive nrkpMaxN it changes nothing.
      base = (option_ && p.nrkpMaxN > 0) ? p.nrkpMaxN : p.nrkp;
    } else {
      base = p.nrkpMind;
    }
  } else {
    base = thick ? p.nrkp72120 : p.nrkp72120Mind;
  }
  // With a base of 20 kN, 30 to 90 minutes give 5 kN and 120 minutes give 4 kN.
  if (t >= 1 && t <= 90) return base * 0.25;
  if (t == 120) return base * 0.2;
  return base;
}

// Tries the standard catalogue values first and moves to the option values only when the
// utilisation exceeds 100. The option chosen here stays set for the cone and splitting checks.
void EtagDesign::NachweisHerausziehen() {
  const EtagProduct& p = in_.p;
  const double nsdh = out_.ergebnis.Get(R::Nsdh);
  SetOption(false);
  double nrkp = GetNrkp(in_.m.feuer);
  out_.ergebnis.Set(R::Nrkp_erg, nrkp);
  const double psic = in_.m.psiBeton;
  // With no resistance, concrete factor or partial factor there is nothing to verify. Leaving
  // before Gamma also keeps a product without gammaMp from raising an error.
  if (std::fabs(nrkp) <= 1e-5 || IsZero(psic) || IsZero(p.gammaMp)) {
    out_.ergebnis.Set(R::MaxAuslastung_Herausziehen, 0.0);
    out_.herausziehen.SetBool(R::IsRelevant, false);
    return;
  }
  const double gamma = Gamma(p.gammaMp, "gamma_Mp (GammaMp)");
  double beta = Utilisation(nsdh, psic * nrkp, gamma);
  // A positive scrspMaxN alone is enough to switch the option on. The pull-out resistance then
  // stays the same, but splitting can use its option values.
  if (beta > 100 && (p.nrkpMaxN > 0 || p.scrspMaxN > 0)) {
    SetOption(true);
    nrkp = GetNrkp(in_.m.feuer);
    out_.ergebnis.Set(R::Nrkp_erg, nrkp);
    beta = IsZero(nrkp) ? 0.0 : Utilisation(nsdh, psic * nrkp, gamma);
  }
  CheckFinite(beta, "pull-out utilisation");
  AuslastungSchreiben(out_, R::MaxAuslastung_Herausziehen, beta);
  ValueSet& o = out_.herausziehen;
  o.SetBool(R::IsRelevant, true);
  o.Set(R::herausziehen::NRkph, nrkp);
  o.Set(R::herausziehen::Psic, psic);
  o.Set(R::herausziehen::GammaMp, gamma);
  o.Set(R::herausziehen::NRdph, psic * nrkp / gamma);
  // The force in the result item is in N while resistances are in kN, so 12000 is stored here as
  // 12.
  o.Set(R::herausziehen::NSdh, nsdh / 1000.0);
  o.Set(R::herausziehen::BetaN, beta);
}

void EtagDesign::NachweisBetonausbruch() {
  const int n = AnzahlKombinationen();
  if (in_.p.alternativBetonausbruch) {
    NachweisKombinationen(out_, R::MaxAuslastung_Betonausbruch, n,
                          [this](int i) { return BetonausbruchAlternativKombination(i); });
  } else {
    NachweisKombinationen(out_, R::MaxAuslastung_Betonausbruch, n,
                          [this](int i) { return BetonausbruchKombination(i); });
  }
}

// Scales hef by the larger of the edge ratio and the spacing ratio. With hef 100, ccrn 150, scrn
// 300, cmax 90 and a largest spacing of 150, the candidates are 60 and 50, so the depth becomes
// 60.
double EtagDesign::NarrowHef(double cmax) const {
  const EtagProduct& p = in_.p;
  const double hef = p.hef;
  const double h = std::max(cmax / p.ccrn * hef, MaxAchsAbstand(in_.g, p.scrn) / p.scrn * hef);
  return CheckFinite(h, "reduced embedment depth h_ef'");
}

// Finds the basic resistance and the critical spacing and edge distance first, then applies the
// area ratio and the psi factors. The values are stored on each call, so the last combination run
// is the one that remains.
double EtagDesign::BetonausbruchKombination(int i) {
  const EtagProduct& p = in_.p;
  const EtagMaterial& m = in_.m;
  const Point2 e = ZugStart(out_, in_.g, i);
  const NearEdges near = AnzahlNaheRaender(in_.g, i, p.ccrn);

  const double k1 = K1Cone();
  const double hef = p.hef;
  double n0, s, c, hefUsed;
  // Fire takes precedence over the narrow-member rule: with a fire duration the full depth is kept
  // even when three or more edges are near.
  if (near.count < 3 || m.feuer > 0) {
    n0 = NRkc0(k1, m.fckCube, hef);
    s = p.scrn;
    c = p.ccrn;
    const int32_t t = m.feuer;
    if (t == 30 || t == 60 || t == 90 || t == 120) {
      const double fire = t == 30 ? p.nrkc0fi30 : t == 60 ? p.nrkc0fi60 : t == 90 ? p.nrkc0fi90 : p.nrkc0fi120;
      if (!IsZero(fire)) {
        n0 = fire;
      } else {
        // Without a listed fire value the cold resistance is reduced by depth. At hef 100 the
        // factor is 0.5, and at 120 minutes it becomes 0.4.
        n0 = n0 * std::min(1.0, hef / 200.0);
        if (t == 120) n0 *= 0.8;
      }
      // Fire replaces the catalogue distances by multiples of the depth, also when the resistance
      // itself was listed.
      s = 4.0 * hef;
      c = 2.0 * hef;
    }
    hefUsed = hef;
  } else {
    // Spacing and edge distance shrink in the same ratio as the depth. If hef drops from 100 to
    // 60, an scrn of 300 becomes 180.
    hefUsed = NarrowHef(near.cmax);
    s = p.scrn * hefUsed / hef;
    c = p.ccrn * hefUsed / hef;
    n0 = NRkc0(k1, m.fckCube, hefUsed);
  }
  CheckFinite(n0, "N0_Rk,c");
  // The factor 0.01 turns mm² into cm², so a spacing of 300 mm gives 900. The reference area must
  // use the final s, as the actual area below does.
  const double a0 = s * s * 0.01;
  const double a = areas_.CalcAcN(in_.g, i, s);
  const double psis = CheckFinite(PsiSN(CMinN(in_.g, i), c), "psi_s,N");
  const double psiec = CheckFinite(PsiEcN(e.x, e.y, s), "psi_ec,N");
  const double psire = PsiReN(m.dicht, hefUsed);
  const double nrkc = CheckFinite(n0 * (a / a0) * psis * psire * psiec, "N_Rk,c");
  ValueSet& o = out_.betonausbruch;
  o.Set(R::beton::k1, k1);
  o.Set(R::beton::hef, hefUsed);
  o.Set(R::beton::fckcube, m.fckCube);
  return StoreCone({n0, a, a0, psis, psire, psiec, nrkc});
}

double EtagDesign::StoreCone(const KegelWerte& v) {
  return BetonausbruchSchreiben(out_, v, Gamma(in_.p.gammaMc, "gamma_Mc (GammaMc)"));
}

// Computes two complete resistances, one from the pull-out value and one from the concrete cone,
// each with its own spacing, areas and factors. Only the lower one is stored.
double EtagDesign::BetonausbruchAlternativKombination(int i) {
  const EtagProduct& p = in_.p;
  const EtagMaterial& m = in_.m;
  const Point2 e = ZugStart(out_, in_.g, i);
  const NearEdges near = AnzahlNaheRaender(in_.g, i, p.ccrn);
  const double hef = p.hef;
  const double cmin = CMinN(in_.g, i);

  // Value based on the pull-out resistance.
  double hef1, s1, c1, n01;
  if (near.count > 2) {
    hef1 = NarrowHef(near.cmax);
    s1 = p.scrn * hef1 / hef;
    c1 = p.ccrn * hef1 / hef;
    // Passing 0 asks for the value without fire reduction. It still follows the option that the
    // pull-out check settled, and is scaled down with the depth.
    n01 = GetNrkp(0) * hef1 / hef;
  } else {
    hef1 = hef;
    s1 = p.scrn;
    c1 = p.ccrn;
    n01 = GetNrkp(0);
  }
  const double a1 = areas_.CalcAcN(in_.g, i, s1);
  const double a01 = s1 * s1 * 0.01;
  const double psis1 = PsiSN(cmin, c1);
  const double psire1 = PsiReN(m.dicht, hef1);
  const double psiec1 = PsiEcN(e.x, e.y, s1);
  const double n1 = CheckFinite(n01 * a1 / a01 * psis1 * psire1 * psiec1, "N_Rk,c (pull-out)");

  // Value based on the concrete cone.
  const double n02 = 0.011625 * std::pow(hef, 1.5) * std::sqrt(m.fckCube);
  // The cone value uses fixed multiples of the full depth, not the catalogue distances. For hef
  // 100 the spacing is 300 and the reference area 900 cm², which equals s2 squared times 0.01.
  const double s2 = 3.0 * hef;
  const double a2 = areas_.CalcAcN(in_.g, i, s2);
  const double a02 = 9.0 * hef * hef * 0.01;
  const double psis2 = PsiSN(cmin, 1.5 * hef);
  const double psire2 = PsiReN(m.dicht, hef);
  const double psiec2 = PsiEcN(e.x, e.y, s2);
  const double n2 = CheckFinite(n02 * a2 / a02 * psis2 * psire2 * psiec2, "N_Rk,c (cone)");

  // The lower value; a tie keeps the pull-out based one.
  if (n2 >= n1) return StoreCone({n01, a1, a01, psis1, psire1, psiec1, n1});
  return StoreCone({n02, a2, a02, psis2, psire2, psiec2, n2});
}

// -------------------------------------------------------------- splitting

EtagDesign::SpaltKennwerte EtagDesign::GetSpaltKennwerte() const {
  // The member thickness chooses the group of values, then the option chooses within it. hMin is
  // the reference thickness that PsiHsp later compares with the member.
  const EtagProduct& p = in_.p;
  SpaltKennwerte k;
  if (in_.g.dicke >= p.mind) {
    // Option values are taken only as a complete pair, so a spacing is never combined with an edge
    // distance from the other set.
    if (option_ && p.scrspMaxN > 0 && p.ccrspMaxN > 0) {
      k.s = p.scrspMaxN;
      k.c = p.ccrspMaxN;
    } else {
      k.s = p.scrsp;
      k.c = p.ccrsp;
    }
    k.hMin = p.mind;
  } else {
    if (option_ && p.scrspMindMaxN > 0 && p.ccrspMindMaxN > 0) {
      k.s = p.scrspMindMaxN;
      k.c = p.ccrspMindMaxN;
    } else {
      k.s = p.scrspMind;
      k.c = p.ccrspMind;
    }
    k.hMin = p.mind2;
  }
  // If either value of the chosen pair is zero, the standard values for thick members replace the
  // whole set, including hMin.
  if (IsZero(k.s) || IsZero(k.c)) {
    k.s = p.scrsp;
    k.c = p.ccrsp;
    k.hMin = p.mind;
  }
  return k;
}

// A thin member has a single value, so the option is looked at only from thickness mind upwards.
double EtagDesign::GetNrksp0() const {
  const EtagProduct& p = in_.p;
  if (in_.g.dicke < p.mind) return p.nrksp0Mind;
  if (option_) return p.nrksp0MaxN;
  return p.nrksp0;
}

void EtagDesign::NachweisSpalten() {
  const EtagProduct& p = in_.p;
  const EtagMaterial& m = in_.m;
  // Taken with the option as pull-out left it. The FAZ and VIZ routines select their own set again
  // because they change the option.
  spalt_ = GetSpaltKennwerte();
  bool relevant = !(IsZero(spalt_.c) || IsZero(spalt_.s));
  if (relevant) {
    // Splitting counts only for a thin member or a near edge. With hef 100 and c 150, a thickness
    // up to 200 or an edge distance up to 180 is enough.
    bool close = static_cast<double>(in_.g.dicke) <= 2.0 * p.hef;
    for (int32_t ck : in_.g.c) {
      if (ck <= kNoEdgeAbove && ck <= 1.2 * spalt_.c) close = true;
    }
    // Reinforced cracked concrete needs no splitting check, and neither does a run with fire. Both
    // flags must be set for the reinforcement exemption.
    relevant = close && !(m.bewehrungRBO3 && m.gerissen) && m.feuer <= 0;
  }
  if (!relevant) {
    out_.ergebnis.Set(R::MaxAuslastung_Spalten, 0.0);
    out_.spalten.SetBool(R::IsRelevant, false);
    return;
  }
  out_.spalten.SetBool(R::IsRelevant, true);
  double u;
  // The flags are tested in order, so spaltenVI wins over the other two, and spaltenFAZ wins over
  // spaltenVIZ.
  if (p.spaltenVI) {
    u = Decisive([this](int i) { return SpaltenKombination_W_VI(i); });
  } else if (p.spaltenFAZ || p.spaltenVIZ) {
    const bool faz = p.spaltenFAZ;
    auto run = [this, faz](int i, bool option) {
      return faz ? SpaltenKombination_W_FAZ(i, option) : SpaltenKombination_W_VIZ(i, option);
    };
    if (option_) {
      u = Decisive([&run](int i) { return run(i, true); });
    } else {
      double best = 0;
      int decisive = 0;
      for (int i = 0; i < AnzahlKombinationen(); ++i) {
        // With the option still off, each combination counts with the better of its two variants.
        // The strict comparison below keeps the first combination on a tie, and combination 0 if
        // none is above zero.
        const double v = std::min(run(i, false), run(i, true));
        if (v > best) {
          best = v;
          decisive = i;
        }
      }
      const double u0 = run(decisive, false);
      const double u1 = run(decisive, true);
      // The third run leaves the chosen variant's values and option in the results. With 80
      // without the option and 65 with it, the option variant runs last and 65 is returned; a tie
      // also takes the option.
      u = run(decisive, u1 <= u0);
    }
  } else {
    u = Decisive([this](int i) { return SpaltenKombination(i); });
  }
  AuslastungSchreiben(out_, R::MaxAuslastung_Spalten, u);
}

// The callers differ only in the distances, the basic resistance and psiH. The rest of the product
// is formed and stored here.
double EtagDesign::SpaltenCommon(int i, double s, double c, double n0, double psiH) {
  const EtagProduct& p = in_.p;
  const EtagMaterial& m = in_.m;
  CheckFinite(n0, "N0_Rk,sp");
  const Point2 e = ZugStart(out_, in_.g, i);
  SpaltWerte v;
  v.k1 = K1Cone();
  v.hef = p.hef;
  v.fckCube = m.fckCube;
  v.n0 = n0;
  v.a0 = s * s * 0.01;
  v.a = areas_.CalcAcN(in_.g, i, s);
  v.psis = CheckFinite(PsiSN(CMinN(in_.g, i), c), "psi_s,sp");
  v.psire = PsiReN(m.dicht, p.hef);
  v.psiec = CheckFinite(PsiEcN(e.x, e.y, s), "psi_ec,sp");
  v.psih = psiH;
  v.nrksp = CheckFinite(n0 * (v.a / v.a0) * v.psis * v.psire * v.psiec * psiH, "N_Rk,sp");
  // CheckedFactor is used without the fire rule of Gamma, because NachweisSpalten does not get
  // this far when a fire duration is set.
  return SpaltenSchreiben(out_, v, CheckedFactor(p.gammaMsp, "gamma_Msp (GammaMsp)"));
}

double EtagDesign::SpaltenKombination(int i) {
  const double n0 = NRkc0(K1Cone(), in_.m.fckCube, in_.p.hef);
  return SpaltenCommon(i, spalt_.s, spalt_.c, n0, PsiHsp(in_.g.dicke, spalt_.hMin));
}

double EtagDesign::SpaltenKombination_W_VI(int i) {
  // The pull-out resistance serves as the basic splitting resistance, and the member thickness
  // brings no increase.
  return SpaltenCommon(i, spalt_.s, spalt_.c, GetNrkp(in_.m.feuer), 1.0);
}

double EtagDesign::SpaltenKombination_W_FAZ(int i, bool option) {
  // The option must be set before the two selections below, since both read option_.
  SetOption(option);
  const SpaltKennwerte k = GetSpaltKennwerte();
  const double psiH = option ? 1.0 : PsiHsp(in_.g.dicke, k.hMin);
  return SpaltenCommon(i, k.s, k.c, GetNrksp0(), psiH);
}

double EtagDesign::SpaltenKombination_W_VIZ(int i, bool option) {
  SetOption(option);
  const SpaltKennwerte k = GetSpaltKennwerte();
  // The option changes the source of the resistance: the computed cone value with it, the
  // catalogue splitting value without it.
  const double n0 = option ? NRkc0(K1Cone(), in_.m.fckCube, in_.p.hef) : GetNrksp0();
  const double psiH = option ? 1.0 : PsiHsp(in_.g.dicke, k.hMin);
  return SpaltenCommon(i, k.s, k.c, n0, psiH);
}

// ------------------------------------------------------------------ shear

void EtagDesign::NachweisStahlversagenOhneHebelarm() {
  const EtagProduct& p = in_.p;
  const double gamma = Gamma(p.gammaMsq, "gamma_Ms for shear (Gammamsq)");
  StahlversagenOhneHebelarm(out_, FireValue(p.vrks, p.vrksfi30, p.vrksfi60, p.vrksfi90, p.vrksfi120), gamma);
}

void EtagDesign::NachweisStahlversagenMitHebelarm() {
  const EtagProduct& p = in_.p;
  HebelarmStahl s;
  s.e1 = p.e1;
  // The cold bending resistance is passed beside the fire-dependent one, so the shared check gets
  // both.
  s.mrks0Listed = p.mrks0;
  s.mrks0 = FireValue(p.mrks0, p.mrks0fi30, p.mrks0fi60, p.mrks0fi90, p.mrks0fi120);
  s.klemmung = p.klemmung;
  s.einspannstelle = p.einspannstelle;
  s.durchmesser = p.durchmesser;
  s.alphaM = p.alphaM;
  s.gammaMs = p.gammaMsqm;
  s.fire = in_.m.feuer != 0;
  s.gammaName = "gamma_Ms for shear with lever arm (Gammamsqm)";
  StahlversagenMitHebelarm(out_, s);
}

void EtagDesign::NachweisPryoutGruppe() {
  NachweisKombinationen(out_, R::MaxAuslastung_BetonausbruchQ, AnzahlKombinationen(),
                        [this](int i) { return PryoutGruppeKombination(i); });
}

// The basic resistance and Psiren come from the stored cone results, not from this combination's
// own tension state. This must therefore run after NachweisBetonausbruch.
double EtagDesign::PryoutGruppeKombination(int i) {
  const EtagProduct& p = in_.p;
  out_.ergebnis.Set(R::Vsdg, ResultierendeQuerkraft(i));
  const NearEdges near = AnzahlNaheRaenderQuer(in_.g, i, p.ccrn);
  double s = p.scrn, c = p.ccrn;
  if (near.count > 2) {
    const double h = NarrowHef(near.cmax);
    s = p.scrn * h / p.hef;
    c = p.ccrn * h / p.hef;
  }
  const double a0 = s * s * 0.01;
  const double a = areas_.CalcAcNPryout(in_.g, i, s);
  // Starts at the largest integer so that the first of the four sides always replaces it or equals
  // it.
  int32_t cmin = kMaxInt;
  for (int k = 0; k < 4; ++k) cmin = std::min(cmin, RandabstandV(in_.g, i, k));
  const double psis = CheckFinite(PsiSN(cmin, c), "psi_s,N (pry-out)");
  const double psiec = PsiecV(in_.g, i, kEdgeNone, s);
  const double nrkc0 = out_.ergebnis.Get(R::Nrkc0);
  const double psire = out_.ergebnis.Get(R::Psiren);
  const double nrkc = CheckFinite(nrkc0 * (a / a0) * psis * psire * psiec, "N_Rk,c (pry-out)");
  // The pry-out resistance is a multiple of the cone resistance: k = 2 and 30 kN give 60 kN.
  const double vrkcp = p.k * nrkc;
  const double gamma = Gamma(p.gammaMcpq, "gamma_Mcp (Gammamcpq)");
  const double vsdg = out_.ergebnis.Get(R::Vsdg);
  const double beta =
      std::fabs(vrkcp) <= 1e-6 ? 0.0 : CheckFinite(Utilisation(vsdg, vrkcp, gamma), "pry-out utilisation");
  out_.ergebnis.Set(R::Acn0Pryout, a0);
  out_.ergebnis.Set(R::AcnPryout, a);
  out_.ergebnis.Set(R::PsisnPryout, psis);
  out_.ergebnis.Set(R::NrkcPryout, nrkc);
  out_.ergebnis.Set(R::Vrkcp, vrkcp);
  PryoutSchreiben(out_.pryoutG, {nrkc0, a, a0, psis, psire, psiec, nrkc, vrkcp, p.k, gamma, vsdg, beta});
  return beta;
}

// Only combinations with torsion are examined. The best one is run again at the end, because later
// combinations may have overwritten its stored values.
void EtagDesign::NachweisPryoutEinzelduebel() {
  double best = 0;
  int kept = -1;
  for (int i = 0; i < AnzahlKombinationen(); ++i) {
    if (!HatTorsion(in_.g, i)) continue;
    const double u = PryoutEinzelduebelKombination(i);
    if (u > best) {
      best = u;
      kept = i;
    }
  }
  // The relevance follows the decisive combination (combination 0 when no
  // combination gave a utilisation).
  const int decisive = kept >= 0 ? kept : 0;
  out_.pryoutD.SetBool(R::IsRelevant, HatTorsion(in_.g, decisive));
  AuslastungSchreiben(out_, R::MaxAuslastung_BetonausbruchQDuebel,
                      kept >= 0 ? PryoutEinzelduebelKombination(kept) : 0.0);
}

double EtagDesign::PryoutEinzelduebelKombination(int i) {
  const EtagProduct& p = in_.p;
  const GroupData& g = in_.g;
  const NearEdges near = AnzahlNaheRaenderQuer(g, i, p.ccrn);
  double s = p.scrn, c = p.ccrn;
  if (near.count > 2) {
    const double h = NarrowHef(near.cmax);
    s = p.scrn * h / p.hef;
    c = p.ccrn * h / p.hef;
  }
  // Must come before front() and back(), which are undefined on an empty list. The index check
  // protects the per-combination loads.
  if (g.anchors.empty() || i < 0 || i >= kMaxCombinations) return 0.0;
  const Point2 first = g.anchors.front().pos;
  const Point2 last = g.anchors.back().pos;
  const double nrkc0 = out_.ergebnis.Get(R::Nrkc0);
  const double psire = out_.ergebnis.Get(R::Psiren);
  const double gamma = Gamma(p.gammaMcpq, "gamma_Mcp (Gammamcpq)");
  const double a0 = s * s * 0.01;
  double running = 0;
  for (size_t n = 0; n < g.anchors.size(); ++n) {
    const AnchorData& an = g.anchors[n];
    const double v = an.f[i].v;
    // Written as a negation so that a NaN shear force is skipped as well as zero and negative
    // ones.
    if (!(v > 0)) continue;
    const double a = areas_.CalcAcNSingleAnchor(g, n, s);
    // The edges are rebuilt from the first and last anchor, so the list must start at the top left
    // and end at the bottom right. With first.x 0 and a left distance of 100, an anchor at x = 150
    // lies 250 from the left edge.
    const double cmin = std::min({an.pos.x - (first.x - g.c[0]), (last.x + g.c[1]) - an.pos.x,
                                  an.pos.y - (last.y - g.c[2]), (first.y + g.c[3]) - an.pos.y});
    const double psis = CheckFinite(PsiSN(cmin, c), "psi_s,N (single-anchor pry-out)");
    // The factor 1.0 stands in the place of the eccentricity factor, as a single anchor has no
    // load eccentricity.
    const double nrkc = CheckFinite(nrkc0 * (a / a0) * psis * psire * 1.0, "N_Rk,c (single-anchor pry-out)");
    const double vrkcp = p.k * nrkc;
    const double u =
        std::fabs(vrkcp) <= 1e-6 ? 0.0 : CheckFinite(Utilisation(v, vrkcp, gamma), "single-anchor pry-out utilisation");
    // Results are written only when an anchor exceeds the ones before it, so the stored set
    // belongs to the most utilised anchor. If none has a positive utilisation, nothing is written.
    if (u > running) {
      running = u;
      out_.ergebnis.Set(R::AcnPryoutDuebel, a);
      out_.ergebnis.Set(R::VsdhPryoutDuebel, v);
      out_.ergebnis.Set(R::PsisnPryoutDuebel, psis);
      out_.ergebnis.Set(R::NrkcPryoutDuebel, nrkc);
      out_.ergebnis.Set(R::VrkcpDuebel, vrkcp);
      out_.ergebnis.Set(R::MaxAuslastung_BetonausbruchQDuebel, u);
      PryoutSchreiben(out_.pryoutD, {nrkc0, a, a0, psis, psire, 1.0, nrkc, vrkcp, p.k, gamma, v, u});
    }
  }
  return running;
}

void EtagDesign::NachweisBetonkantenbruch() {
  calc::NachweisBetonkantenbruch(out_, AnzahlKombinationen(), [this](int i) { return BetonkantenbruchKombination(i); });
}

// Only collects the parameters; the shared routine does the calculation for all edges. The raw
// partial factor goes along with the fire flag and a name for error messages.
double EtagDesign::BetonkantenbruchKombination(int i) {
  const EtagProduct& p = in_.p;
  const EtagMaterial& m = in_.m;
  KantenParameter k;
  k.hef = p.hef;
  k.lf = p.lf;
  k.dnom = p.dnom;
  k.d = p.durchmesser;
  k.scrn = p.scrn;
  k.fckCube = m.fckCube;
  k.gerissen = m.gerissen;
  k.psire = PsireV(m.gerissen, m.engmaschigeBewehrung, m.geradeBewehrung);
  k.gammaMc = p.gammaMcq2;
  k.fire = m.feuer != 0;
  k.gammaName = "gamma_Mc for edge failure (Gammamcq2)";
  // The same reductions as in GetNrkp: a quarter up to 90 minutes and a fifth at 120. Without fire
  // the default of KantenParameter stays.
  if (m.feuer > 0 && m.feuer <= 90) k.v0Factor = 0.25;
  if (m.feuer == 120) k.v0Factor = 0.2;
  k.resetBeta = true;
  return calc::BetonkantenbruchKombination(out_, in_.g, i, k, in_.l);
}

// ------------------------------------------------------------ interaction

void EtagDesign::NachweisInteraktion() { calc::NachweisInteraktion(out_); }

}  // namespace velta::calc
