// The plate library's computation on a twelve-anchor plate with three load
// combinations (permanent and variable loads, bending about both axes, shear
// and torsion, plate thickness on request).
#include <benchmark/benchmark.h>

#include <vector>

#include "calc/plate/ankerplatte.h"
#include "design/param_list.h"
#include "design/param_list_result.h"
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

// The computation alone, on a list already loaded.
void BM_Berechnung12Anker3Kombinationen(benchmark::State& state) {
  const std::vector<uint8_t> image = TwelveAnchorImage();
  velta::store::TUniversalList list(nullptr);
  list.LoadFrom_OleVariant(image, u"");
  velta::calc::TAnkerplatte platte(&list);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platte.Berechnung());
  }
}
BENCHMARK(BM_Berechnung12Anker3Kombinationen)->Unit(benchmark::kMicrosecond);

// The whole entry: load the image, compute, save the image.
void BM_Bemessen12Anker3Kombinationen(benchmark::State& state) {
  const std::vector<uint8_t> image = TwelveAnchorImage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(velta::calc::PlatecalcBemessen(image.data(), image.size()));
  }
}
BENCHMARK(BM_Bemessen12Anker3Kombinationen)->Unit(benchmark::kMicrosecond);

}  // namespace
