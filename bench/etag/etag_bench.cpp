// The ETAG verifications of a 12-anchor group near two edges with three load
// combinations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calc/etag/etag_calc.h"
#include "calc/etag/etag_design.h"
#include "calc/etag/tests/sample_design.h"
#include "calc/frame/equations.h"
#include "calc/frame/result_ids.h"
#include "calc/frame/shared_checks.h"
#include "calc/platecalc/ankerplatte.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace {

using namespace velta::calc;

EtagInput TwelveAnchorsNearTwoEdges() {
  EtagInput in;
  in.p = SampleProduct();
  in.p.e1 = 10;
  in.m.fckCube = 25;
  in.m.psiBeton = 1;
  in.m.gerissen = true;
  in.l.bemessungswerte = false;
  in.g.typ = 111;
  in.g.dicke = 250;
  in.g.c = {80, 10000, 120, 10000};
  in.g.spacings = {100, 100, 100, 100, 100, 100};
  in.g.spacingValid = {true, true, true, true, true, true};
  // Ring of a 4 x 4 grid, 100 mm apart, top row first.
  const std::array<std::array<double, 2>, 12> pos = {{{0, 300},
                                                      {100, 300},
                                                      {200, 300},
                                                      {300, 300},
                                                      {0, 200},
                                                      {300, 200},
                                                      {0, 100},
                                                      {300, 100},
                                                      {0, 0},
                                                      {100, 0},
                                                      {200, 0},
                                                      {300, 0}}};
  const double factors[3] = {1.0, 0.8, 0.55};
  for (const auto& xy : pos) {
    AnchorData a;
    a.pos = {xy[0], xy[1]};
    for (int i = 0; i < 3; ++i) {
      const double f = factors[i];
      const double n = (2000 + 20 * xy[1]) * f;  // tension and a moment
      const double vy = -800 * f, vz = -300 * f;
      const double ty = -(xy[1] - 150) * 2 * f, tz = (xy[0] - 150) * 2 * f;  // torsion
      a.f[i] = {n, std::hypot(vy + ty, vz + tz), vy, vz, ty, tz};
    }
    in.g.anchors.push_back(a);
  }
  for (int i = 0; i < 3; ++i) {
    in.l.qy[i] = -800 * 12 * factors[i];
    in.l.qz[i] = -300 * 12 * factors[i];
    in.l.mx[i] = 1e6 * factors[i];
  }
  return in;
}

void BM_EtagVerifications12Anchors(benchmark::State& state) {
  const EtagInput in = TwelveAnchorsNearTwoEdges();
  for (auto _ : state) {
    DesignResults out;
    EtagDesign d(in, out);
    d.Berechnung();
    benchmark::DoNotOptimize(out.ergebnis.Get(ids::MaxAuslastung));
  }
}
BENCHMARK(BM_EtagVerifications12Anchors);

// The same verifications for a row of n anchors, 100 mm apart, near the same
// two edges (a row keeps the group's outline alike for every n): the cost per anchor, and no step where a
// selection of anchors no longer fits one machine word (61 and more).
EtagInput RowOfAnchors(int n) {
  EtagInput in = TwelveAnchorsNearTwoEdges();
  in.g.anchors.clear();
  const double factors[3] = {1.0, 0.8, 0.55};
  for (int k = 0; k < n; ++k) {
    const double x = 100.0 * k, y = 0.0;
    AnchorData a;
    a.pos = {x, y};
    for (int i = 0; i < 3; ++i) {
      const double f = factors[i];
      const double nd = (2000 + 0.2 * x) * f;
      const double vy = -800 * f, vz = -300 * f;
      const double ty = 0.0, tz = (x - 50.0 * (n - 1)) * 0.1 * f;
      a.f[i] = {nd, std::hypot(vy + ty, vz + tz), vy, vz, ty, tz};
    }
    in.g.anchors.push_back(a);
  }
  for (int i = 0; i < 3; ++i) {
    in.l.qy[i] = -800 * n * factors[i];
    in.l.qz[i] = -300 * n * factors[i];
  }
  return in;
}

void BM_EtagVerificationsByAnchors(benchmark::State& state) {
  const EtagInput in = RowOfAnchors(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DesignResults out;
    EtagDesign d(in, out);
    d.Berechnung();
    benchmark::DoNotOptimize(out.ergebnis.Get(ids::MaxAuslastung));
  }
}
BENCHMARK(BM_EtagVerificationsByAnchors)
    ->Arg(12)
    ->Arg(30)
    ->Arg(59)
    ->Arg(60)
    ->Arg(61)
    ->Arg(62)
    ->Arg(120)
    ->Unit(benchmark::kMicrosecond);

// The same kind of fastening as the main program hands it over: a parameter
// list of a 400 x 400 plate with 12 anchors (ring of a 4 x 4 grid, 100 mm
// apart) 80 mm from the left and 120 mm from the bottom edge, characteristic
// loads (three combinations) with moments and torsion, the anchor forces
// computed by the plate library beforehand.
std::vector<uint8_t> TwelveAnchorList() {
  using namespace velta::design;
  using namespace velta::design::DLLDatenstruktur;
  velta::store::TUniversalList list(nullptr);
  CreateParameterListItems(list);
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  SetPlate(g, 111, 400, 400, 100, 50, 100, 50);
  for (auto set : {&TGeometrie::Setb4, &TGeometrie::Setb5, &TGeometrie::Setd4, &TGeometrie::Setd5}) {
    (g.*set)(100);
  }
  g.Setc1(80);
  g.Setc2(10000);
  g.Setc3(120);
  g.Setc4(10000);
  g.SetDicke(250);
  TMaterial m(&list);
  m.LoadMaterialFromUniList(&list);
  m.Setfck_cube(25);
  m.SetBewehrungRBO3vorh(false);
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetBemessungswerte(false);
  b.SetNg(20000);
  b.SetNq(15000);
  b.SetQyg(-6000);
  b.SetQyq(-3000);
  b.SetQzg(-2500);
  b.SetMxg(1.0e6);
  b.SetMyg(4.0e6);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  WriteSampleProduct(d);
  d.Sete1(10);
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  return PlatecalcBemessen(in.data(), in.size());
}

void BM_CalcetagcBemessen12Anchors(benchmark::State& state) {
  const std::vector<uint8_t> in = TwelveAnchorList();
  for (auto _ : state) {
    std::vector<uint8_t> out = CalcetagcBemessen(in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CalcetagcBemessen12Anchors);

// The formulas of the same design alone, on plain arrays: every resistance,
// psi factor, utilisation, force sum, centroid and the interaction, evaluated
// as often as the design run evaluates them (every combination of a check and
// the decisive one once more), with the geometric quantities (projected
// areas, edge distances, near edges, the shear towards an edge and its angle,
// the eccentricity of the shear) taken from arrays prepared beforehand. The
// yardstick for the whole library call: the call may cost at most ten times
// this. The set-up checks that the arrays give the design's own utilisations.
struct PlainEdge {
  bool examined = false;
  double cr = 0, side = 0, v = 0, alphaDeg = 0, ev = 0, a = 0;
};
struct PlainCombination {
  double hefUsed = 0, s = 0, c = 0, cmin = 0, area = 0;   // cone
  double areaSp = 0;                                      // splitting
  double vsdg = 0, sP = 0, cP = 0, cminP = 0, areaP = 0;  // pry-out of the group
  bool torsion = false;
  double sD = 0, cD = 0;  // single-anchor pry-out
  std::array<double, 12> areaD{}, cminD{};
  std::array<PlainEdge, 4> edges{};
};
struct PlainDesign {
  EtagInput in;
  int combinations = 0;
  std::array<PlainCombination, kMaxCombinations> comb{};
  double psire = 1, gammaMs = 0, gammaMp = 0, gammaMc = 0, gammaMsp = 0, gammaMsq = 0, gammaMsqm = 0, gammaMcp = 0,
         gammaMcEdge = 0, psireV = 1, k1 = 0, k1Edge = 0, psiHsp = 0;
  bool splitting = false;
  std::array<int, 6> decisive{};  // cone, splitting, pry-out of the group, single-anchor, edge
};

// Results of one evaluation, to keep the compiler from dropping any formula.
struct PlainResults {
  double steel = 0, pullout = 0, cone = 0, split = 0, steelV = 0, lever = 0, pryG = 0, pryD = 0, edge = 0,
         interaction = 0, sum = 0;
};

double PlainCone(const PlainDesign& d, int i, double nsdg, double ex, double ey, double& n0Out) {
  const PlainCombination& c = d.comb[i];
  const double n0 = NRkc0(d.k1, d.in.m.fckCube, c.hefUsed);
  const double a0 = c.s * c.s * 0.01;
  const double psis = PsiSN(c.cmin, c.c);
  const double psiec = PsiEcN(ex, ey, c.s);
  const double nrkc = n0 * (c.area / a0) * psis * d.psire * psiec;
  n0Out = n0;
  return Utilisation(nsdg, nrkc, d.gammaMc);
}

double PlainSplit(const PlainDesign& d, int i, double nsdg, double ex, double ey) {
  const PlainCombination& c = d.comb[i];
  const EtagProduct& p = d.in.p;
  const double n0 = NRkc0(d.k1, d.in.m.fckCube, p.hef);
  const double a0 = p.scrsp * p.scrsp * 0.01;
  const double psis = PsiSN(c.cmin, p.ccrsp);
  const double psiec = PsiEcN(ex, ey, p.scrsp);
  const double nrksp = n0 * (c.areaSp / a0) * psis * d.psire * psiec * d.psiHsp;
  return Utilisation(nsdg, nrksp, d.gammaMsp);
}

// N_Sd^g and the eccentricity of tension of combination i.
double PlainTension(const PlainDesign& d, int i, double& ex, double& ey) {
  double sum = 0, wx = 0, wy = 0, mx = 0, my = 0;
  int n = 0;
  for (const AnchorData& a : d.in.g.anchors) {
    const double f = a.f[i].n;
    sum += f;
    wx += a.pos.x * f;
    wy += a.pos.y * f;
    if (f > 0) {
      mx += a.pos.x;
      my += a.pos.y;
      ++n;
    }
  }
  const double zx = std::fabs(sum) <= 1e-8 ? 0 : wx / sum, zy = std::fabs(sum) <= 1e-8 ? 0 : wy / sum;
  ex = zx - (n ? mx / n : 0);
  ey = zy - (n ? my / n : 0);
  return sum;
}

double PlainPryG(const PlainDesign& d, int i, double nrkc0) {
  const PlainCombination& c = d.comb[i];
  const double a0 = c.sP * c.sP * 0.01;
  const double psis = PsiSN(c.cminP, c.cP);
  const double nrkc = nrkc0 * (c.areaP / a0) * psis * d.psire * 1.0;
  const double vrkcp = d.in.p.k * nrkc;
  return Utilisation(c.vsdg, vrkcp, d.gammaMcp);
}

double PlainPryD(const PlainDesign& d, int i, double nrkc0) {
  const PlainCombination& c = d.comb[i];
  const double a0 = c.sD * c.sD * 0.01;
  double running = 0;
  for (size_t n = 0; n < d.in.g.anchors.size(); ++n) {
    const double v = d.in.g.anchors[n].f[i].v;
    if (!(v > 0)) continue;
    const double psis = PsiSN(c.cminD[n], c.cD);
    const double nrkc = nrkc0 * (c.areaD[n] / a0) * psis * d.psire * 1.0;
    const double u = Utilisation(v, d.in.p.k * nrkc, d.gammaMcp);
    if (u > running) running = u;
  }
  return running;
}

double PlainEdgeCheck(const PlainDesign& d, int i) {
  const EtagProduct& p = d.in.p;
  double worst = 0;
  for (const PlainEdge& e : d.comb[i].edges) {
    if (!e.examined) continue;
    const double alpha = EdgeAlpha(p.lf, e.cr);
    const double beta = EdgeBeta(p.dnom, e.cr);
    const double v0 = VRkc0(d.k1Edge, p.dnom, p.hef, d.in.m.fckCube, e.cr, alpha, beta);
    const double a0 = 4.5 * e.cr * e.cr * 0.01;
    const double psis = PsiSV(e.side, e.cr);
    const double psih = PsiHV(e.cr, d.in.g.dicke);
    const double psia = PsiAlphaV(e.alphaDeg);
    const double psiec = std::min(1.0, 1.0 / (1.0 + 2.0 * e.ev / (3.0 * e.cr)));
    const double vrkc = v0 * (e.a / a0) * psis * psih * psia * psiec * d.psireV;
    worst = std::max(worst, std::fabs(e.v) * 100.0 / (vrkc / d.gammaMcEdge));
  }
  return worst;
}

// The combinations 0..n-1 and the decisive one once more unless it ran last.
template <typename F>
double PlainDecisive(int n, int decisive, F f) {
  double best = 0;
  for (int i = 0; i < n; ++i) best = std::max(best, f(i));
  if (decisive != n - 1) f(decisive);
  return best;
}

PlainResults PlainFormulas(const PlainDesign& d) {
  PlainResults r;
  const EtagProduct& p = d.in.p;
  const int n = d.combinations;
  double nsdh = 0, vsdh = 0;
  for (const AnchorData& a : d.in.g.anchors) {
    for (int j = 0; j < n; ++j) {
      nsdh = std::max(nsdh, a.f[j].n);
      vsdh = std::max(vsdh, std::fabs(a.f[j].v));
    }
  }
  r.steel = Utilisation(nsdh, p.nrks, d.gammaMs);
  r.pullout = Utilisation(nsdh, d.in.m.psiBeton * p.nrkp, d.gammaMp);
  double nrkc0 = 0;
  r.cone = PlainDecisive(n, d.decisive[0], [&](int i) {
    double ex, ey;
    const double nsdg = PlainTension(d, i, ex, ey);
    return PlainCone(d, i, nsdg, ex, ey, nrkc0);
  });
  if (d.splitting) {
    r.split = PlainDecisive(n, d.decisive[1], [&](int i) {
      double ex, ey;
      const double nsdg = PlainTension(d, i, ex, ey);
      return PlainSplit(d, i, nsdg, ex, ey);
    });
  }
  r.steelV = Utilisation(vsdh, p.vrks, d.gammaMsq);
  const double mrks = std::max((1.0 - r.steel * 0.01) * p.mrks0, 0.1);
  const double l = p.klemmung ? double(p.e1) : double(p.e1) + p.einspannstelle * p.durchmesser;
  r.lever = Utilisation(vsdh, p.alphaM * mrks / l, d.gammaMsqm);
  r.pryG = PlainDecisive(n, d.decisive[2], [&](int i) { return PlainPryG(d, i, nrkc0); });
  int kept = -1;
  for (int i = 0; i < n; ++i) {
    if (!d.comb[i].torsion) continue;
    const double u = PlainPryD(d, i, nrkc0);
    if (u > r.pryD) {
      r.pryD = u;
      kept = i;
    }
  }
  if (kept >= 0) PlainPryD(d, kept, nrkc0);
  r.edge = PlainDecisive(n, d.decisive[4], [&](int i) { return PlainEdgeCheck(d, i); });
  const double betaN = std::max({r.steel, r.pullout, r.cone, r.split});
  const double betaV = std::max({r.steelV, r.lever, r.pryG, r.edge});
  const bool steel = r.steel == betaN && (r.steelV == betaV || r.lever == betaV);
  r.interaction = Interaction(betaN, betaV, steel).value;
  r.sum = r.steel + r.pullout + r.cone + r.split + r.steelV + r.lever + r.pryG + r.pryD + r.edge + r.interaction;
  return r;
}

int DecisiveOf(int n, const std::function<double(int)>& f) {
  double best = 0;
  int decisive = 0;
  for (int i = 0; i < n; ++i) {
    const double u = f(i);
    if (u > best) {
      best = u;
      decisive = i;
    }
  }
  return decisive;
}

// The geometric quantities of every combination (edge distances, near
// edges, the shear towards each edge, its angle and eccentricity, and with
// `areas` the projected areas), each once, by the frame's helpers on the
// plain group.
bool PlainGeometry(PlainDesign& d, std::string& why, bool areas = true) {
  const EtagInput& in = d.in;
  const EtagProduct& p = in.p;
  const GroupData& g = in.g;
  for (int i = 0; i < d.combinations; ++i) {
    PlainCombination& c = d.comb[i];
    c.hefUsed = p.hef;
    c.s = p.scrn;
    c.c = p.ccrn;
    if (AnzahlNaheRaender(g, i, p.ccrn).count >= 3) {
      why = "a narrow member is not part of the arrays";
      return false;
    }
    c.cmin = CMinN(g, i);
    if (areas) {
      c.area = CalcAcN(g, i, c.s);
      c.areaSp = CalcAcN(g, i, p.scrsp);
    }
    c.vsdg = ResultierendeQuerkraft(in.l.qy, in.l.qz, i);
    c.sP = c.sD = p.scrn;
    c.cP = c.cD = p.ccrn;
    if (AnzahlNaheRaenderQuer(g, i, p.ccrn).count > 2) {
      why = "a narrow member is not part of the arrays";
      return false;
    }
    if (areas) c.areaP = CalcAcNPryout(g, i, c.sP);
    int32_t cmin = kMaxInt;
    for (int k = 0; k < 4; ++k) cmin = std::min(cmin, RandabstandV(g, i, k));
    c.cminP = cmin;
    c.torsion = HatTorsion(g, i);
    const Point2 first = g.anchors.front().pos, last = g.anchors.back().pos;
    for (size_t n = 0; n < g.anchors.size(); ++n) {
      const Point2 a = g.anchors[n].pos;
      if (areas) c.areaD[n] = CalcAcNSingleAnchor(g, n, c.sD);
      c.cminD[n] = std::min(
          {a.x - (first.x - g.c[0]), (last.x + g.c[1]) - a.x, a.y - (last.y - g.c[2]), (first.y + g.c[3]) - a.y});
    }
    std::array<int32_t, 4> cs{};
    for (int e = 0; e < 4; ++e) cs[e] = RandabstandV(g, i, e);
    for (int e = 0; e < 4; ++e) {
      PlainEdge& pe = c.edges[e];
      if (cs[e] == kMaxInt) continue;
      pe.examined = true;
      const int32_t s1 = SeitenabstandV(g, i, e <= 1 ? kEdgeBottom : kEdgeLeft, e);
      const int32_t s2 = SeitenabstandV(g, i, e <= 1 ? kEdgeTop : kEdgeRight, e);
      pe.cr = ReducedEdgeDistance(g, cs[e], s1, s2, p.scrn);
      pe.side = std::min<double>(s1, s2);
      const EdgeShear sh = QuerlastZumRand(g, i, e);
      pe.v = sh.v;
      pe.alphaDeg = sh.alpha;
      const int32_t sL = e <= 1 ? cs[0] : s1, sR = e <= 1 ? cs[1] : s2;
      const int32_t sB = e <= 1 ? s1 : cs[2], sT = e <= 1 ? s2 : cs[3];
      if (areas) pe.a = CalcAcV(g, i, e, pe.cr, sL, sR, sB, sT);
      const ShearAction act = QuerlastAngriffspunkt(g, i, e);
      if (!(IsZero(act.fy) && IsZero(act.fz))) {
        const Point2 cc = SchwerpunktQuerkraftDuebel(g, i, e);
        pe.ev = std::fabs(act.fz * (cc.x - act.px) - act.fy * (cc.y - act.py)) /
                std::sqrt(act.fy * act.fy + act.fz * act.fz);
      }
    }
  }
  return true;
}

// The plain arrays of a design run of the list (after the plate library);
// false when the arrays do not give the design's own utilisations.
bool PreparePlain(const std::vector<uint8_t>& image, PlainDesign& d, std::string& why) {
  velta::store::TUniversalList list(nullptr);
  list.LoadFrom_OleVariant(image, u"");
  TCCEuropa_Neu calc(&list);
  d.in = calc.ReadInput();
  const EtagInput& in = d.in;
  const EtagProduct& p = in.p;
  const GroupData& g = in.g;
  DesignResults out;
  EtagDesign design(in, out);
  design.Berechnung();
  d.combinations = design.AnzahlKombinationen();
  const bool fire = in.m.feuer != 0;
  d.gammaMs = fire ? 1.0 : p.gammaMs;
  d.gammaMp = fire ? 1.0 : p.gammaMp;
  d.gammaMc = fire ? 1.0 : p.gammaMc;
  d.gammaMsp = p.gammaMsp;
  d.gammaMsq = fire ? 1.0 : p.gammaMsq;
  d.gammaMsqm = fire ? 1.0 : p.gammaMsqm;
  d.gammaMcp = fire ? 1.0 : p.gammaMcpq;
  d.gammaMcEdge = fire ? 1.0 : p.gammaMcq2;
  d.k1 = in.m.gerissen ? 7.2 : 10.1;
  d.k1Edge = in.m.gerissen ? 1.7 : 2.4;
  d.psire = PsiReN(in.m.dicht, p.hef);
  d.psireV = PsireV(in.m.gerissen, in.m.engmaschigeBewehrung, in.m.geradeBewehrung);
  d.psiHsp = PsiHsp(g.dicke, p.mind);
  d.splitting = out.spalten.GetBool(ids::IsRelevant);
  if (fire || g.anchors.size() != 12 || p.alternativBetonausbruch || p.spaltenVI || p.spaltenFAZ || p.spaltenVIZ ||
      g.dicke < p.mind || p.e1 == 0) {
    why = "the fastening is not the twelve-anchor case the arrays are made for";
    return false;
  }
  if (!PlainGeometry(d, why)) return false;
  double nrkc0 = 0;
  d.decisive[0] = DecisiveOf(d.combinations, [&](int i) {
    double ex, ey;
    const double nsdg = PlainTension(d, i, ex, ey);
    return PlainCone(d, i, nsdg, ex, ey, nrkc0);
  });
  PlainCone(d, d.decisive[0], 0, 0, 0, nrkc0);
  d.decisive[1] = DecisiveOf(d.combinations, [&](int i) {
    double ex, ey;
    const double nsdg = PlainTension(d, i, ex, ey);
    return PlainSplit(d, i, nsdg, ex, ey);
  });
  d.decisive[2] = DecisiveOf(d.combinations, [&](int i) { return PlainPryG(d, i, nrkc0); });
  d.decisive[4] = DecisiveOf(d.combinations, [&](int i) { return PlainEdgeCheck(d, i); });
  const PlainResults r = PlainFormulas(d);
  const ValueSet& e = out.ergebnis;
  const std::pair<double, ResultId> checks[] = {
      {r.steel, ids::MaxAuslastung_Stahlversagen},    {r.pullout, ids::MaxAuslastung_Herausziehen},
      {r.cone, ids::MaxAuslastung_Betonausbruch},     {r.split, ids::MaxAuslastung_Spalten},
      {r.steelV, ids::MaxAuslastung_StahlversagenQ},  {r.lever, ids::MaxAuslastung_StahlversagenQH},
      {r.pryG, ids::MaxAuslastung_BetonausbruchQ},    {r.pryD, ids::MaxAuslastung_BetonausbruchQDuebel},
      {r.edge, ids::MaxAuslastung_BetonkantenbruchQ}, {r.interaction, ids::Interaktion}};
  for (const auto& [value, id] : checks) {
    if (value != e.Get(id)) {
      why = std::string("the arrays do not give the design's ") + id.name;
      return false;
    }
  }
  return true;
}

void BM_EtagFormulasOnPlainArrays(benchmark::State& state) {
  PlainDesign d;
  std::string why;
  if (!PreparePlain(TwelveAnchorList(), d, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(d);
    const PlainResults r = PlainFormulas(d);
    benchmark::DoNotOptimize(r.sum);
  }
}
BENCHMARK(BM_EtagFormulasOnPlainArrays);

// The same with the loops over the anchors computed anew in every run (edge
// distances, near edges, the shear towards each edge and its eccentricity),
// the projected areas still taken from the arrays; and with the projected
// areas as well: the whole arithmetic of the design on plain arrays.
void BM_EtagFormulasWithAnchorLoops(benchmark::State& state) {
  PlainDesign d;
  std::string why;
  if (!PreparePlain(TwelveAnchorList(), d, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(d);
    PlainGeometry(d, why, false);
    const PlainResults r = PlainFormulas(d);
    benchmark::DoNotOptimize(r.sum);
  }
}
BENCHMARK(BM_EtagFormulasWithAnchorLoops);

void BM_EtagArithmeticOnPlainArrays(benchmark::State& state) {
  PlainDesign d;
  std::string why;
  if (!PreparePlain(TwelveAnchorList(), d, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(d);
    PlainGeometry(d, why);
    const PlainResults r = PlainFormulas(d);
    benchmark::DoNotOptimize(r.sum);
  }
}
BENCHMARK(BM_EtagArithmeticOnPlainArrays);

// The design inside the library call alone, on the input it reads from the
// same list (no list, no result items).
void BM_EtagDesignOfTheList(benchmark::State& state) {
  const std::vector<uint8_t> image = TwelveAnchorList();
  velta::store::TUniversalList list(nullptr);
  list.LoadFrom_OleVariant(image, u"");
  const EtagInput in = TCCEuropa_Neu(&list).ReadInput();
  for (auto _ : state) {
    DesignResults out;
    EtagDesign d(in, out);
    d.Berechnung();
    benchmark::DoNotOptimize(out.ergebnis.Get(ids::MaxAuslastung));
  }
}
BENCHMARK(BM_EtagDesignOfTheList);

// Loading and saving the same list alone, for comparison.
void BM_ListLoadSave(benchmark::State& state) {
  const std::vector<uint8_t> in = TwelveAnchorList();
  for (auto _ : state) {
    velta::store::TUniversalList list(nullptr);
    list.LoadFrom_OleVariant(in, u"");
    std::vector<uint8_t> out = list.SaveTo_OleVariant(false, u"", 0);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ListLoadSave);

}  // namespace
