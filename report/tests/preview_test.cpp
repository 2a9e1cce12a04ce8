/*
 * Drives a real preview widget over a three-page archive and checks its scale, current page,
 * scroll bar and page images. A fresh view is built for each test and starts on page 1 with the
 * whole page in sight. Zoom sets the scale, the scale decides whether there is anything to scroll,
 * and wheel steps turn the page only once scrolling has run out.
 */
#include "report/preview/report_preview.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>

namespace velta::report {
namespace preview_test {
namespace {

// Lengths are in micrometres, so the word sits 20 mm from the left and 30 mm down an A4 page. Its
// font index 0 points at the single entry of the font list.
std::shared_ptr<Archive> Pages(int n) {
  auto a = std::make_shared<Archive>();
  a->fonts = {u"Liberation Sans"};
  for (int i = 0; i < n; ++i) {
    ArchivePage p{210000, 297000, {}};
    p.items.push_back(TextItem{20000, 30000, 0, 1200, 0, 0xFF000000, u"Page"});
    a->pages.push_back(p);
  }
  return a;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(500, 400);
    view.setArchive(Pages(3));
    view.show();
  }
  int Scroll() { return view.verticalScrollBar()->value(); }
  int ScrollMax() { return view.verticalScrollBar()->maximum(); }
  ReportPreview view;
};

TEST_F(Preview, ZoomsToWholePagePageWidthAndRealSize) {
  // 20 pixels of each dimension stay free around the page; the smaller ratio wins, so that neither
  // side overflows.
  const QSize vp = view.viewport()->size();
  EXPECT_EQ(view.zoom(), ReportPreview::Zoom::WholePage);
  EXPECT_DOUBLE_EQ(view.scale(), std::min((vp.width() - 20) / 210000.0, (vp.height() - 20) / 297000.0));
  EXPECT_EQ(ScrollMax(), 0);
  view.setZoom(ReportPreview::Zoom::PageWidth);
  // The viewport is asked again, since a vertical scroll bar that appears can narrow it.
  EXPECT_DOUBLE_EQ(view.scale(), (view.viewport()->width() - 20) / 210000.0);
  EXPECT_GT(ScrollMax(), 0);
  view.setZoom(ReportPreview::Zoom::Percent100);
  // An inch is 25400 micrometres: at 96 dpi the A4 page becomes 210000 * 96 / 25400 = 793.7,
  // rounded to 794 pixels.
  EXPECT_DOUBLE_EQ(view.scale(), view.logicalDpiX() / 25400.0);
  EXPECT_EQ(view.pageImage(1).width(), static_cast<int>(std::lround(210000 * view.scale())));
}

TEST_F(Preview, NavigatesAndStopsAtTheEnds) {
  QSignalSpy changed(&view, &ReportPreview::pageChanged);
  EXPECT_EQ(view.currentPage(), 1);
  view.previousPage();
  EXPECT_EQ(view.currentPage(), 1);
  view.nextPage();
  view.nextPage();
  EXPECT_EQ(view.currentPage(), 3);
  view.nextPage();
  EXPECT_EQ(view.currentPage(), 3);
  view.firstPage();
  view.lastPage();
  view.goToPage(99);
  EXPECT_EQ(view.currentPage(), 3);
  view.goToPage(2);
  // Only real changes signal: 2, 3, 1, 3 and 2. The calls stopped at an end, goToPage(99) among
  // them, add nothing.
  EXPECT_EQ(changed.count(), 5);
  EXPECT_EQ(changed.takeLast().at(0).toInt(), 2);
}

TEST_F(Preview, WheelScrollsAndTurnsPagesAtTheEnds) {
  view.setZoom(ReportPreview::Zoom::PageWidth);
  const int max = ScrollMax();
  // Leaves room for a full 40-pixel step that ends short of the bottom.
  ASSERT_GT(max, 80);
  view.wheelStep(false);  // up at the top of the first page: nothing
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_EQ(Scroll(), 0);
  view.wheelStep(true);
  EXPECT_EQ(Scroll(), 40);
  while (Scroll() < max) view.wheelStep(true);
  // The step that reaches the bottom does not turn the page; that takes one more.
  EXPECT_EQ(view.currentPage(), 1);
  view.wheelStep(true);  // at the bottom: the next page from its top
  EXPECT_EQ(view.currentPage(), 2);
  EXPECT_EQ(Scroll(), 0);
  view.wheelStep(false);  // at the top: the previous page from its bottom
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_EQ(Scroll(), max);
  view.lastPage();
  while (Scroll() < max) view.wheelStep(true);
  view.wheelStep(true);  // the bottom of the last page: nothing
  EXPECT_EQ(view.currentPage(), 3);
  EXPECT_EQ(Scroll(), max);
}

TEST_F(Preview, KeepsRenderedPages) {
  const QImage first = view.pageImage(1);
  // Equal cache keys mean both calls share one image, not two equal renderings.
  EXPECT_EQ(view.pageImage(1).cacheKey(), first.cacheKey());
  view.setZoom(ReportPreview::Zoom::PageWidth);
  EXPECT_NE(view.pageImage(1).cacheKey(), first.cacheKey());
  // The page is drawn: dark pixels of its text on white.
  const QImage page = view.pageImage(1);
  bool ink = false;
  for (int y = 0; y < page.height() && !ink; ++y)
    for (int x = 0; x < page.width() && !ink; ++x) ink = qGray(page.pixel(x, y)) < 100;
  EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace preview_test
}  // namespace velta::report
