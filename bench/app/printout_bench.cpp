// Opening the printout in the main window, as the user sees it: the shown
// window on the staged sample installation (its libraries, the report
// library included, pictures and settings), its own report content
// (numbers, drawings, pictures), a load typed into the loads page and an
// anchor chosen with a click in the results table, which shows the
// printout tab. The time runs from a mouse click on the printout tab to the
// last change of the window's pixels on the screen (grabbed every few
// milliseconds) before they hold still with the preview showing a white
// page. Needs a display (xvfb-run -a).
//   PrintoutFirstOpening: the first opening of a program, clicked as soon as
//     the printout tab can be clicked (it is on screen), with nothing made
//     ahead meanwhile: each iteration runs this benchmark program again as
//     a process of its own (PrintoutOpeningOfThisProcess), so that nothing
//     of an earlier opening is kept (libraries, fonts, off-screen context,
//     formula pictures).
//   PrintoutLaterOpening: the openings after the first in one window, each
//     after going back to the loads page with nothing changed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/main_window.h"
#include "app/main/results_table.h"
#include "app/main/sortable_list.h"
#include "app/print/form_ausdruck.h"
#include "app/widgets/message_service.h"
#include "app/widgets/user_format.h"
#include "bench/app/bench_application.h"
#include "platform/library_cache.h"
#include "platform/testing/temp_dir.h"
#include "report/preview/report_preview.h"

namespace {

// Where a child run writes its time (seconds, as text), and the installation
// it runs on.
constexpr const char* kResultVariable = "VELTA_BENCH_PRINTOUT_RESULT";
constexpr const char* kRootVariable = "VELTA_BENCH_PRINTOUT_ROOT";

// The sample installation as the build stages it (pictures, documents,
// libraries, settings), staged again into a temporary folder of its own.
class Stage {
 public:
  Stage() {
    QProcess p;
    p.start(QStringLiteral(VELTA_CMAKE_COMMAND),
            {QStringLiteral("-DMANIFEST=" VELTA_STAGE_MANIFEST), QStringLiteral("-DSTAGE_TO=") + Root(),
             QStringLiteral("-P"), QStringLiteral(VELTA_STAGE_SCRIPT)});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      error_ = "staging failed: " + p.readAllStandardError().toStdString();
    }
  }
  QString Root() const { return QString::fromStdString((dir_ / "root").string()); }
  const std::string& Error() const { return error_; }

 private:
  velta::testing::TempDir dir_;
  std::string error_;
};

QApplication& App() {
  QApplication& app = velta::bench::BenchApplication("bench_printout");
  // As the program sets them.
  static const bool once = [] {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    velta::platform::UniFormat() = velta::app::UserFormatSettings();
    return true;
  }();
  (void)once;
  return app;
}

QImage GrabWindow(const QWidget& w) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QPoint at = w.mapToGlobal(QPoint(0, 0));
  return screen->grabWindow(0, at.x(), at.y(), w.width(), w.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the preview's area of the window's picture shows a white page.
bool ShowsPage(const QImage& shot, const velta::app::TFormDuebelbemessung& w) {
  const QWidget* view = w.Ausdruck()->ppViewer1->viewport();
  if (!view->isVisible()) return false;
  const QPoint at = view->mapTo(&w, QPoint(0, 0));
  int white = 0;
  for (int y = at.y(); y < at.y() + view->height() && y < shot.height(); y += 4) {
    const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = at.x(); x < at.x() + view->width() && x < shot.width(); x += 4) {
      white += (row[x] & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    }
  }
  return white > 1000;
}

// Seconds from `t`'s start until the last change of the window's pixels
// before they hold still for `still_ms` (with the printout shown when
// `printout`); nullopt when that does not happen within 20 s.
std::optional<double> UntilStill(const velta::app::TFormDuebelbemessung& w, const QElapsedTimer& t, bool printout,
                                 int still_ms = 400) {
  QImage last = GrabWindow(w);
  double last_change = 0;
  while (t.elapsed() < 20000) {
    QApplication::processEvents();
    QImage shot = GrabWindow(w);
    const double now = static_cast<double>(t.nsecsElapsed()) * 1e-9;
    if (shot != last) {
      last_change = now;
      last = std::move(shot);
    } else if (now - last_change > still_ms * 1e-3 && (!printout || ShowsPage(last, w))) {
      return last_change;
    }
    QThread::msleep(2);
  }
  return std::nullopt;
}

void ClickTab(velta::app::TFormDuebelbemessung& w, int index) {
  QTest::mouseClick(w.tbbTableiste, Qt::LeftButton, {}, w.tbbTableiste->tabRect(index).center());
}

// The shown main window on a staged installation (with settings, data and
// temporary folders of its own) with a verified design chosen with a click
// in the results table; the printout tab is there. `zurueck`: back on the
// loads page (for later openings); otherwise the printout tab is on screen
// and nothing has happened since (for the first opening).
class DesignedWindow {
 public:
  DesignedWindow(const QString& root, bool zurueck)
      : root_env_("VELTA_ROOT", root.toStdString()),
        config_env_("XDG_CONFIG_HOME", Made("config")),
        data_env_("XDG_DATA_HOME", Made("data")),
        tmp_env_("TMPDIR", Made("tmp")) {
    App();
    window_ = std::make_unique<velta::app::TFormDuebelbemessung>(messages_, QStringList{});
    auto& w = *window_;
    w.show();
    w.move(0, 0);
    QElapsedTimer t;
    t.start();
    UntilStill(w, t, false);
    // N_d = 12.5 kN typed into the loads page.
    ClickTab(w, velta::app::pgBelastungen);
    QLineEdit* nd = w.Belastungen()->edtD[0];
    nd->setText(QStringLiteral("12.5"));
    emit nd->editingFinished();
    // The results table, and in it a click on the row of a verified anchor.
    ClickTab(w, velta::app::pgErgebnisse);
    t.restart();
    UntilStill(w, t, false, 200);
    auto* table = w.Ergebnisse()->vstErgebnisse;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      const velta::app::TErgebnisZeile* z = w.Ergebnisse()->ZeileOf(item);
      if (z && z->Ok && z->Auslastung <= 1.0) {
        table->scrollToItem(item);
        QApplication::processEvents();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
        break;
      }
    }
    if (!w.tbbTableiste->isTabVisible(velta::app::pgAusdruck)) {
      error_ = "the printout tab is not shown";
      return;
    }
    if (zurueck) {
      ClickTab(w, velta::app::pgBelastungen);
      t.restart();
      UntilStill(w, t, false);
    } else {
      // The tab can be clicked as soon as the screen shows it.
      const QRect tab = w.tbbTableiste->tabRect(velta::app::pgAusdruck);
      const QRect wo(w.tbbTableiste->mapTo(&w, tab.topLeft()), tab.size());
      const QImage vorher = GrabWindow(w).copy(wo);
      QElapsedTimer bis;
      bis.start();
      while (bis.elapsed() < 5000 && GrabWindow(w).copy(wo) == vorher) {
        QApplication::processEvents();
        QThread::msleep(1);
      }
    }
  }
  ~DesignedWindow() {
    window_.reset();
    velta::platform::ProcessLibraryCache().UnloadAll();
  }
  velta::app::TFormDuebelbemessung& W() { return *window_; }
  const std::string& Error() const { return error_; }

  // Seconds from the click on the printout tab to the preview drawn.
  std::optional<double> Open() {
    QElapsedTimer t;
    t.start();
    ClickTab(*window_, velta::app::pgAusdruck);
    click_returned_ = static_cast<double>(t.nsecsElapsed()) * 1e-9;
    const std::optional<double> s = UntilStill(*window_, t, true);
    if (!window_->Ausdruck()->HasReport()) return std::nullopt;
    return s;
  }
  // Seconds from the click until its handling returned (the report built).
  double ClickReturned() const { return click_returned_; }
  // Back to the loads page, until the window holds still.
  void Back() {
    ClickTab(*window_, velta::app::pgBelastungen);
    QElapsedTimer t;
    t.start();
    UntilStill(*window_, t, false, 200);
  }

 private:
  std::string Made(const char* name) const {
    const std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p);
    return p.string();
  }

  velta::testing::TempDir dir_;
  velta::testing::ScopedEnv root_env_;
  velta::testing::ScopedEnv config_env_;
  velta::testing::ScopedEnv data_env_;
  velta::testing::ScopedEnv tmp_env_;
  velta::app::TQtMessageService messages_;
  std::unique_ptr<velta::app::TFormDuebelbemessung> window_;
  std::string error_;
  double click_returned_ = 0;
};

bool HasDisplay(benchmark::State& state) {
  if (qEnvironmentVariableIsSet("DISPLAY")) return true;
  state.SkipWithError("no display: run under xvfb-run -a");
  return false;
}

// The first opening of this process, once; its time goes to the file the
// variable names. Not measured on its own (an earlier benchmark of the same
// run would have opened a printout already).
void PrintoutOpeningOfThisProcess(benchmark::State& state) {
  const QString file = qEnvironmentVariable(kResultVariable);
  const QString root = qEnvironmentVariable(kRootVariable);
  if (file.isEmpty() || root.isEmpty()) {
    state.SkipWithError("run by PrintoutFirstOpening only");
    return;
  }
  if (!HasDisplay(state)) return;
  DesignedWindow d(root, false);
  for (auto _ : state) {
    const std::optional<double> s = d.Error().empty() ? d.Open() : std::nullopt;
    QFile out(file);
    if (s && out.open(QIODevice::WriteOnly)) out.write(QByteArray::number(*s, 'g', 9));
  }
}
BENCHMARK(PrintoutOpeningOfThisProcess)->Iterations(1);

// A display, the application and a staged installation; false (with the
// reason given to the benchmark) when one is missing.
bool Prepare(benchmark::State& state, std::optional<Stage>& stage) {
  if (!HasDisplay(state)) return false;
  App();
  stage.emplace();
  if (!stage->Error().empty()) {
    state.SkipWithError(stage->Error().c_str());
    return false;
  }
  return true;
}

void PrintoutFirstOpening(benchmark::State& state) {
  std::optional<Stage> stage;
  if (!Prepare(state, stage)) return;
  velta::testing::TempDir dir;
  const QString file = QString::fromStdString((dir.path() / "seconds").string());
  auto run = [&]() -> std::optional<double> {
    QFile::remove(file);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kResultVariable), file);
    env.insert(QString::fromLatin1(kRootVariable), stage->Root());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--benchmark_filter=^PrintoutOpeningOfThisProcess/")});
    if (!p.waitForFinished(120000)) {
      p.kill();
      return std::nullopt;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const double s = in.readAll().toDouble(&ok);
    return ok ? std::optional<double>(s) : std::nullopt;
  };
  // One run outside the measurement: the files in the page cache.
  run();
  for (auto _ : state) {
    const std::optional<double> s = run();
    if (!s) {
      state.SkipWithError("the printout was not shown");
      return;
    }
    state.SetIterationTime(*s);
  }
}
BENCHMARK(PrintoutFirstOpening)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void PrintoutLaterOpening(benchmark::State& state) {
  std::optional<Stage> stage;
  if (!Prepare(state, stage)) return;
  DesignedWindow d(stage->Root(), true);
  if (!d.Error().empty() || !d.Open()) {
    state.SkipWithError(d.Error().empty() ? "the printout was not shown" : d.Error().c_str());
    return;
  }
  double handled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.Back();
    state.ResumeTiming();
    const std::optional<double> s = d.Open();
    if (!s) {
      state.SkipWithError("the printout was not shown");
      return;
    }
    state.SetIterationTime(*s);
    handled += d.ClickReturned();
  }
  // Milliseconds of the click's handling (the report built, before drawing).
  state.counters["click_handled_ms"] = handled * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(PrintoutLaterOpening)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
