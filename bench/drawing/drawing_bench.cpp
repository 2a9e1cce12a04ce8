// An input change as the views see it: a load value set through the backend
// (which recalculates the design), then the plan's and the front view's
// drawing documents rebuilt. Run by hand: build/bench/drawing/bench_drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/drawing/fastening_drawing.h"
#include "cad/document/cad_document.h"
#include "design/model/backend.h"
#include "design/services/tests/test_installation.h"
#include "tests/integration/sample_installation.h"

namespace {

void InputChangeToBothViewsRebuilt(benchmark::State& state) {
  velta::design::testing::TestInstallation inst;
  velta::design::testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
  velta::design::testing::InstalliereRechenbibliotheken(inst);
  velta::design::TFormBackendMain b;
  for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
    const velta::design::TDuebel d = b.DuebelListe().Record(i);
    if (d.KurzBezeichnung() == u"SAMPLE EA M12") b.SetDuebel(d);
  }
  if (!b.Duebel()) {
    state.SkipWithError("no sample anchor");
    return;
  }
  b.SetDuebelGruppe(velta::design::dg_4);
  b.SetLastArt(velta::design::laBemessung);
  b.SetLastN_d(8000);
  velta::cad::TCAD_Document plan_doc, front_doc;
  velta::app::FasteningDrawing plan(plan_doc, b), front(front_doc, b);
  plan.SetGrafikAnsicht(velta::app::TGrafikAnsicht::gaOben);
  front.SetGrafikAnsicht(velta::app::TGrafikAnsicht::gaVorn);
  int i = 0;
  for (auto _ : state) {
    b.SetLastVx_d(3000 + 1000 * (i++ % 2));
    plan.ZeichneAlles();
    front.ZeichneAlles();
    benchmark::DoNotOptimize(plan.LegendeSichtbar());
  }
  if (b.FehlerListe().Count() > 0) state.SkipWithError("the design did not run");
}
BENCHMARK(InputChangeToBothViewsRebuilt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
