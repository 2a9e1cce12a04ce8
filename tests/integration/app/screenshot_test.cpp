// The main window on a real display in each of the four languages: grabbed to
// a PNG kept with the test output and checked coarsely (the window is not
// blank, the top bar's colour is there, no caption is cut to "...").
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <cstdlib>

#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/widgets/colors.h"
#include "app/widgets/xp_bar.h"
#include "app/main/anchor_list_panel.h"
#include "app_fixture.h"
#include "design/registry_helpers.h"

namespace velta::app {
namespace {

class Screenshots : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    }
    MainWindowTest::SetUp();
  }
};

// Texts of one page's bars and labels that do not fit their space.
QStringList CutCaptions(QWidget* root) {
  QStringList cut;
  for (auto* bar : root->findChildren<TKRMXPBar*>()) {
    if (!bar->isVisible()) continue;
    const int room = bar->width() - 6 - (bar->RollButtonShown() ? 28 : 3);
    if (bar->fontMetrics().horizontalAdvance(bar->Caption()) > room) cut << bar->Caption();
  }
  for (auto* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->wordWrap() || label->textFormat() == Qt::RichText) continue;
    if (label->text().isEmpty()) continue;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->width() + 1) cut << label->text();
  }
  for (auto* button : root->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    if (button->sizeHint().width() > button->width() + 1) cut << button->text();
  }
  return cut;
}

TEST_F(Screenshots, MainWindowInEachLanguage) {
  ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const char* codes[4] = {"de", "en", "bg", "da"};
  const int pages[4] = {pgGeometrie, pgBelastungen, pgMaterialien, pgProfil};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    design::WriteLanguage(language);
    Open();
    W().move(0, 0);
    for (int p = 0; p < 4; ++p) {
      W().SelectTab(pages[p]);
      QApplication::processEvents();
      const QImage shot = W().grab().toImage();
      const QString file = QStringLiteral("%1/main_%2_%3.png").arg(dir, QLatin1String(codes[language])).arg(p);
      ASSERT_TRUE(shot.save(file)) << file.toStdString();
      // Not blank: many colours; the top bar's colour present.
      QSet<QRgb> colours;
      for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
      EXPECT_GT(colours.size(), 20);
      EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, 10)).rgb(), BgrColor(kBarColour).rgb());
      // Every text is there and none is cut.
      const QStringList cut = CutCaptions(W().centralWidget());
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
      for (int t = 0; t < 6; ++t) {
        EXPECT_FALSE(W().tbbTableiste->tabText(t).isEmpty());
        // Every tab lies whole inside the tab bar: no scrolling, no cut.
        EXPECT_TRUE(W().tbbTableiste->rect().contains(W().tbbTableiste->tabRect(t))) << t;
      }
    }
    window_.reset();
  }
}

// A design as a user types it: an anchor, characteristic loads and a
// stand-off installation with a lever arm; the loads page and the summary.
TEST_F(Screenshots, TypedDesignInEnglish) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  Open();
  W().move(0, 0);
  TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
  ASSERT_FALSE(list->VisibleItems().empty());
  list->SelectRow(list->VisibleItems().front());
  auto* l = W().Belastungen();
  W().SelectTab(pgBelastungen);
  l->cmbLastArt->setCurrentIndex(1);
  emit l->cmbLastArt->activated(1);
  auto type = [](NumberEdit* e, const char* text) {
    e->setText(QString::fromLatin1(text));
    emit e->editingFinished();
  };
  type(l->edtG[0], "8");
  type(l->edtQ[0], "4");
  type(l->edtG[1], "2");
  l->chkKeineAbstandsmontage->click();
  type(l->edtAbstand, "10");
  QApplication::processEvents();
  const QImage shot = W().grab().toImage();
  ASSERT_TRUE(shot.save(dir + QStringLiteral("/design_en_loads.png")));
  EXPECT_TRUE(W().Summary().contains(QStringLiteral("Tensile force"))) << W().Summary().toStdString();
  const QStringList cut = CutCaptions(W().centralWidget());
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
  // No two input fields of the page overlap.
  const auto edits = l->findChildren<NumberEdit*>();
  for (auto* a : edits) {
    for (auto* b : edits) {
      if (a == b || !a->isVisible() || !b->isVisible()) continue;
      const QRect ra(a->mapTo(l, QPoint(0, 0)), a->size());
      const QRect rb(b->mapTo(l, QPoint(0, 0)), b->size());
      EXPECT_FALSE(ra.intersects(rb)) << a->objectName().toStdString() << " " << b->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace velta::app
