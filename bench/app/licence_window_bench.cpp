// The licence terms window opening on a terms file of one paragraph made of
// many short style runs (bold and plain by turns): from the file read to the
// window shown with its text laid out. Arguments: the number of runs.
// Runs offscreen unless a display is given.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "app/widgets/dialog_lizenz.h"
#include "bench/app/bench_application.h"
#include "design/services/tests/test_installation.h"

namespace {

QApplication& App() { return velta::bench::BenchApplication("bench_licence_window"); }

// About 9 bytes a run: "{\b abc}" and " de " by turns.
std::string ManyRuns(int runs) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
  for (int i = 0; i < runs / 2; ++i) rtf += "{\\b abc} de ";
  return rtf + "\\par}";
}

void LicenceWindowOpens(benchmark::State& state) {
  App();
  velta::design::testing::TestInstallation inst;
  velta::design::testing::TestInstallation::WriteFile(
      inst.Shared(velta::platform::SharedFolder::Dokumente) / "License_enUK.rtf",
      ManyRuns(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    velta::app::TfrmDialogLizenz d(1);
    d.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(d.rtfLizenz->document()->characterCount());
  }
}
BENCHMARK(LicenceWindowOpens)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
