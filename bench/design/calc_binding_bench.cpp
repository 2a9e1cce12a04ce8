// One run of the plate library through the binding (save the list, check the
// library file, call Bemessen, read the list back) with a library that hands
// the list back unchanged, on a twelve-anchor plate with three load
// combinations; the library stays loaded between runs. For comparison the
// same runs with the library loaded and unloaded for every run, as the
// binding used to do it ("PerRunLoading").
#include <benchmark/benchmark.h>

#include <filesystem>

#include "design/model/calc_binding.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace velta::design;
using namespace velta::design::DLLDatenstruktur;

void BuildList(velta::store::TUniversalList& list) {
  CreateParameterListItems(list);
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  g.SetTyp(111);
  g.Setb(500);
  g.Setd(500);
  g.Setb1(100);
  g.Setb4(100);
  g.Setb5(100);
  g.Setd1(100);
  g.Setd4(100);
  g.Setd5(100);
  TBelastung l(&list);
  l.LoadBelastungFromUniList(&list);
  l.SetBemessungswerte(false);
  l.SetNg(20000.0);
  l.SetNq(10000.0);
  l.SetQyg(3000.0);
  l.SetQyq(2000.0);
  l.SetMyg(2.0e6);
  l.SetMyq(1.0e6);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  // Forces of a previous run in every combination, as the list carries them.
  for (int32_t k = 0; k < d.Count(); ++k) {
    for (int32_t i = 0; i < 3; ++i) {
      d.GetItem(k).SetKraft(i, 1000.0 * (k + 1) + i);
      d.GetItem(k).SetQuerKraft(i, 100.0 * (k + 1) + i);
    }
  }
}

void BM_PlateRunThroughBinding(benchmark::State& state) {
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env("VELTA_ROOT", root.path().string());
  const fs::path folder = BibliothekenFolder();
  fs::create_directories(folder);
  fs::copy_file(VELTA_BENCH_CALC_ECHO, folder / kPlatecalcFile);
  fs::permissions(folder / kPlatecalcFile, fs::perms::owner_all);

  velta::store::TUniversalList list(nullptr);
  BuildList(list);
  state.counters["image_bytes"] = static_cast<double>(list.SaveTo_OleVariant(false, u"", 0).size());
  for (auto _ : state) {
    BerechnungsBibliothekenAusfuehren(list, 0);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_PlateRunThroughBinding)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same run with the real plate library: save, load–call–unload, load back
// and the plate model of all three combinations.
void BM_RealPlatecalcThroughBinding(benchmark::State& state) {
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env("VELTA_ROOT", root.path().string());
  const fs::path folder = BibliothekenFolder();
  fs::create_directories(folder);
  fs::copy_file(VELTA_BENCH_PLATECALC, folder / kPlatecalcFile);
  fs::permissions(folder / kPlatecalcFile, fs::perms(0755), fs::perm_options::replace);

  velta::store::TUniversalList list(nullptr);
  BuildList(list);
  for (auto _ : state) {
    BerechnungsBibliothekenAusfuehren(list, 0);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_RealPlatecalcThroughBinding)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The binding's old way: load, call, unload for every run.
void RunLoadingPerRun(velta::store::TUniversalList& list) {
  velta::platform::Library library(BibliothekenFolder() / kPlatecalcFile);
  BemessungAufrufen(library, list);
}

void BM_PlateRunPerRunLoading(benchmark::State& state) {
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env("VELTA_ROOT", root.path().string());
  const fs::path folder = BibliothekenFolder();
  fs::create_directories(folder);
  fs::copy_file(VELTA_BENCH_CALC_ECHO, folder / kPlatecalcFile);
  fs::permissions(folder / kPlatecalcFile, fs::perms::owner_all);

  velta::store::TUniversalList list(nullptr);
  BuildList(list);
  for (auto _ : state) {
    RunLoadingPerRun(list);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_PlateRunPerRunLoading)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_RealPlatecalcPerRunLoading(benchmark::State& state) {
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env("VELTA_ROOT", root.path().string());
  const fs::path folder = BibliothekenFolder();
  fs::create_directories(folder);
  fs::copy_file(VELTA_BENCH_PLATECALC, folder / kPlatecalcFile);
  fs::permissions(folder / kPlatecalcFile, fs::perms(0755), fs::perm_options::replace);

  velta::store::TUniversalList list(nullptr);
  BuildList(list);
  for (auto _ : state) {
    RunLoadingPerRun(list);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_RealPlatecalcPerRunLoading)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
