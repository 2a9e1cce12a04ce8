// Benchmarks of the main program. The start-up ones end on what the user
// sees: the screen of the current display, grabbed every few milliseconds,
// and the server's windows as they are mapped, unmapped and made anew (a
// connection of its own), not on a paint event; a picture counts as shown
// only when it stays. scripts/screen_timing.py measures the same from
// outside the program. Each start stages a private installation (the
// build's stage step into a temporary folder, with its own settings and
// temporary folders) and starts its Veltaplan on the current display. Needs
// a display (xvfb-run -a).
//   StartupToFirstPicture: until the first picture of the program that
//     stays on screen (its start picture).
//   StartupToWindowShown: until the main window shows most of what it
//     settles to (half of the changed pixels at their final colour), and
//     stays.
//   StartupToDrawingShown: until the last change of the screen before it
//     holds still with the 3D view drawn (not white). Each start-up
//     benchmark counts when the main window was mapped (mapped_ms) and how
//     often a window of the main window's kind (640 x 480 pixels or more)
//     was taken away again while the program started (taken_away).
//   TypedValueToUtilisation: a load typed into the loads page of the shown
//     window with key events (a click into the field, Ctrl+A, the digits),
//     from Return, which commits it, through the backend's recalculation and
//     the utilisation panel to the visible 3D view's rebuild and its frame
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
#include <QTest>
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
#include "tests/integration/app/screen_watch.h"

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

using velta::app::screen_watch::ScreenWatch;

// Every fourth pixel of every fourth row of `where` that differs between
// two pictures of the same size, as indexes into their pixels.
constexpr int kStep = 4;
std::vector<int> Changed(const QImage& a, const QImage& b, const QRect& where) {
  std::vector<int> out;
  const int stride = static_cast<int>(a.bytesPerLine() / 4);
  for (int y = where.top(); y <= where.bottom(); y += kStep) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = where.left(); x <= where.right(); x += kStep) {
      if (((pa[x] ^ pb[x]) & 0xFFFFFFu) != 0) out.push_back(y * stride + x);
    }
  }
  return out;
}

// Whether the picture at `k` stays: no later picture shows more than half of
// the pixels it changed (of `where`) as they were on the empty screen.
bool Stays(const std::vector<std::pair<double, QImage>>& shots, size_t k, const QRect& where) {
  const QImage& empty = shots.front().second;
  const std::vector<int> changed = Changed(empty, shots[k].second, where);
  if (changed.size() < 64) return false;
  const auto* e = reinterpret_cast<const QRgb*>(empty.constBits());
  for (size_t j = k + 1; j < shots.size(); ++j) {
    const auto* p = reinterpret_cast<const QRgb*>(shots[j].second.constBits());
    size_t back = 0;
    for (int i : changed) back += ((p[i] ^ e[i]) & 0xFFFFFFu) == 0;
    if (back * 2 > changed.size()) return false;
  }
  return true;
}

// Share of the pixels of `where` that changed from `empty` to `settled`
// which `shot` shows already as settled (0 when nothing changed).
double ShareSettled(const QImage& empty, const QImage& settled, const QImage& shot, const QRect& where) {
  int64_t changed = 0, done = 0;
  for (int y = where.top(); y <= where.bottom(); y += 2) {
    const auto* e = reinterpret_cast<const QRgb*>(empty.constScanLine(y));
    const auto* f = reinterpret_cast<const QRgb*>(settled.constScanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = where.left(); x <= where.right(); x += 2) {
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

// One start of the program as the user sees it, in seconds after the start
// (negative: not seen).
struct Start {
  double first = -1;    // the first picture of the program that stays on screen
  double mapped = -1;   // the main window mapped (its last map)
  double window = -1;   // the main window mostly shown as it settles, and staying
  double drawing = -1;  // the last change before the screen holds still with the view drawn
  int taken_away = 0;   // windows unmapped or destroyed after they had been mapped
};

// Starts the program, watches the server's windows and grabs the screen
// until it holds still for half a second with the 3D view drawn; the
// program is ended afterwards. False when that does not happen in 30 s.
bool StartOnce(const PrivateStage& stage, Start& out) {
  ScreenWatch watch;
  if (!watch.Ok()) return false;
  std::vector<std::pair<double, QImage>> shots{{0.0, watch.Grab()}};
  QProcess p;
  p.setProcessEnvironment(stage.Environment(QString()));
  QElapsedTimer t;
  t.start();
  p.start(stage.Program(), {});
  double last_change = -1;
  while (t.elapsed() < 30000) {
    const double now = static_cast<double>(t.nsecsElapsed()) * 1e-9;
    watch.Poll(now);
    QImage shot = watch.Grab();
    if (shot.isNull()) break;
    if (shot != shots.back().second) {
      last_change = now;
      shots.emplace_back(now, std::move(shot));
    } else if (last_change >= 0 && now - last_change > 0.5 && watch.MainWindow() != 0 &&
               !HasBlankView(shots.back().second)) {
      break;  // still, and not with a blank white view (which may hold still as long)
    }
    QThread::msleep(2);
  }
  p.terminate();
  if (!p.waitForFinished(10000)) p.kill();
  const uint32_t main = watch.MainWindow();
  if (last_change < 0 || main == 0 || HasBlankView(shots.back().second)) return false;
  const QRect screen(QPoint(0, 0), shots.front().second.size());
  const QRect rect = watch.Rect(main).intersected(screen);
  out = Start{};
  out.drawing = last_change;
  // Windows of at least 640 x 480 pixels: the start picture, which is
  // smaller, goes as planned once the main window has faded in.
  out.taken_away = watch.TakenAway(int64_t{640} * 480);
  for (const auto& e : watch.Events()) {
    if (e.window == main && e.art == velta::app::screen_watch::WindowEvent::Mapped) out.mapped = e.seconds;
  }
  for (size_t k = 1; k < shots.size() && out.first < 0; ++k) {
    if (Stays(shots, k, screen)) out.first = shots[k].first;
  }
  for (size_t k = 1; k < shots.size() && out.window < 0; ++k) {
    if (shots[k].first < out.mapped) continue;
    if (ShareSettled(shots.front().second, shots.back().second, shots[k].second, rect) >= 0.5 &&
        Stays(shots, k, rect)) {
      out.window = shots[k].first;
    }
  }
  return true;
}

enum class Until { FirstPicture, Window, Drawing };

// Wall time from starting the program until the screen shows what `until`
// names. Needs a display (xvfb-run -a).
void Startup(benchmark::State& state, Until until) {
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
  Start s;
  // One start outside the measurement: the files in the page cache.
  StartOnce(stage, s);
  double mapped = 0, taken_away = 0;
  for (auto _ : state) {
    if (!StartOnce(stage, s)) {
      state.SkipWithError("Veltaplan did not show its window with the 3D view drawn");
      return;
    }
    const double seconds = until == Until::FirstPicture ? s.first : until == Until::Window ? s.window : s.drawing;
    if (seconds < 0) {
      state.SkipWithError("no picture of the program stayed on screen");
      return;
    }
    state.SetIterationTime(seconds);
    mapped += s.mapped;
    taken_away += s.taken_away;
  }
  const auto n = static_cast<double>(state.iterations());
  // When the main window was mapped, and how often a window was taken away
  // again (unmapped or made anew) while the program started.
  state.counters["mapped_ms"] = mapped * 1000 / n;
  state.counters["taken_away"] = taken_away / n;
}

void StartupToFirstPicture(benchmark::State& state) { Startup(state, Until::FirstPicture); }
BENCHMARK(StartupToFirstPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void StartupToWindowShown(benchmark::State& state) { Startup(state, Until::Window); }
BENCHMARK(StartupToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void StartupToDrawingShown(benchmark::State& state) { Startup(state, Until::Drawing); }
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
  // Shown and active, faded in, on the loads page, with its 3D view drawn.
  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get())) {
    state.SkipWithError("the window did not become active");
    return;
  }
  QTest::mouseClick(window->tbbTableiste, Qt::LeftButton, {},
                    window->tbbTableiste->tabRect(velta::app::pgBelastungen).center());
  QOpenGLWidget* view = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        for (QOpenGLWidget* w : window->findChildren<QOpenGLWidget*>()) {
          if (w->isVisible()) view = w;
        }
        return view != nullptr && !window->Blending();
      },
      10000);
  if (!shown || view == nullptr) {
    state.SkipWithError("no visible 3D view");
    return;
  }
  QTest::qWait(300);
  auto* edit = window->Belastungen()->edtD[0];
  int i = 0;
  for (auto _ : state) {
    // As the user types: a click into N_d, all of its text selected, the
    // new value typed; the time runs from Return (which commits it and
    // moves on to the next field) until the view has presented the frame
    // that follows the change.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::number(10 + (i++ % 2)));
    QApplication::processEvents();
    const QString before = window->Summary();
    QEventLoop loop;
    const auto done = QObject::connect(view, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    QTest::keyClick(edit, Qt::Key_Return);
    loop.exec();
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) * 1e-9);
    QObject::disconnect(done);
    benchmark::DoNotOptimize(before);
    if (edit->hasFocus()) {
      state.SkipWithError("Return did not commit the value and move on");
      return;
    }
  }
  if (window->Backend().FehlerListe().Count() > 0) state.SkipWithError("the design did not run");
}
BENCHMARK(TypedValueToUtilisation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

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
