/*
 * Gives a text label its hover look and reports clicks on it. The mouse events drive SetHovered,
 * which swaps colour and font on entry and puts the saved ones back on leaving; the colour lives
 * in the label's palette.
 */
#include "app/widgets/link_label.h"

#include <QMouseEvent>

#include "app/widgets/colors.h"

namespace velta::app {

TKRMLinkLabel::TKRMLinkLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  SetFontColor(BgrColor(0xCC6600));
  hover_colour_ = BgrColor(16750899);
  normal_colour_ = FontColor();
  normal_font_ = font();
}

QColor TKRMLinkLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TKRMLinkLabel::SetFontColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
}

void TKRMLinkLabel::SetHovered(bool v) {
  if (v == hovered_) return;
  hovered_ = v;
  if (!isEnabled()) return;
  if (v) {
    // Saved at each entry, so that a colour or font set between two hovers is what comes back.
    normal_colour_ = FontColor();
    SetFontColor(hover_colour_);
    normal_font_ = font();
    if (underline_on_hover_) {
      QFont f = font();
      f.setUnderline(true);
      setFont(f);
    }
  } else {
    SetFontColor(normal_colour_);
    setFont(normal_font_);
  }
}

void TKRMLinkLabel::enterEvent(QEnterEvent* e) {
  SetHovered(true);
  QLabel::enterEvent(e);
}

void TKRMLinkLabel::leaveEvent(QEvent* e) {
  SetHovered(false);
  QLabel::leaveEvent(e);
}

void TKRMLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go of the button outside the label gives up the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Clicked();
  QLabel::mouseReleaseEvent(e);
}

}  // namespace velta::app
