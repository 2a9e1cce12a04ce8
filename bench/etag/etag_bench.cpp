// The ETAG verifications of a 12-anchor group near two edges with three load
// combinations.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "calc/etag/etag_design.h"

namespace {

using namespace velta::calc;

EtagInput TwelveAnchorsNearTwoEdges() {
  EtagInput in;
  EtagProduct& p = in.p;
  p.hef = 100;
  p.scrn = 300;
  p.ccrn = 150;
  p.nrks = 50;
  p.gammaMs = 1.5;
  p.nrkp = 20;
  p.gammaMp = 1.5;
  p.gammaMc = 1.5;
  p.mind = 200;
  p.scrsp = 400;
  p.ccrsp = 200;
  p.gammaMsp = 1.5;
  p.vrks = 30;
  p.gammaMsq = 1.25;
  p.mrks0 = 60;
  p.gammaMsqm = 1.25;
  p.e1 = 10;
  p.einspannstelle = 0.5;
  p.durchmesser = 12;
  p.alphaM = 2;
  p.k = 2;
  p.gammaMcpq = 1.5;
  p.dnom = 12;
  p.lf = 100;
  p.gammaMcq2 = 1.5;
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
  const std::array<std::array<double, 2>, 12> pos = {{{0, 300}, {100, 300}, {200, 300}, {300, 300},
                                                      {0, 200}, {300, 200}, {0, 100}, {300, 100},
                                                      {0, 0}, {100, 0}, {200, 0}, {300, 0}}};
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

}  // namespace
