// Benchmarks of the main program.
//   StartupToWindowShown: starts the staged Veltaplan (run ./scripts/run.sh or
//     build the target velta_stage first) on the current display and measures
//     until its main window is first exposed; the program ends itself then
//     (VELTA_QUIT_WHEN_SHOWN). Needs a display (xvfb-run -a).
//   TypedValueToUtilisation: a load typed into the loads page and committed,
//     through the backend's recalculation, to the utilisation panel's text.
//   MultipleDesignOfAllAnchors: the results table designing every anchor of
//     the sample catalogue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <memory>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/main_window.h"
#include "app/main/results_table.h"
#include "tests/integration/app/app_fixture.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_app";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return new QApplication(argc, argv);
  }();
  return *app;
}

void StartupToWindowShown(benchmark::State& state) {
  if (!qEnvironmentVariableIsSet("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  const QString program = QStringLiteral(VELTA_STAGE_DIR "/bin/Veltaplan");
  for (auto _ : state) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTA_ROOT"), QStringLiteral(VELTA_STAGE_DIR));
    env.insert(QStringLiteral("VELTA_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
      state.SkipWithError("Veltaplan did not start and show its window");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) * 1e-9);
  }
}
BENCHMARK(StartupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(1);

void TypedValueToUtilisation(benchmark::State& state) {
  App();
  velta::design::testing::TestInstallation inst;
  velta::app::testing::InstallSample(inst);
  velta::app::TQtMessageService messages;
  auto window = std::make_unique<velta::app::TFormDuebelbemessung>(messages, QStringList{});
  // A design that runs the libraries: the first anchor of the catalogue.
  if (window->Backend().DuebelListe().Anzahl() > 0) {
    window->DuebelAuswahl()->WaehleDuebel(window->Backend().DuebelListe().Record(0).GUID());
  }
  if (!window->Backend().Duebel()) {
    state.SkipWithError("no anchor in the catalogue");
    return;
  }
  auto* page = window->Belastungen();
  auto* edit = page->edtD[0];
  int i = 0;
  for (auto _ : state) {
    edit->setText(QString::number(10 + (i++ % 2)));
    emit edit->editingFinished();
    benchmark::DoNotOptimize(window->Summary());
  }
  if (window->Backend().FehlerListe().Count() > 0) state.SkipWithError("the design did not run");
}
BENCHMARK(TypedValueToUtilisation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The results page's multiple design over every sample anchor (each with its
// best article and rod, on a scratch copy of the parameter list), with its
// progress window, the filling and sorting of the table.
void MultipleDesignOfAllAnchors(benchmark::State& state) {
  App();
  velta::design::testing::TestInstallation inst;
  velta::app::testing::InstallSample(inst);
  velta::app::TQtMessageService messages;
  auto window = std::make_unique<velta::app::TFormDuebelbemessung>(messages, QStringList{});
  auto& b = window->Backend();
  b.SetLastArt(velta::design::laBemessung);
  b.SetLastN_d(8000);
  b.SetLastVx_d(3000);
  auto* results = window->Ergebnisse();
  for (auto _ : state) {
    b.SetNeubemessungNoetig(true);
    results->Aktualisieren();
  }
  state.counters["anchors"] = results->LetzteAnzahl();
  if (results->LetzteAnzahl() == 0) state.SkipWithError("no anchor designed");
}
BENCHMARK(MultipleDesignOfAllAnchors)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
