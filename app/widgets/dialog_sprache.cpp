/*
 * Builds the drop-down list of languages, lets it roll open under its button and paints the flag
 * icons. full_height_ holds the height of the open window, while slide_ changes only the real
 * height, so an opening ends at that size and a hide puts it back. A chosen row goes out through
 * OnSelect before the window hides, and hideEvent starts the timer that DropDown asks before it
 * opens again. LanguageFlag stands apart and needs no window.
 */
#include "app/widgets/dialog_sprache.h"

#include <QHideEvent>
#include <QPainter>

namespace velta::app {

TFormSprache::TFormSprache(QToolButton* button, bool supervisor, int current)
    : QWidget(button, Qt::Popup | Qt::FramelessWindowHint), button_(button) {
  setObjectName(QStringLiteral("FormSprache"));
  // A popup is a window of its own, and Qt does not hand the parent's font and palette down to a
  // window without this attribute.
  setAttribute(Qt::WA_WindowPropagation);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  lstSprache = new QListWidget(this);
  lstSprache->setObjectName(QStringLiteral("lstSprache"));
  lstSprache->setFrameShape(QFrame::NoFrame);
  lstSprache->setCursor(Qt::PointingHandCursor);
  lstSprache->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstSprache->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstSprache->setUniformItemSizes(true);
  QStringList names{QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Български")};
  if (supervisor) names << QStringLiteral("Dansk");
  for (const QString& n : names) {
    auto* item = new QListWidgetItem(n, lstSprache);
    item->setSizeHint(QSize(0, kItemHeight));
  }
  // Three languages give 3 * 13 + 2 = 41 pixels, four give 54. The 2 are one pixel above and one
  // below the list, where the black window shows as a frame.
  full_height_ = static_cast<int>(names.size()) * kItemHeight + 2;
  setFixedHeight(full_height_);
  SetItemIndex(current);
  timer_hiding_.setSingleShot(true);
  timer_hiding_.setInterval(kHidingMs);
  slide_.setDuration(kSlideMs);
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The list rolls open downwards: the window grows, the list stays put.
    setFixedHeight(v.toInt());
  });
  connect(lstSprache, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { lstSpracheClick(lstSprache->row(item)); });
}

// An index without a row, such as 3 when Danish is not offered, becomes -1 and leaves no row
// current.
void TFormSprache::SetItemIndex(int i) { lstSprache->setCurrentRow(i >= 0 && i < lstSprache->count() ? i : -1); }

bool TFormSprache::DropDown() {
  if (timer_hiding_.isActive() || isVisible()) return false;
  const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
  setFixedWidth(button_->width());
  // The list gets its final size before the window shrinks to 1 pixel, so the animation only
  // uncovers it.
  lstSprache->setGeometry(1, 1, button_->width() - 2, full_height_ - 2);
  move(below);
  setFixedHeight(1);
  show();
  activateWindow();
  lstSprache->setFocus();
  slide_.stop();
  slide_.setStartValue(1);
  slide_.setEndValue(full_height_);
  slide_.start();
  return true;
}

void TFormSprache::lstSpracheClick(int row) {
  if (row < 0 || row >= lstSprache->count()) return;
  lstSprache->setCurrentRow(row);
  selecting_ = true;
  // The owner is told while the list is still open; the hide afterwards starts the hiding span.
  if (OnSelect) OnSelect(row);
  selecting_ = false;
  hide();
}

void TFormSprache::hideEvent(QHideEvent* e) {
  slide_.stop();
  // A hide in the middle of the slide would otherwise leave the window at a partial height.
  setFixedHeight(full_height_);
  // Closed by losing the focus (or by a choice): the click that closed it
  // must not open it again.
  timer_hiding_.start();
  QWidget::hideEvent(e);
}

QIcon LanguageFlag(int index) {
  QPixmap pm(72, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect f(2, 2, 34, 20);
  switch (index) {
    case 0:
      p.fillRect(f.x(), f.y(), f.width(), 7, Qt::black);
      p.fillRect(f.x(), f.y() + 7, f.width(), 7, QColor(221, 0, 0));
      p.fillRect(f.x(), f.y() + 14, f.width(), 6, QColor(255, 206, 0));
      break;
    case 2:
      p.fillRect(f.x(), f.y(), f.width(), 7, Qt::white);
      p.fillRect(f.x(), f.y() + 7, f.width(), 7, QColor(0, 150, 110));
      p.fillRect(f.x(), f.y() + 14, f.width(), 6, QColor(214, 38, 18));
      break;
    case 3:
      p.fillRect(f, QColor(200, 16, 46));
      p.fillRect(f.x() + 10, f.y(), 4, f.height(), Qt::white);
      p.fillRect(f.x(), f.y() + 8, f.width(), 4, Qt::white);
      break;
    // An index without a flag of its own also lands here, and the letters below fall back to entry
    // 1, so 7 gives the same icon as 1.
    default:
      p.fillRect(f, QColor(1, 33, 105));
      p.setPen(QPen(Qt::white, 4));
      p.drawLine(f.topLeft(), f.bottomRight());
      p.drawLine(f.bottomLeft(), f.topRight());
      p.setPen(QPen(QColor(200, 16, 46), 2));
      p.drawLine(f.topLeft(), f.bottomRight());
      p.drawLine(f.bottomLeft(), f.topRight());
      p.fillRect(f.x(), f.y() + 7, f.width(), 6, Qt::white);
      p.fillRect(f.x() + 14, f.y(), 6, f.height(), Qt::white);
      p.fillRect(f.x(), f.y() + 8, f.width(), 4, QColor(200, 16, 46));
      p.fillRect(f.x() + 15, f.y(), 4, f.height(), QColor(200, 16, 46));
      break;
  }
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(13);
  p.setFont(font);
  static const char* codes[4] = {"DE", "EN", "BG", "DA"};
  p.drawText(QRect(40, 0, 32, 24), Qt::AlignCenter, QLatin1String(codes[index >= 0 && index < 4 ? index : 1]));
  return QIcon(pm);
}

}  // namespace velta::app
