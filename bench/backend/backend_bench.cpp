// Recalculation through the backend's facade and the candidate design of
// every catalogue anchor, on the sample installation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "design/model/backend.h"
#include "design/model/calc_binding.h"
#include "tests/integration/sample_installation.h"

namespace {

namespace fs = std::filesystem;
using namespace velta::design;

struct Umgebung {
  testing::TestInstallation inst;
  Umgebung() {
    testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
    testing::InstalliereRechenbibliotheken(inst);
  }
};

std::string Etikett() {
  std::string s;
#ifdef VELTA_CALCETAGC_ECHO
  s += "Calcetagc stood in for by echo";
#else
  s += "real Calcetagc";
#endif
#ifdef VELTA_CALCTR029_ECHO
  s += ", Calctr029 stood in for by echo";
#else
  s += ", real Calctr029";
#endif
  return s;
}

TDuebel Erster(TFormBackendMain& b, TVerfahren v) {
  for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
    TDuebel d = b.DuebelListe().Record(i);
    if (d.Bemessungsverfahren() == v) return d;
  }
  return {};
}

// A 4-anchor plate with characteristic loads (three load combinations); each
// iteration changes the variable tension through its setter.
void BM_RecalculationThroughSetter(benchmark::State& state) {
  Umgebung u;
  TFormBackendMain b;
  int events = 0;
  b.OnChangeBemessung = [&](void*) { ++events; };
  b.OnNotifyChange = [&](void*) { ++events; };
  b.SetDuebelGruppe(dg_4);
  b.SetLastArt(laCharakteristisch);
  b.SetLastN_g(8000);
  b.SetLastVx_g(2000);
  b.SetLastMx_q(1.0e5);
  b.SetDuebel(Erster(b, state.range(0) == 0 ? bvETAG001CA : bvTR029));
  if (b.FehlerListe().Count() != 0 || b.Belastung().AnzahlKombinationen() != 3) {
    state.SkipWithError("the design does not run");
    return;
  }
  double n = 10000;
  for (auto _ : state) {
    n += 1;
    b.SetLastN_q(n);
  }
  benchmark::DoNotOptimize(events);
  state.SetLabel(std::string(state.range(0) == 0 ? "ETAG anchor, " : "TR 029 anchor, ") + Etikett());
}
// The libraries stay loaded between runs; the comparison with loading them
// for every run is in bench_design (BM_RealPlatecalcPerRunLoading).
BENCHMARK(BM_RecalculationThroughSetter)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The results page's multiple design: Bemessen of every anchor in turn.
void BM_BemessenEveryAnchor(benchmark::State& state) {
  Umgebung u;
  TFormBackendMain b;
  b.SetDuebelGruppe(dg_4);
  b.SetLastN_d(20000);
  b.SetLastVx_d(5000);
  b.SetDuebel(Erster(b, bvETAG001CA));
  const int32_t anzahl = b.DuebelListe().Anzahl();
  int32_t entworfen = 0;
  for (auto _ : state) {
    entworfen = 0;
    for (int32_t i = 0; i < anzahl; ++i) {
      TFehlerListe fehler;
      if (b.Bemessen(b.DuebelListe().Record(i), TProdukt(), TZubehoerteil(), fehler)) ++entworfen;
    }
  }
  if (entworfen == 0) {
    state.SkipWithError("no anchor of the catalogue was designed");
    return;
  }
  state.counters["anchors"] = anzahl;
  state.counters["designed"] = entworfen;
  // Seconds per designed anchor: the listed anchors whose input check fails
  // are not designed and cost next to nothing.
  state.counters["per_anchor"] = benchmark::Counter(
      static_cast<double>(entworfen), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(Etikett());
}
BENCHMARK(BM_BemessenEveryAnchor)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
