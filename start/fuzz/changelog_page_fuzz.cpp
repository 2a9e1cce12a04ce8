// The change-log page comes from the shared folder, which an update fills:
// any bytes are either shown by the window or refused with its message,
// within the window's time and memory budget, laid out to their end, drawn
// and scrolled through. What the page's rebuilding takes is within its
// limits, and the rebuilt page, read again, is rebuilt too and counts no
// more than the first time.
#include <QScrollBar>
#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/services/tests/test_installation.h"
#include "platform/testing/fuzz_target.h"
#include "start/changelog.h"
#include "start/fuzz/window_budget.h"

extern "C" const char* __asan_default_options();
extern "C" __attribute__((used)) const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

bool Within(const velta::start::RebuiltHtml& r, const velta::start::HtmlLimits& l) {
  const auto& n = r.nesting;
  const auto& c = r.counts;
  return n.depth <= l.depth && n.tables <= l.tables && c.elements <= l.elements && c.cells <= l.cells &&
         c.selectors <= l.selectors && c.longestWord <= l.wordLength && c.selectorWork <= l.selectorWork &&
         c.formats <= l.formats && c.pictures <= l.pictures && c.floats <= l.floats && c.pictureWork <= l.pictureWork &&
         c.anchors <= l.anchors && c.styleWork <= l.styleWork;
}

void CheckRebuilt(const QString& html) {
  using namespace velta::start;
  const HtmlLimits& limits = kChangelogLimits;
  const RebuiltHtml r = RebuildHtml(html, limits);
  if (!r.complete) {
    // Refused: no page, and a limit passed.
    if (!r.page.isEmpty() || Within(r, limits)) std::abort();
    return;
  }
  if (!Within(r, limits)) std::abort();
  const RebuiltHtml again = RebuildHtml(r.page, limits);
  if (!again.complete) std::abort();
  const auto& a = again.counts;
  const auto& b = r.counts;
  if (again.nesting.depth > r.nesting.depth || again.nesting.tables > r.nesting.tables) std::abort();
  if (a.elements > b.elements || a.cells > b.cells || a.selectors > b.selectors || a.longestWord > b.longestWord ||
      a.selectorWork > b.selectorWork || a.formats > b.formats || a.pictures > b.pictures || a.floats > b.floats ||
      a.pictureWork > b.pictureWork || a.anchors > b.anchors || a.styleWork > b.styleWork) {
    std::abort();
  }
}

// An installation of this process with one picture in the change-log
// folder, removed at the exit.
const velta::design::testing::TestInstallation& Installation() {
  static const velta::design::testing::TestInstallation inst;
  static const bool picture = [] {
    QImage bild(40, 30, QImage::Format_RGB32);
    bild.fill(Qt::blue);
    const auto file = inst.Shared(velta::platform::SharedFolder::Changelog) / "pic.png";
    if (!bild.save(QString::fromStdString(file.string()))) std::abort();
    return true;
  }();
  (void)picture;
  return inst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::start;
  fuzz::App("fuzz_changelog_page");
  SetChangelogLayoutProgram(VELTA_CHANGELOG_LAYOUT_PROGRAM);
  const auto& inst = Installation();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckRebuilt(QString::fromStdString(bytes));
  velta::design::testing::TestInstallation::WriteFile(
      inst.Shared(velta::platform::SharedFolder::Changelog) / "Changelog_eng.html", bytes);
  const fuzz::Budget budget;
  {
    TfrmChangelog log(1);
    log.WaitUntilDone();
    if (log.Loaded() == log.Refused()) std::abort();  // shown, or refused with its message
    log.show();
    QApplication::processEvents();
    QScrollBar* bar = log.wbMain->verticalScrollBar();
    bar->setValue(bar->maximum());
    log.wbMain->moveCursor(QTextCursor::End);
    log.wbMain->ensureCursorVisible();
    QApplication::processEvents();
    (void)log.wbMain->viewport()->grab();
    if (log.wbMain->DecodedPixels() > kMaxChangelogPicturePixels) std::abort();
  }
  budget.Check();
  return 0;
}
