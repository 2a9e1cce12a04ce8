/*
 * Replays the items of one archive page onto a QPainter in their stored order, so a later item
 * covers an earlier one. The painter is scaled once, and from there on positions, pen widths and
 * corner radii are given in micrometres. Font and picture indexes are checked before use, and the
 * decoded images come from the PagePictures object handed in or built by the constructor. The
 * archive is held by reference and must outlive the painter.
 */
#include "report/page_painter.h"

#include <QBrush>
#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>
#include <variant>

#include "report/text_metrics.h"

namespace velta::report {
namespace {

QColor Colour(uint32_t argb) { return QColor::fromRgba(argb); }

}  // namespace

PagePainter::PagePainter(const Archive& archive, std::shared_ptr<const PagePictures> pictures)
    : archive_(archive), pictures_(pictures ? std::move(pictures) : std::make_shared<const PagePictures>(archive)) {}

// An inch has 25400 micrometres: at 96 dpi the scale is about 0.00378, which makes a page 210000
// wide about 794 pixels wide.
double PagePainter::DeviceScale(const QPaintDevice& device) { return device.logicalDpiX() / 25400.0; }

void PagePainter::paint(QPainter& painter, int index, double scale) {
  if (index < 0 || static_cast<size_t>(index) >= archive_.pages.size()) return;
  const ArchivePage& page = archive_.pages[static_cast<size_t>(index)];
  // The PDF export paints page after page with one painter; without this save and the restore
  // below, the scale would multiply from page to page.
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const auto& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      if (t->font >= archive_.fonts.size()) continue;
      painter.setFont(ReportFont(FontKey{archive_.fonts[t->font], t->size, t->style}));
      painter.setPen(Colour(t->colour));
      painter.drawText(QPointF(t->x, t->baseline), QString::fromStdU16String(t->text));
    } else if (const auto* p = std::get_if<PictureItem>(&item)) {
      if (p->picture >= archive_.pictures.size()) continue;
      const QImage& image = pictures_->image(p->picture);
      if (!image.isNull()) painter.drawImage(QRectF(p->x, p->y, p->width, p->height), image);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      QPen pen(Colour(l->colour));
      pen.setWidthF(l->penWidth);
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
    } else if (const auto* s = std::get_if<ShapeItem>(&item)) {
      // The layout stores an invisible pen as width -1. Width 0 still draws, as Qt's hairline pen.
      if (s->penWidth < 0) {
        painter.setPen(Qt::NoPen);
      } else {
        QPen pen(Colour(s->penColour));
        pen.setWidthF(s->penWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
      }
      // The layout stores an invisible brush as colour 0, whose alpha is 0, so a fully transparent
      // brush means no fill.
      painter.setBrush(qAlpha(s->brushColour) ? QBrush(Colour(s->brushColour)) : QBrush(Qt::NoBrush));
      const QRectF r(s->x, s->y, s->width, s->height);
      switch (s->kind) {
        case ShapeKind::Rectangle: painter.drawRect(r); break;
        case ShapeKind::RoundRect: painter.drawRoundedRect(r, 2000, 2000); break;
        case ShapeKind::Ellipse: painter.drawEllipse(r); break;
      }
    }
  }
  painter.restore();
}

}  // namespace velta::report
