// Benchmarks of the main program.
//   StartupToWindowShown: stages a private installation (the build's stage
//     step into a temporary folder, with its own settings and temporary
//     folders), starts its Veltaplan on the current display and measures
//     wall time until the main window has been exposed and painted; the
//     program ends itself then (VELTA_QUIT_WHEN_SHOWN=1). Needs a display
//     (xvfb-run -a).
//   StartupToDrawingShown: the same until the 3D view has drawn its first
//     frame through OpenGL (VELTA_QUIT_WHEN_SHOWN=drawing): the window fades
//     in first, the views appear at full opacity.
//   TypedValueToUtilisation: a load typed into the loads page and committed,
//     through the backend's recalculation, to the utilisation panel's text.
//   MultipleDesignOfAllAnchors: the results table designing every anchor of
//     the sample catalogue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <memory>
#include <string>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/main_window.h"
#include "app/main/results_table.h"
#include "platform/testing/temp_dir.h"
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

// The sample installation staged as build/stage is, into a temporary folder
// of its own, with private configuration, data and temporary folders: what is
// measured depends neither on a stage left over from another build nor on
// the user's settings (language, window state).
class PrivateStage {
 public:
  PrivateStage() {
    const QString root = QString::fromStdString((dir_ / "root").string());
    QProcess p;
    p.start(QStringLiteral(VELTA_CMAKE_COMMAND),
            {QStringLiteral("-DMANIFEST=" VELTA_STAGE_MANIFEST), QStringLiteral("-DSTAGE_TO=") + root,
             QStringLiteral("-P"), QStringLiteral(VELTA_STAGE_SCRIPT)});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      error_ = "staging failed: " + p.readAllStandardError().toStdString();
      return;
    }
    for (const char* d : {"config", "data", "tmp"}) QDir().mkpath(QString::fromStdString((dir_ / d).string()));
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("VELTA_ROOT"), root);
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir_ / "config").string()));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir_ / "data").string()));
    env_.insert(QStringLiteral("TMPDIR"), QString::fromStdString((dir_ / "tmp").string()));
    program_ = root + QStringLiteral("/bin/Veltaplan");
  }
  // Empty when the installation is ready.
  const std::string& Error() const { return error_; }
  const QString& Program() const { return program_; }
  QProcessEnvironment Environment(const QString& quit_when) const {
    QProcessEnvironment e = env_;
    e.insert(QStringLiteral("VELTA_QUIT_WHEN_SHOWN"), quit_when);
    return e;
  }

 private:
  velta::testing::TempDir dir_;
  QProcessEnvironment env_;
  QString program_;
  std::string error_;
};

// Wall time from starting the program until it ends itself at the moment
// VELTA_QUIT_WHEN_SHOWN names.
void Startup(benchmark::State& state, const char* quit_when) {
  if (!qEnvironmentVariableIsSet("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  const PrivateStage stage;
  if (!stage.Error().empty()) {
    state.SkipWithError(stage.Error().c_str());
    return;
  }
  // One start outside the measurement: the files in the page cache.
  {
    QProcess p;
    p.setProcessEnvironment(stage.Environment(QString::fromLatin1(quit_when)));
    p.start(stage.Program(), {});
    p.waitForFinished(60000);
  }
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(stage.Environment(QString::fromLatin1(quit_when)));
    QElapsedTimer t;
    t.start();
    p.start(stage.Program(), {});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      state.SkipWithError("Veltaplan did not start and show its window");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) * 1e-9);
  }
}

void StartupToWindowShown(benchmark::State& state) { Startup(state, "1"); }
BENCHMARK(StartupToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void StartupToDrawingShown(benchmark::State& state) { Startup(state, "drawing"); }
BENCHMARK(StartupToDrawingShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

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
