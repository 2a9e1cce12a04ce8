#include "app/widgets/dialog_sprache.h"

#include <QHideEvent>

namespace velta::app {

TFormSprache::TFormSprache(QToolButton* button, bool supervisor, int current)
    : QWidget(button, Qt::Popup | Qt::FramelessWindowHint), button_(button) {
  setObjectName(QStringLiteral("FormSprache"));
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

void TFormSprache::SetItemIndex(int i) {
  lstSprache->setCurrentRow(i >= 0 && i < lstSprache->count() ? i : -1);
}

bool TFormSprache::DropDown() {
  if (timer_hiding_.isActive() || isVisible()) return false;
  const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
  setFixedWidth(button_->width());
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
  if (OnSelect) OnSelect(row);
  selecting_ = false;
  hide();
}

void TFormSprache::hideEvent(QHideEvent* e) {
  slide_.stop();
  setFixedHeight(full_height_);
  // Closed by losing the focus (or by a choice): the click that closed it
  // must not open it again.
  timer_hiding_.start();
  QWidget::hideEvent(e);
}

}  // namespace velta::app
