#include "app/widgets/panel_with_bevel.h"

#include <QFrame>
#include <QLabel>
#include <algorithm>

namespace velta::app {

TPanelWithBevel::TPanelWithBevel(QWidget* parent) : QWidget(parent) {
  label_ = new QLabel(this);
  bevel_ = new QFrame(this);
  bevel_->setFrameShape(QFrame::HLine);
  bevel_->setFrameShadow(QFrame::Sunken);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  LayOut();
}

QString TPanelWithBevel::Text() const { return label_->text(); }

void TPanelWithBevel::SetText(const QString& text) {
  label_->setText(text);
  LayOut();
}

void TPanelWithBevel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayOut();
}

// The height follows the label's font: its pixel height plus 4; the line is 2
// pixels high in the vertical middle, 6 pixels right of the caption.
void TPanelWithBevel::LayOut() {
  const int h = label_->fontMetrics().height() + 4;
  if (height() != h) setFixedHeight(h);
  label_->adjustSize();
  label_->move(0, (h - label_->height()) / 2);
  const int top = (h % 2 == 1) ? h / 2 : h / 2 - 1;
  const int left = label_->width() + 6;
  bevel_->setGeometry(left, top, std::max(width() - left, 0), 2);
}

}  // namespace velta::app
