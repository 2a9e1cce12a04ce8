// The plate library's computation on a twelve-anchor plate with three load
// combinations (permanent and variable loads, bending about both axes, shear
// and torsion, plate thickness on request).
#include <benchmark/benchmark.h>

#include <vector>

#include "calc/plate/plate_calc.h"
#include "calc/platecalc/ankerplatte.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace {

using namespace velta::design::DLLDatenstruktur;

// 400 x 400 plate, twelve M16 anchors on the ring of a 4 x 4 grid at
// -150, -50, 50, 150 mm.
std::vector<uint8_t> TwelveAnchorImage() {
  velta::store::TUniversalList list(nullptr);
  TGeometrie g(&list);
  TBelastung b(&list);
  TMaterial m(&list);
  TAnschlussprofil p(&list);
  TDuebelList d(&list);
  TProgrammeinstellungen e(&list);
  TErgebnisOld r(&list);
  g.CreateGeometrie();
  b.CreateBelastung();
  m.CreateMaterial();
  p.CreateAnschlussprofil();
  g.SetTyp(111);
  g.Setb(400);
  g.Setd(400);
  g.Setb1(100);
  g.Setb2(50);
  g.Setb3(50);
  g.Setb4(100);
  g.Setb5(100);
  g.Setd1(100);
  g.Setd2(50);
  g.Setd3(50);
  g.Setd4(100);
  g.Setd5(100);
  g.Setey(20);
  g.Setez(-10);
  d.CreateDuebelList(g);
  d.SetDurchmesser(16);
  d.Sete1(5);
  d.SetEinspannstelle(0.5);
  d.SetDurchgangslochOk(true);
  e.CreateProgrammeinstellungen();
  r.CreateErgebnis();
  m.SetMitBemessungAP(true);
  b.SetBemessungswerte(false);
  b.SetNg(20000);
  b.SetNq(10000);
  b.SetQyg(5000);
  b.SetQzq(3000);
  b.SetMxg(1e6);
  b.SetMyg(5e6);
  b.SetMyq(3e6);
  b.SetMzg(2e6);
  b.SetMzq(1e6);
  return list.SaveTo_OleVariant(false, u"", 0);
}

// The plate model alone: the forces of the three combinations on plain values.
void BM_Plattenmodell12Anker3Kombinationen(benchmark::State& state) {
  using namespace velta::calc;
  PlateRunInput in;
  in.Typ = 111;
  in.b = in.d = 400;
  in.Durchmesser = 16;
  in.ey = 20;
  in.ez = -10;
  const double c[4] = {-150, -50, 50, 150};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (i == 0 || i == 3 || j == 0 || j == 3) in.Anker.push_back({c[i], c[j]});
    }
  }
  ShearSharing s;
  s.valid_y.assign(12, true);
  s.valid_z.assign(12, true);
  s.count_y = s.count_z = 12;
  const double g[3] = {1.35, 1.0, 1.35}, q[3] = {1.5, 1.5, 0};
  CombinationResult r;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      CombinationLoads l;
      l.N = g[i] * 20000 + q[i] * 10000;
      l.My = g[i] * 5e6 + q[i] * 3e6;
      l.Mz = g[i] * 2e6 + q[i] * 1e6;
      BerechneDuebelkraefte(in, l, s, r);
      benchmark::DoNotOptimize(r);
    }
  }
}
BENCHMARK(BM_Plattenmodell12Anker3Kombinationen)->Unit(benchmark::kMicrosecond);

// The computation alone, on a list already loaded (reads and writes of the
// list included).
// Argument 1: with the plate thickness on request, 0: without.
void BM_Berechnung12Anker3Kombinationen(benchmark::State& state) {
  const std::vector<uint8_t> image = TwelveAnchorImage();
  velta::store::TUniversalList list(nullptr);
  list.LoadFrom_OleVariant(image, u"");
  TMaterial material(&list);
  material.LoadMaterialFromUniList(&list);
  material.SetMitBemessungAP(state.range(0) != 0);
  velta::calc::TAnkerplatte platte(&list);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platte.Berechnung());
  }
}
BENCHMARK(BM_Berechnung12Anker3Kombinationen)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The whole entry: load the image, compute, save the image.
void BM_Bemessen12Anker3Kombinationen(benchmark::State& state) {
  const std::vector<uint8_t> image = TwelveAnchorImage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(velta::calc::PlatecalcBemessen(image.data(), image.size()));
  }
}
BENCHMARK(BM_Bemessen12Anker3Kombinationen)->Unit(benchmark::kMicrosecond);

}  // namespace
