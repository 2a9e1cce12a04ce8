/*
 * Shows one page of an archive in a scroll area, rendering it through a PagePainter into an image
 * that paintEvent copies to the viewport. Navigation ends in showPage, which sets the page, then
 * the scroll range, then the scroll position. The scale depends on the zoom, the viewport and the
 * current page, and the image cache is keyed by page number alone, so whatever changes the scale
 * must drop the cache.
 */
#include "report/preview/report_preview.h"

#include <QColor>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "report/page_painter.h"

namespace velta::report {
namespace {

constexpr int kMargin = 10;     // pixels of ground around the page
constexpr int kWheelStep = 40;  // pixels per wheel notch
constexpr size_t kCachedPages = 6;
const QColor kGround(0x6F, 0x6F, 0x6F);

}  // namespace

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setSingleStep(kWheelStep);
  viewport()->setAutoFillBackground(false);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setArchive(std::shared_ptr<const Archive> archive, std::shared_ptr<const PagePictures> pictures) {
  archive_ = std::move(archive);
  // The painter refers to the archive without owning it, so the two are replaced together.
  painter_ = archive_ ? std::make_unique<PagePainter>(*archive_, std::move(pictures)) : nullptr;
  dropCache();
  // Page 0 makes showPage see a change, so pageChanged is sent for page 1 even when page 1 of the
  // former archive was showing.
  page_ = 0;
  showPage(pageCount() > 0 ? 1 : 0, false);
}

int ReportPreview::pageCount() const { return archive_ ? static_cast<int>(archive_->pages.size()) : 0; }

double ReportPreview::scale() const {
  if (page_ < 1 || !archive_) return logicalDpiX() / 25400.0;
  const ArchivePage& p = archive_->pages[static_cast<size_t>(page_ - 1)];
  const QSize view = viewport()->size();
  // A view 820 pixels wide leaves 800 for a page of 210000, a scale of about 0.0038. The lower
  // limit of 1 keeps the scale above zero in a tiny view.
  const double width_fit = std::max(1, view.width() - 2 * kMargin) / static_cast<double>(p.width);
  switch (zoom_) {
    case Zoom::WholePage:
      return std::min(width_fit, std::max(1, view.height() - 2 * kMargin) / static_cast<double>(p.height));
    case Zoom::PageWidth: return width_fit;
    case Zoom::Percent100: break;
  }
  return logicalDpiX() / 25400.0;
}

QSize ReportPreview::pageSizePixels() const {
  if (page_ < 1 || !archive_) return {};
  const ArchivePage& p = archive_->pages[static_cast<size_t>(page_ - 1)];
  // Rounded as in pageImage, so that the scroll range matches the image drawn.
  const double s = scale();
  return QSize(std::max(1, static_cast<int>(std::lround(p.width * s))),
               std::max(1, static_cast<int>(std::lround(p.height * s))));
}

void ReportPreview::setZoom(Zoom zoom) {
  zoom_ = zoom;
  dropCache();
  updateScrollRange();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void ReportPreview::goToPage(int page) {
  if (pageCount() == 0) return;
  showPage(std::clamp(page, 1, pageCount()), false);
}
void ReportPreview::firstPage() { goToPage(1); }
void ReportPreview::previousPage() {
  if (page_ > 1) goToPage(page_ - 1);
}
void ReportPreview::nextPage() {
  if (page_ < pageCount()) goToPage(page_ + 1);
}
void ReportPreview::lastPage() { goToPage(pageCount()); }

// The order matters: the range follows from the size of page_, and the bar clamps a value to its
// range, so `at_bottom` needs the new maximum. The signal goes last, when listeners can already
// read the new state.
void ReportPreview::showPage(int page, bool at_bottom) {
  const bool changed = page != page_;
  page_ = page;
  updateScrollRange();
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(at_bottom ? bar->maximum() : 0);
  viewport()->update();
  if (changed) emit pageChanged(page_);
}

// A step that reaches an end stops there, and only the next notch turns the page. With a range of
// 100 the bar goes to 40, 80 and 100, and the fourth notch down shows the next page.
void ReportPreview::wheelStep(bool down) {
  if (page_ < 1) return;
  QScrollBar* bar = verticalScrollBar();
  if (down) {
    if (bar->value() < bar->maximum()) {
      bar->setValue(bar->value() + kWheelStep);
    } else if (page_ < pageCount()) {
      showPage(page_ + 1, false);
    }
  } else {
    if (bar->value() < 1) {
      if (page_ >= 2) showPage(page_ - 1, true);
    } else {
      bar->setValue(bar->value() - kWheelStep);
    }
  }
  viewport()->update();
}

void ReportPreview::updateScrollRange() {
  const QSize page = pageSizePixels();
  const QSize view = viewport()->size();
  // The range is what the page and its two margins exceed the view by: a page 1000 high in a view
  // of 600 scrolls over 420.
  verticalScrollBar()->setRange(0, std::max(0, page.height() + 2 * kMargin - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kMargin - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
}

void ReportPreview::dropCache() { cache_.clear(); }

QImage ReportPreview::pageImage(int page) {
  if (!archive_ || page < 1 || page > pageCount()) return {};
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == page) {
      // A hit moves to the front, which keeps the entry unused for longest at the back, where the
      // trimming below takes it.
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
  }
  const ArchivePage& p = archive_->pages[static_cast<size_t>(page - 1)];
  const double s = scale();
  QImage image(std::max(1, static_cast<int>(std::lround(p.width * s))),
               std::max(1, static_cast<int>(std::lround(p.height * s))), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // This painter ends with its block, before the image is shared with the cache.
    QPainter painter(&image);
    painter_->paint(painter, page - 1, s);
  }
  cache_.emplace_front(page, image);
  if (cache_.size() > kCachedPages) cache_.pop_back();
  return image;
}

void ReportPreview::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), kGround);
  if (page_ >= 1) {
    const QImage image = pageImage(page_);
    // A page that fits with its margins is centred; a wider one starts at the margin and moves
    // left with the scroll bar.
    const int x = image.width() + 2 * kMargin <= viewport()->width() ? (viewport()->width() - image.width()) / 2
                                                                     : kMargin - horizontalScrollBar()->value();
    const int y = kMargin - verticalScrollBar()->value();
    painter.drawImage(x, y, image);
  }
  if (hasFocus()) {
    // The preview takes the page keys: a frame shows that it has the focus.
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the pen's width of 2 falls on each side of the line, so an inset of 1 keeps the
    // frame inside the viewport.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
  }
}

void ReportPreview::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ReportPreview::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // At 100 % the scale does not depend on the viewport, so the rendered pages stay valid.
  if (zoom_ != Zoom::Percent100) dropCache();
  updateScrollRange();
}

void ReportPreview::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 per wheel notch, and finer devices send less. The rest is carried over, so four
  // events of 30 make one step.
  wheel_rest_ += event->angleDelta().y();
  while (wheel_rest_ <= -120) {
    wheel_rest_ += 120;
    wheelStep(true);
  }
  while (wheel_rest_ >= 120) {
    wheel_rest_ -= 120;
    wheelStep(false);
  }
  event->accept();
}

void ReportPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageUp: previousPage(); break;
    case Qt::Key_PageDown: nextPage(); break;
    case Qt::Key_Home: firstPage(); break;
    case Qt::Key_End: lastPage(); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace velta::report
