// The report preview: one page at a time on a dark grey ground, zoomed to the
// whole page, the page width or 100 % (the page's real size on the screen),
// with page navigation and a vertical scroll bar. The mouse wheel scrolls by
// 40 pixels and turns the page at the ends: down at the bottom shows the next
// page from its top, up at the top shows the previous page from its bottom.
// Page Up, Page Down, Home and End turn pages. Rendered pages are kept in a
// small cache per page until the zoom, the size or the archive changes.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <list>
#include <memory>
#include <utility>

#include "report/format/archive.h"

namespace velta::report {

class PagePainter;
class PagePictures;

class ReportPreview : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Zoom { WholePage, PageWidth, Percent100 };

  explicit ReportPreview(QWidget* parent = nullptr);
  ~ReportPreview() override;

  // The archive's pictures decoded once for all its painters, when given;
  // else the preview decodes them.
  void setArchive(std::shared_ptr<const Archive> archive, std::shared_ptr<const PagePictures> pictures = nullptr);
  const Archive* archive() const { return archive_.get(); }

  int pageCount() const;
  int currentPage() const { return page_; }  // from 1; 0 without pages
  Zoom zoom() const { return zoom_; }
  // Device pixels per micrometre at the current zoom.
  double scale() const;

  void setZoom(Zoom zoom);
  void goToPage(int page);  // clamped to the pages there are
  void firstPage();
  void previousPage();
  void nextPage();
  void lastPage();
  // The wheel's steps: one notch down (true) or up (false).
  void wheelStep(bool down);

  // Renders the current page as shown (for tests and pictures of the preview).
  QImage pageImage(int page);

 signals:
  void pageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showPage(int page, bool at_bottom);
  void updateScrollRange();
  QSize pageSizePixels() const;
  void dropCache();

  std::shared_ptr<const Archive> archive_;
  std::unique_ptr<PagePainter> painter_;
  int page_ = 0;
  Zoom zoom_ = Zoom::WholePage;
  int wheel_rest_ = 0;
  std::list<std::pair<int, QImage>> cache_;  // most recent first
};

}  // namespace velta::report
