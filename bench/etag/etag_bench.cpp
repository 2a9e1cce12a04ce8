// The ETAG verifications of a 12-anchor group near two edges with three load
// combinations.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "calc/etag/etag_calc.h"
#include "calc/etag/etag_design.h"
#include "calc/etag/tests/sample_design.h"
#include "calc/plate/ankerplatte.h"
#include "design/param_list.h"
#include "design/param_list_result.h"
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
