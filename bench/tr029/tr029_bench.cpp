// The embedment-depth search over the whole permitted range: a group of four
// bonded anchors near one edge with three load combinations and a load it
// never carries, searched from the smallest to the largest depth.
#include <benchmark/benchmark.h>

#include "calc/tr029/tr029_design.h"

namespace velta::calc {
namespace {

Tr029Input NeverHoldingGroupOfFour() {
  Tr029Input in;
  Tr029Product& p = in.p;
  p.nrks = 200;
  p.gammaMs = 1.5;
  p.gammaMp = p.gammaMc = p.gammaMsp = 1.8;
  p.gammaMpWasser = p.gammaMcWasser = p.gammaMspWasser = 2.1;
  p.durchmesser = 16;
  p.bohrernenndurchmesser = 18;
  p.tauRk[0] = {7.0, 6.0, 10.0, 9.0};
  p.tauRk[1] = {5.5, 5.0, 8.5, 7.5};
  p.tauRk[3] = {4.5, 4.0, 7.0, 6.5};
  p.tauRk[4] = {3.5, 3.0, 5.5, 5.0};
  p.splitting = {u"MAX(1.5*HEF; 12*D)", u"MIN(2.5*HEF; H-20)", u"2*CCRSP"};
  p.vrks = 60;
  p.gammaMsq = 1.25;
  p.mrks0 = 150;
  p.gammaMsqm = 1.25;
  p.alphaM = 2;
  p.e1 = 10;
  p.k = 2;
  p.gammaMcpq = 1.5;
  p.gammaMcq2 = 1.5;
  p.hef = 64;
  p.hefmax = 320;
  in.m.fckCube = 30;
  in.m.psiBeton = 1.0;
  in.m.gerissen = true;
  in.g.typ = 6;
  const double xs[2] = {0, 200}, ys[2] = {200, 0};
  for (double y : ys) {
    for (double x : xs) {
      AnchorData a;
      a.pos = {x, y};
      for (int i = 0; i < kMaxCombinations; ++i) {
        const double f = 1.0 - 0.2 * i;
        a.f[i] = {150000 * f, 6000 * f, -6000 * f, 0, 0, 0};
      }
      in.g.anchors.push_back(a);
    }
  }
  in.g.spacings = {200, 0, 0, 200, 0, 0};
  in.g.spacingValid = {true, false, false, true, false, false};
  in.g.b1 = in.g.d1 = 200;
  in.g.c = {150, 10000, 10000, 10000};
  in.g.dicke = 400;
  for (int i = 0; i < kMaxCombinations; ++i) in.l.qy[i] = -24000 * (1.0 - 0.2 * i);
  in.hef = 64;
  in.hefmax = 320;
  in.nsdh = 150000;
  in.vsdh = 6000;
  return in;
}

void BM_DepthSearchWholeRange(benchmark::State& state) {
  const Tr029Input in = NeverHoldingGroupOfFour();
  int runs = 0;
  for (auto _ : state) {
    DesignResults out;
    Tr029Design d(in, out);
    const Tr029Outcome o = d.Berechnung();
    runs = o.runs;
    benchmark::DoNotOptimize(out);
  }
  state.counters["depths"] = runs;
}
BENCHMARK(BM_DepthSearchWholeRange)->Unit(benchmark::kMillisecond);

// The splitting formulas of one depth step: parsed anew at every step, and
// prepared once per run.
void BM_SplittingFormulasParsedEachStep(benchmark::State& state) {
  const Tr029Input in = NeverHoldingGroupOfFour();
  double hef = 64;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SpaltKennwerteTR029(in.p.splitting, hef, 16, 400, 150));
    hef = hef >= 320 ? 64 : hef + 1;
  }
}
BENCHMARK(BM_SplittingFormulasParsedEachStep);

void BM_SplittingFormulasPrepared(benchmark::State& state) {
  const Tr029Input in = NeverHoldingGroupOfFour();
  const SplittingEvaluator prepared(in.p.splitting);
  double hef = 64;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prepared.Evaluate(hef, 16, 400, 150));
    hef = hef >= 320 ? 64 : hef + 1;
  }
}
BENCHMARK(BM_SplittingFormulasPrepared);

}  // namespace
}  // namespace velta::calc
