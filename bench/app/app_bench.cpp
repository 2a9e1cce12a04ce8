// Benchmarks of the main program. The start-up ones end on the screen's
// pixels, as the user sees them (the grabbed screen of the current display,
// every few milliseconds), not on a paint event; scripts/screen_timing.py
// measures the same from outside the program.
//   StartupToWindowShown: stages a private installation (the build's stage
//     step into a temporary folder, with its own settings and temporary
//     folders), starts its Veltaplan on the current display and measures
//     wall time until the screen shows most of the window as it settles
//     (the window fades in: half of the changed pixels at their final
//     colour). Needs a display (xvfb-run -a).
//   StartupToDrawingShown: the same until the last change of the screen
//     before it holds still with the 3D view drawn (not white).
//   TypedValueToUtilisation: a load typed into the loads page of the shown
//     window and committed, through the backend's recalculation and the
//     utilisation panel, to the visible 3D view's rebuild and its frame
//     presented (frameSwapped).
//   MultipleDesignOfAllAnchors: the results table designing every anchor of
//     the sample catalogue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/main_window.h"
#include "app/main/results_table.h"
#include "bench/app/bench_application.h"
#include "platform/testing/temp_dir.h"
#include "tests/integration/app/app_fixture.h"

namespace {

QApplication& App() { return velta::bench::BenchApplication("bench_app"); }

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

// The screen of the current display, grabbed again and again while a
// started program comes up.
QImage GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Share of the pixels that changed from `empty` to `settled` which `shot`
// shows already as settled (0 when nothing changed).
double ShareSettled(const QImage& empty, const QImage& settled, const QImage& shot) {
  int64_t changed = 0, done = 0;
  for (int y = 0; y < settled.height(); y += 2) {
    const auto* e = reinterpret_cast<const QRgb*>(empty.constScanLine(y));
    const auto* f = reinterpret_cast<const QRgb*>(settled.constScanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < settled.width(); x += 2) {
      if (e[x] == f[x]) continue;
      ++changed;
      done += s[x] == f[x];
    }
  }
  return changed == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(changed);
}

// Whether the settled screen's window area is all white in a block the size
// of a view (the 3D view not drawn): white rows of at least 200 pixels,
// 200 rows together.
bool HasBlankView(const QImage& settled) {
  int run = 0;
  for (int y = 0; y < settled.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(settled.constScanLine(y));
    int best = 0, cur = 0;
    for (int x = 0; x < settled.width(); ++x) {
      cur = (p[x] & 0xFFFFFFu) == 0xFFFFFFu ? cur + 1 : 0;
      best = std::max(best, cur);
    }
    run = best >= 400 ? run + 1 : 0;
    if (run >= 300) return true;
  }
  return false;
}

// Wall time from starting the program until the screen shows what `until`
// names ("window": most of the window; "drawing": the last change before the
// screen holds still for half a second). The program is ended afterwards.
void Startup(benchmark::State& state, const char* until) {
  if (!qEnvironmentVariableIsSet("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  App();
  const PrivateStage stage;
  if (!stage.Error().empty()) {
    state.SkipWithError(stage.Error().c_str());
    return;
  }
  const bool window = std::string(until) == "window";
  auto run = [&](double* seconds) -> bool {
    const QImage empty = GrabScreen();
    QProcess p;
    p.setProcessEnvironment(stage.Environment(QString()));
    QElapsedTimer t;
    t.start();
    p.start(stage.Program(), {});
    // Every grab with its time; the screen holds still when no grab
    // changed for half a second after the first change and the view is
    // drawn.
    std::vector<std::pair<double, QImage>> shots;
    double last_change = -1;
    QImage last = empty;
    while (t.elapsed() < 30000) {
      QImage shot = GrabScreen();
      const double now = static_cast<double>(t.nsecsElapsed()) * 1e-9;
      if (shot != last) {
        last_change = now;
        if (window) shots.emplace_back(now, shot);
        last = std::move(shot);
      } else if (last_change >= 0 && now - last_change > 0.5 && !HasBlankView(last)) {
        break;  // still, and not with a blank white view (which may hold still as long)
      }
      QThread::msleep(2);
    }
    p.terminate();
    if (!p.waitForFinished(10000)) p.kill();
    if (last_change < 0 || HasBlankView(last)) return false;
    *seconds = last_change;
    if (window) {
      for (const auto& [when, shot] : shots) {
        if (ShareSettled(empty, last, shot) >= 0.5) {
          *seconds = when;
          break;
        }
      }
    }
    return true;
  };
  double seconds = 0;
  // One start outside the measurement: the files in the page cache.
  run(&seconds);
  for (auto _ : state) {
    if (!run(&seconds)) {
      state.SkipWithError("Veltaplan did not show its window with the 3D view drawn");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void StartupToWindowShown(benchmark::State& state) { Startup(state, "window"); }
BENCHMARK(StartupToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void StartupToDrawingShown(benchmark::State& state) { Startup(state, "drawing"); }
BENCHMARK(StartupToDrawingShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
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
  // Shown, on the loads page, with its 3D view drawn once.
  window->show();
  window->SelectTab(velta::app::pgBelastungen);
  auto settle = [] {
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  };
  // The views are made once the window shows.
  QOpenGLWidget* view = nullptr;
  for (int k = 0; k < 50 && view == nullptr; ++k) {
    settle();
    for (QOpenGLWidget* w : window->findChildren<QOpenGLWidget*>()) {
      if (w->isVisible()) view = w;
    }
  }
  if (view == nullptr) {
    state.SkipWithError("no visible 3D view");
    return;
  }
  auto* page = window->Belastungen();
  auto* edit = page->edtD[0];
  int i = 0;
  for (auto _ : state) {
    edit->setText(QString::number(10 + (i++ % 2)));
    // Until the view has presented the frame that follows the change.
    QEventLoop loop;
    const auto done = QObject::connect(view, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    emit edit->editingFinished();
    loop.exec();
    QObject::disconnect(done);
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
