// The design views in the main window on a real display: a designed sample
// project (an anchor that fails under its loads) in 3D and in 2D, grabbed to
// PNG files kept with the test output and checked coarsely: the views are
// drawn (plate and anchors in their colours), the utilisation panel shows a
// red value.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTreeWidget>

#include <cstdlib>

#include "app/main/anchor_list_panel.h"
#include "app/main/sortable_list.h"
#include "app/main/utilisation_panel.h"
#include "app_fixture.h"

namespace velta::app {
namespace {

class DesignViewShots : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    }
    MainWindowTest::SetUp();
  }
};

struct Farben {
  int drawn = 0;     // not white
  int bluish = 0;    // the plate's metal
  int yellowish = 0; // the anchors' metal
  int grey = 0;      // the concrete
};

Farben Zaehle(const QImage& img) {
  Farben f;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 245 && c.green() > 245 && c.blue() > 245) continue;
      ++f.drawn;
      if (c.blue() > c.red() + 12 && c.blue() > 60) ++f.bluish;
      if (c.red() > c.blue() + 12 && c.green() > c.blue() + 8) ++f.yellowish;
      if (std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 12 && c.red() > 150 && c.red() < 235)
        ++f.grey;
    }
  return f;
}

TEST_F(DesignViewShots, DesignedProjectIn3DAnd2D) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  Open();
  W().move(0, 0);
  W().resize(1280, 900);
  auto& b = W().Backend();
  // Loads that the small anchor cannot carry.
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(21000);
  b.SetLastVx_d(6000);
  TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
  QTreeWidgetItem* m12 = nullptr;
  for (auto* item : list->VisibleItems())
    if (item->text(0) == QStringLiteral("SAMPLE EA M12")) m12 = item;
  ASSERT_NE(m12, nullptr);
  list->SelectRow(m12);
  W().SelectTab(pgGeometrie);
  QApplication::processEvents();

  // The failing design: a red value in the utilisation panel.
  TfrmBemessung* panel = W().DuebelAuswahl()->Bemessung();
  ASSERT_TRUE(panel->TableShown());
  int red_row = -1;
  for (int r = 0; r < 10; ++r)
    if (panel->RowRed(r)) red_row = r;
  ASSERT_GE(red_row, 0);

  struct Shot {
    const char* file;
    bool raum;
  };
  for (const Shot& s : {Shot{"design_view_3d.png", true}, Shot{"design_view_2d.png", false}}) {
    SCOPED_TRACE(s.file);
    if (s.raum) {
      W().SetAnsicht3D();
    } else {
      W().SetAnsicht2D();
    }
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + QLatin1String(s.file)));
    // Each shown view: drawn, with the plate and the anchors in their colours.
    for (QWidget* host : {W().pnlGrafikTop, W().pnlGrafikBottom}) {
      if (!host->isVisible()) continue;
      const QRect r(host->mapTo(&W(), QPoint(0, 0)), host->size());
      const Farben f = Zaehle(shot.copy(r));
      const int area = r.width() * r.height();
      const std::string name = host->objectName().toStdString();
      EXPECT_GT(f.drawn, area / 100) << name;
      EXPECT_LT(f.drawn, area * 9 / 10) << name;
      // The anchors' metal, the member's concrete and the plate's metal in
      // every view: lit from above, the plan's faces must not wash out to
      // the background's white.
      EXPECT_GT(f.yellowish, 10) << name;
      EXPECT_GT(f.grey, area / 50) << name;
      EXPECT_GT(f.bluish, 100) << name;
    }
    // The red utilisation cell.
    QTreeWidget* t = panel->vstAuslastung;
    const QImage cells = t->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < cells.height(); ++y)
      for (int x = 0; x < cells.width(); ++x) {
        const QColor c = cells.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
      }
    EXPECT_GT(red, 5);
  }
}

}  // namespace
}  // namespace velta::app
