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
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QScrollArea>
#include <cstdlib>

#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/widgets/colors.h"
#include "app/widgets/xp_bar.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/product_choice.h"
#include "app/main/results_table.h"
#include "app/main/print/form_ausdruck_menue.h"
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
  const int pages[5] = {pgGeometrie, pgBelastungen, pgMaterialien, pgProfil, pgProjektinfo};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    design::WriteLanguage(language);
    Open();
    W().move(0, 0);
    for (int p = 0; p < 5; ++p) {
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

// The first control inside `content` that Tab stops at.
QWidget* FirstField(QWidget* content) {
  for (QWidget* w = content->nextInFocusChain(); w != content; w = w->nextInFocusChain()) {
    if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  }
  return nullptr;
}

// Every control of a tab chain looks different with the focus than without
// (the zero-width Next and Back stand-ins light up their buttons).
void ExpectFocusShown(TFormDuebelbemessung& w, const std::vector<QWidget*>& chain) {
  for (QWidget* c : chain) {
    SCOPED_TRACE(c->objectName().toStdString());
    QWidget* shown = c == w.btnWeiterTab ? w.btnWeiter : c == w.btnZurueckTab ? w.btnZurueck : c;
    c->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage with = shown->grab().toImage();
    w.pnlEingabe->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const QImage without = shown->grab().toImage();
    EXPECT_NE(with, without);
  }
}

// The keyboard's way through every input page: from the last field Tab goes
// to Next, then Back (where there is a page before), the anchor filter and
// the anchor list, and round to the page's first field; every control on the
// way shows that it has the focus (its picture with the focus differs from
// its picture without), and no Tab is swallowed by a field.
TEST_F(Screenshots, TabOrderReachesNextAndEveryControlShowsItsFocus) {
  inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  Open();
  W().move(0, 0);
  W().activateWindow();
  QApplication::processEvents();
  const int pages[5] = {pgProjektinfo, pgMaterialien, pgGeometrie, pgProfil, pgBelastungen};
  for (int page : pages) {
    SCOPED_TRACE(page);
    W().SelectTab(page);
    QApplication::processEvents();
    // The first field of the page.
    QWidget* content = static_cast<QScrollArea*>(W().pglEingabe->currentWidget())->widget();
    QWidget* first = FirstField(content);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::vector<QWidget*> chain;
    for (int i = 0; i < 80; ++i) {
      QWidget* f = QApplication::focusWidget();
      ASSERT_NE(f, nullptr);
      if (!chain.empty() && f == chain.front()) break;
      ASSERT_EQ(std::count(chain.begin(), chain.end(), f), 0) << "Tab kept in " << f->objectName().toStdString();
      chain.push_back(f);
      QTest::keyClick(f, Qt::Key_Tab);
      QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), chain.front()) << "Tab does not come round";
    // Where the page's fields end: Next, Back, the filter, the list.
    const auto next = std::find(chain.begin(), chain.end(), W().btnWeiterTab);
    ASSERT_NE(next, chain.end());
    ASSERT_NE(next, chain.begin());
    EXPECT_TRUE(content->isAncestorOf(*(next - 1)));
    std::vector<QWidget*> tail(next, chain.end());
    std::vector<QWidget*> expected = {W().btnWeiterTab};
    if (W().btnZurueckTab->isEnabled()) expected.push_back(W().btnZurueckTab);
    expected.push_back(W().DuebelAuswahl()->btnFilter);
    expected.push_back(W().DuebelAuswahl()->vstDuebelListe);
    EXPECT_EQ(tail, expected);
    ExpectFocusShown(W(), chain);
  }
  // The results and the printout page: Tab comes round, every control shows
  // its focus.
  W().Backend().SetLastN_d(8000);
  W().Backend().SetLastVx_d(3000);
  W().SelectTab(pgErgebnisse);
  auto* table = W().Ergebnisse()->vstErgebnisse;
  ASSERT_GT(table->topLevelItemCount(), 0);
  table->SelectRow(table->topLevelItem(0));
  for (int page : {pgErgebnisse, pgAusdruck}) {
    SCOPED_TRACE(page);
    W().SelectTab(page);
    QApplication::processEvents();
    // The progress window of the page took the activation for a moment.
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W(), 10000));
    QWidget* start = page == pgErgebnisse ? static_cast<QWidget*>(table) : FirstField(W().pglEingabe->currentWidget());
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::vector<QWidget*> chain;
    for (int i = 0; i < 80; ++i) {
      QWidget* f = QApplication::focusWidget();
      ASSERT_NE(f, nullptr);
      if (std::count(chain.begin(), chain.end(), f)) break;
      chain.push_back(f);
      QTest::keyClick(f, Qt::Key_Tab);
      QApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), chain.front()) << "Tab does not come round";
    EXPECT_GE(chain.size(), 3u);
    ExpectFocusShown(W(), chain);
  }
}

// A design as a user types it: an anchor, characteristic loads and a
// stand-off installation with a lever arm; the loads page and the summary.
TEST_F(Screenshots, TypedDesignInEnglish) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  Open();
  W().move(0, 0);
  // The first anchor of the catalogue.
  ASSERT_GT(W().Backend().DuebelListe().Anzahl(), 0);
  W().DuebelAuswahl()->WaehleDuebel(W().Backend().DuebelListe().Record(0).GUID());
  ASSERT_TRUE(W().Backend().Duebel());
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

// The anchor list with its utilisation panel, and the results page with the
// product choice and the results table, in each language: grabbed to PNG
// files and checked coarsely (nothing cut, the table filled, a failing
// design's utilisation in red).
TEST_F(Screenshots, AnchorListAndResultsInEachLanguage) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  // The sample pictures beside the catalogue.
  const auto bilder = std::filesystem::path(VELTA_SAMPLE_DATEN_DIR).parent_path() / "Bilder";
  for (const auto& entry : std::filesystem::directory_iterator(bilder)) {
    std::filesystem::copy_file(entry.path(), inst_.Shared(platform::SharedFolder::Bilder) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const char* codes[4] = {"de", "en", "bg", "da"};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    design::WriteLanguage(language);
    Open();
    W().move(0, 0);
    auto& b = W().Backend();
    // Loads that the small anchors cannot carry.
    b.SetLastArt(design::laBemessung);
    b.SetLastN_d(21000);
    b.SetLastVx_d(6000);
    TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
    QTreeWidgetItem* m12 = nullptr;
    for (auto* item : list->VisibleItems()) {
      if (item->text(0) == QStringLiteral("SAMPLE EA M12")) m12 = item;
    }
    ASSERT_NE(m12, nullptr);
    list->SelectRow(m12);
    EXPECT_FALSE(W().DuebelAuswahl()->imgDuebel->pixmap().isNull());
    W().SelectTab(pgGeometrie);
    QApplication::processEvents();
    QImage shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/anchor_list_%2.png").arg(dir, QLatin1String(codes[language]))));
    QStringList cut = CutCaptions(W().pnlDuebel);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(W().Summary().isEmpty());

    // The filter pop-up.
    W().DuebelAuswahl()->btnFilterClick();
    QApplication::processEvents();
    auto* filter = W().DuebelAuswahl()->Filter();
    ASSERT_TRUE(filter->isVisible());
    ASSERT_TRUE(filter->grab().toImage().save(QStringLiteral("%1/anchor_filter_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(filter);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    filter->hide();

    W().SelectTab(pgErgebnisse);
    QApplication::processEvents();
    shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/results_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(W().pglEingabe);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    // Every row filled; an overloaded row's utilisation is drawn in red.
    auto* table = W().Ergebnisse()->vstErgebnisse;
    ASSERT_GT(table->topLevelItemCount(), 3);
    QTreeWidgetItem* overloaded = nullptr;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      for (int c = 0; c < 6; ++c) EXPECT_FALSE(item->text(c).isEmpty()) << i << " " << c;
      const TErgebnisZeile* z = W().Ergebnisse()->ZeileOf(item);
      if (z->Ok && z->Auslastung > 1.0 && item != table->currentItem()) overloaded = item;
    }
    ASSERT_NE(overloaded, nullptr);
    QRect cell = table->visualItemRect(overloaded);
    cell.setLeft(table->header()->sectionViewportPosition(4));
    cell.setWidth(table->header()->sectionSize(4));
    const QImage cells = table->viewport()->grab(cell).toImage();
    int red = 0;
    for (int y = 0; y < cells.height(); ++y)
      for (int x = 0; x < cells.width(); ++x) {
        const QColor c = cells.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
      }
    EXPECT_GT(red, 5);

    // A bonded anchor: the rod list and the cartridge values.
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      if (item->text(0) == QStringLiteral("SAMPLE BA M16")) table->SelectRow(item);
    }
    QApplication::processEvents();
    EXPECT_FALSE(W().ProduktAuswahl()->pnlProdukt2->isHidden());
    EXPECT_FALSE(W().ProduktAuswahl()->imgProdukt1->pixmap().isNull());
    EXPECT_FALSE(W().ProduktAuswahl()->imgProdukt2->pixmap().isNull());
    shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/results_bonded_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(W().pglEingabe);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    window_.reset();
  }
}

}  // namespace
}  // namespace velta::app
